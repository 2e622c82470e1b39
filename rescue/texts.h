#pragma once
#include <cstdint>
#include <string>

#include "rescue/settings.h"

// Everything trakkel-rescue prints, byte for byte, but the picture
// (progress_picture), the summary (summary) and the reasons a map is
// malformed (map_format), whose lines are those files' whole job. Messages
// for standard error are one line each, without the program's name and
// line feed that Message() puts around them.
namespace rescue {

// --help: what the program does, its options, drives and exit statuses.
std::string HelpText();
// After a refused command line, on standard error.
std::string UsageHint();
std::string VersionText();

// "trakkel-rescue: TEXT\n", as every message on standard error stands.
std::string Message(const std::string& text);

// The command line refused.
inline constexpr char kMissingDrive[] = "missing DRIVE";
inline constexpr char kMapWithoutImage[] =
    "-m needs IMAGE: an image named after its volume has its map beside it";
inline constexpr char kAgainNeedsBatch[] =
    "--again reads the damaged disks of a batch's folder again: it needs --batch=DIR";
inline constexpr char kEmptyBatchDirectory[] = "the --batch directory's name is empty";
inline constexpr char kListExtractsNothing[] =
    "--list writes nothing: trakkel-files extract IMAGE gives its files";
inline constexpr char kEmptyExtractDirectory[] = "the --extract directory's name is empty";
std::string InvalidForm(const std::string& text);
inline constexpr char kMissingListImage[] = "missing IMAGE after '--list'";
inline constexpr char kListReadsOnly[] =
    "--list reads an image and its map only: --batch and --format don't go with it";
std::string ExtraOperand(const std::string& operand);
inline constexpr char kEmptyDrive[] = "the DRIVE argument is empty";
inline constexpr char kEmptyImage[] = "the IMAGE argument is empty";
inline constexpr char kEmptyMapName[] = "the map's file name is empty";
std::string UnknownDrive(const std::string& drive);
std::string InvalidRetries(const std::string& text);
// What getopt itself would say is common/option_fault.h's.

// IMAGE and its map refused before anything is changed.
std::string CantOpen(const std::string& path, const std::string& reason);
// --list of an image without a map whose sectors hold unread markers.
std::string MarkedWithoutMap(const std::string& image, std::size_t sectors);
// --list of an image shorter than a disk without a map: `sectors` not in it.
std::string ShortWithoutMap(const std::string& image, std::size_t size, std::size_t sectors);
std::string CantCreate(const std::string& path, const std::string& reason);
// The handlers of SIGINT, SIGTERM and SIGHUP could not be set.
std::string CantCatchStopSignals(const std::string& reason);
std::string NotARegularFile(const std::string& path);
std::string MapListsMissingImage(const std::string& map, std::int64_t bytes_read,
                                 const std::string& image);
std::string ImageWithoutMap(const std::string& image, const std::string& map);
std::string ImageTooLong(const std::string& image, std::int64_t size);
std::string ImageShorterThanMap(const std::string& image, std::int64_t size, const std::string& map,
                                std::int64_t read_end);
std::string ImageIsTheDisk(const std::string& image, const std::string& drive);
std::string MapIsTheDisk(const std::string& map, const std::string& drive);
std::string MapIsTheImage(const std::string& map, const std::string& image);
std::string CantExtend(const std::string& image, const std::string& reason);
std::string CantReadMap(const std::string& map, const std::string& reason);
std::string MapNotARegularFile(const std::string& map);
std::string MapTooLarge(const std::string& map);
// `line` 0: the file as a whole.
std::string NotAMapfile(const std::string& map, int line, const std::string& reason);
// A map whose blocks run from `first` to `end` (bytes).
std::string MapOfAnotherExtent(const std::string& map, std::int64_t first, std::int64_t end);

// A run, on standard output.
std::string ImageComplete(const std::string& image, const std::string& map);
std::string Rescuing(const std::string& drive, const std::string& image, const std::string& map);
std::string Resuming(const std::string& image, const std::string& map, std::int64_t bytes_read,
                     int sectors_to_read);
std::string InsertDisk(const std::string& drive);
std::string InsertNumberedDisk(int number, const std::string& drive);
std::string WaitingForDisk(int number, const std::string& drive);
std::string AlreadyRead(int number, const std::string& image);
std::string BatchEnd(std::size_t disks, const std::string& directory);
// --again: the prompt for a damaged disk of DIR; `name` its volume's (or
// its image's stem, for a disk without one).
std::string InsertDamagedDisk(const std::string& name, int number, int unread,
                              const std::string& drive);
std::string NoDamagedDisks(const std::string& directory);
std::string SkippedDisk(int number);
// The status column of a batch's row: the probe found no disk of ours.
inline constexpr char kRowNot144[] = "not 1.44 MB";
inline constexpr char kRow720K[] = "720K";
// An unnamed run goes on from the work file a killed run left of its
// disk; the others are named on standard error.
std::string GoingOnFromWorkFile(const std::string& image, std::int64_t bytes_read,
                                int sectors_to_read);
std::string WorkFileLeft(const std::string& image);
// One whose map lists nothing read: no disk can be known as its own.
std::string WorkFileEmpty(const std::string& image);
// DIR/summary.csv holds what no batch wrote: it is not written over.
std::string NotASummary(const std::string& path, int line);
std::string NoPromptNeedsChangeOfDisk(const std::string& drive);
std::string BoxInUse(const std::string& directory);
std::string RescuingNamed(const std::string& drive, const std::string& directory);
std::string NamedAfterVolume(const std::string& volume, const std::string& image,
                             const std::string& map);
std::string NamedNotHfs(const std::string& image, const std::string& map);
std::string WroteConverted(const std::string& path, images::ImageForm form, std::uint32_t checksum);
std::string ConvertedWithUnread(int unread, const std::string& map);
std::string ConvertedExists(const std::string& converted, const std::string& image);
// A resumed rescue's form file that its map does not record as written.
std::string FolderNotRecorded(const std::string& folder, const std::string& map);
std::string ManifestNotRecorded(const std::string& manifest, const std::string& folder,
                                const std::string& map);
std::string CantExtract(const std::string& path, const std::string& reason);
std::string NoFilesExtracted(const std::string& why);
std::string ConvertedNotRecorded(const std::string& converted, const std::string& map);
// An output other than IMAGE and the map that is the disk, another output
// (`other`: "the map M" or a name), or a standard stream.
std::string OutputIsTheDisk(const std::string& path, const std::string& drive);
std::string FilesWouldBeAnother(const std::string& path, const std::string& other);
std::string OutputIsAnother(const std::string& path, const std::string& other);
std::string OutputIsAStream(const std::string& path, const std::string& stream);
std::string MapIsALink(const std::string& map);
std::string ImageIsADanglingLink(const std::string& image);
std::string CantWriteConverted(const std::string& path, const std::string& reason);
// After a run that tried every sector, some of them in vain.
std::string TryAgain(const std::string& command);

// What ended a run, on standard error.
inline constexpr char kInterrupted[] = "interrupted";
std::string NoDisk(const std::string& drive);
// The drive refused to open, with the reason.
std::string CantOpenDrive(const Settings& settings, const std::string& reason);
std::string DiskChanged(const std::string& drive);
std::string NoSuchSector(const std::string& drive, const std::string& place);
// "sector 995 (c27 h1 s06)": how every text names a sector.
std::string SectorCalled(int lba);
// The disk in the drive compared with IMAGE before a resume writes into it.
// Volume names in Mac Roman bytes, "" for none; dates in seconds since 1904.
std::string NotTheDiskOf(const std::string& drive, const std::string& image, int lba,
                         const std::string& drive_volume, std::uint32_t drive_created,
                         const std::string& image_volume, std::uint32_t image_created);
std::string NotConfirmed(const std::string& drive, const std::string& image);
// The probe read nothing; a medium of 737,280 bytes.
// `no_headers`: the controller found no sector header on the first track.
std::string NoSectorFound(bool no_headers);
std::string Disk720K(const std::string& drive);
std::string DriveFailed(const std::string& drive, const std::string& place, std::uint8_t status);
std::string CantWriteMap(const std::string& map, const std::string& reason);
// After a failed save of the map at the end of a run.
std::string MapKept(const std::string& failure);
// The last line after any of them.
std::string GoOn(const std::string& command);
std::string GoOnWithThatDisk(const std::string& command);
inline constexpr char kStandardOutputFailed[] = "write error on standard output";

// The heading comments of the map.
std::string MapCreator();

// 1474560 -> "1,474,560".
std::string Grouped(std::int64_t value);

// The argument as the system's command shell reads it back: as it is when
// that is safe, else quoted (shell_quote_posix.cc, shell_quote_windows.cc).
std::string ShellQuoted(const std::string& argument);

// The command that goes on with this run's image and map.
std::string ResumeCommand(const Settings& settings);

}  // namespace rescue
