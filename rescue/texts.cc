/*
 * Puts together the program's messages, prompts and help as strings; nothing is printed or kept
 * here. A text with a line feed at its end stands as it is and must not go through Message, which
 * adds another. Byte counts pass through Grouped, and nouns and verbs are chosen to fit the number
 * beside them. ResumeCommand turns the settings of a run into a command line, quoted for the
 * shell, of the kind that GoOn and TryAgain show.
 */
#include "rescue/texts.h"

#include <cstdio>
#include <string_view>

#include "drives/drive_backend.h"
#include "rescue/drive_texts.h"
#include "rescue/read/identity_check.h"
#include "volumes/hfs/mac_roman.h"

namespace rescue {

// The option column is aligned by hand, and the drive part comes from DriveHelp, made a
// std::string so that the literals around it can be joined with +. Defaults are written out as
// plain text: a change of the 3 retries has to be made here, in Settings::retries and in
// ResumeCommand.
std::string HelpText() {
  return "Usage: trakkel-rescue [OPTION]... DRIVE [IMAGE]\n"
         "  or:  trakkel-rescue [OPTION]... --batch=DIR DRIVE\n"
         "  or:  trakkel-rescue --list [-m FILE] IMAGE\n"
         "Read a damaged Macintosh 1.44 MB diskette into IMAGE, a raw image of\n"
         "1,474,560 bytes, with retries, and keep a map of what is read. Run again\n"
         "with the map, it reads only what is still unread, from any drive.\n"
         "Without IMAGE the image is named after the disk's HFS volume (Games.img,\n"
         "Games-2.img, ...; DISK001.img for a disk without one), map beside it.\n"
         "\n" +
         std::string(DriveHelp()) +
         "\n"
         "  -m, --map=FILE      the rescue map, a GNU ddrescue mapfile (default IMAGE.map)\n"
         "  -r, --retries=N     tries of a sector after its first failure, 0 to 100\n"
         "                      (default 3)\n"
         "  -f, --format=FORM   after every run also write the image as FORM beside\n"
         "                      IMAGE: raw (IMAGE alone, the default), dc42 (a DiskCopy\n"
         "                      4.2 image, IMAGE's stem + .dc42) or macbinary (that\n"
         "                      image in MacBinary II, stem + .bin)\n"
         "  -b, --batch=DIR     read disk after disk into DIR, each named after its\n"
         "                      volume, until q or the end of the input; a table of\n"
         "                      them at the end, and DIR/summary.csv. A disk already\n"
         "                      in DIR is read on into its image, its row updated\n"
         "      --again         with --batch: ask for DIR's disks with unread sectors\n"
         "                      one after the other, and read on into each image\n"
         "      --extract[=DIR] after every run that comes to its end, also extract the\n"
         "                      disk's files into DIR/STEM (STEM: IMAGE's name without\n"
         "                      its extension; DIR: IMAGE's folder), with its manifest\n"
         "                      DIR/STEM.manifest.csv, as trakkel-files extract does;\n"
         "                      a later run replaces the folder it made, no other one\n"
         "  -v, --verbose       the report lists every unread sector and what it held\n"
         "      --force         read a disk on which no sector of cylinders 0, 40 and 79\n"
         "                      reads, or a 720K disk, all the same\n"
         "  -n, --no-prompt     read at once, without waiting for Return (with\n"
         "                      --batch: wait for another image file at DRIVE)\n"
         "  -l, --list          no reading: say what the unread sectors in IMAGE's map\n"
         "                      took from its HFS volume; without a map, list its files\n"
         "                      and take the sectors holding the marker as unread\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version and exit\n"
         "\n"
         "An unread sector holds the text \"TRAKKEL-RESCUE UNREAD c27 h1 s06\" (its\n"
         "cylinder, head and sector) in IMAGE. When the disk holds an HFS volume, the\n"
         "end of a run says which files, forks and bytes the unread sectors hit.\n"
         "\n"
         "Exit status: 0 every sector read, 1 some sectors unread or a failure,\n"
         "2 a wrong command line.\n";
}

std::string UsageHint() {
  return "Usage: trakkel-rescue [OPTION]... DRIVE [IMAGE]\n"
         "  or:  trakkel-rescue [OPTION]... --batch=DIR DRIVE\n"
         "Try 'trakkel-rescue --help' for more information.\n";
}

// TRAKKEL_VERSION has to be a string literal, not a number or a variable, because it is joined to
// its neighbours by standing next to them, without a +.
std::string VersionText() { return "trakkel-rescue (Trakkel tools) " TRAKKEL_VERSION "\n"; }

std::string Message(const std::string& text) { return "trakkel-rescue: " + text + "\n"; }

std::string InvalidForm(const std::string& text) {
  return "invalid image form '" + text + "': raw, dc42 or macbinary";
}
std::string ExtraOperand(const std::string& operand) { return "extra operand '" + operand + "'"; }
std::string UnknownDrive(const std::string& drive) {
  return "unknown drive '" + drive + "': A:, B: or a path";
}
std::string InvalidRetries(const std::string& text) {
  return "invalid number of retries: '" + text + "'";
}

std::string CantOpen(const std::string& path, const std::string& reason) {
  return "can't open " + path + ": " + reason;
}
std::string CantCatchStopSignals(const std::string& reason) {
  return "can't catch the stop signals: " + reason;
}

std::string CantCreate(const std::string& path, const std::string& reason) {
  return "can't create " + path + ": " + reason;
}
std::string NotARegularFile(const std::string& path) { return path + " is not a regular file"; }
// bytes_read is the sum of what was read, while ImageShorterThanMap takes the place where reading
// got furthest. With bytes 0 to 512 and 1,024 to 1,536 read, the sum is 1,024 and the end 1,536.
std::string MapListsMissingImage(const std::string& map, std::int64_t bytes_read,
                                 const std::string& image) {
  return "the map " + map + " lists " + Grouped(bytes_read) + " bytes read into " + image +
         ", which does not exist";
}
// An image without a map can't tell its read sectors from its unread ones, so the text offers the
// two ways on: name the map, or remove the image.
std::string ImageWithoutMap(const std::string& image, const std::string& map) {
  return image + " exists, and its map " + map +
         " does not: refusing to write into it (name its map with -m, or remove it)";
}
std::string ImageTooLong(const std::string& image, std::int64_t size) {
  return image + " is " + Grouped(size) + " bytes long, more than a disk of " +
         Grouped(drives::kDiskBytes);
}
std::string ImageShorterThanMap(const std::string& image, std::int64_t size, const std::string& map,
                                std::int64_t read_end) {
  return image + " is " + Grouped(size) + " bytes long, but its map " + map +
         " lists bytes read up to " + Grouped(read_end);
}
std::string ImageIsTheDisk(const std::string& image, const std::string& drive) {
  return image + " is the disk in " + drive + ": refusing to write into it";
}
std::string MapIsTheDisk(const std::string& map, const std::string& drive) {
  return "the map " + map + " is the disk in " + drive + ": refusing to write it";
}
std::string MapIsTheImage(const std::string& map, const std::string& image) {
  return "the map " + map + " is " + image + " itself";
}
std::string CantExtend(const std::string& image, const std::string& reason) {
  return "can't make " + image + " " + Grouped(drives::kDiskBytes) + " bytes long: " + reason;
}
std::string CantReadMap(const std::string& map, const std::string& reason) {
  return "can't read the map " + map + ": " + reason;
}
std::string MapNotARegularFile(const std::string& map) {
  return "the map " + map + " is not a regular file";
}
std::string MapTooLarge(const std::string& map) {
  return "the map " + map + " is too large to be the map of a diskette";
}
std::string NotAMapfile(const std::string& map, int line, const std::string& reason) {
  const std::string where = line > 0 ? ", line " + std::to_string(line) : "";
  return "the map " + map + where + " is not a mapfile: " + reason;
}
std::string MapOfAnotherExtent(const std::string& map, std::int64_t first, std::int64_t end) {
  // A map that starts at 0 is described by its length alone, as its end is its length. One with
  // first 512 and end 1,024 reads "bytes from 512 to 1,024", since the length would hide where it
  // starts.
  const std::string what =
      first != 0 ? "bytes from " + Grouped(first) + " to " + Grouped(end) : Grouped(end) + " bytes";
  return "the map " + map + " describes " + what + ", not a disk of " +
         Grouped(drives::kDiskBytes) + " bytes";
}

std::string ImageComplete(const std::string& image, const std::string& map) {
  return image + " is complete: its map " + map + " lists every byte as read.\n";
}
std::string Rescuing(const std::string& drive, const std::string& image, const std::string& map) {
  return "Rescuing " + drive + " into " + image + ", map " + map + "\n";
}
// The singular is for exactly 1, so 0 reads "0 sectors". The bytes are those already read and the
// sectors those still to read: the two numbers don't describe the same part of the disk.
std::string Resuming(const std::string& image, const std::string& map, std::int64_t bytes_read,
                     int sectors_to_read) {
  return "Resuming " + image + " from its map " + map + ": " + Grouped(bytes_read) +
         " bytes read, " + std::to_string(sectors_to_read) +
         (sectors_to_read == 1 ? " sector" : " sectors") + " to read\n";
}
std::string InsertDisk(const std::string& drive) {
  return "Insert the disk in " + drive + " and press Return\n";
}
std::string InsertNumberedDisk(int number, const std::string& drive) {
  return "Insert disk " + std::to_string(number) + " in " + drive +
         " (Return when ready, q to stop)\n";
}
// The counterpart of InsertNumberedDisk for a batch without a prompt: no key is awaited, so Ctrl-C
// is the way to stop that it names, not q.
std::string WaitingForDisk(int number, const std::string& drive) {
  return "Waiting for disk " + std::to_string(number) + " in " + drive + " (Ctrl-C to stop)\n";
}
// number is that of the disk still awaited, not of the one in the drive: a disk met twice uses up
// no number.
std::string AlreadyRead(int number, const std::string& image) {
  return "This disk was read already, as " + image + ": not written again. Disk " +
         std::to_string(number) + " is still to come.\n";
}
// Opens with a blank line to stand apart from the last disk's output, and ends in a colon because
// the table of the disks is to follow it.
std::string BatchEnd(std::size_t disks, const std::string& directory) {
  return "\n" + std::to_string(disks) + (disks == 1 ? " disk" : " disks") + " read into " +
         directory + " (summary.csv):\n";
}
// number and unread are two ints side by side, so a call that swaps them still compiles. Number 4
// with 1 unread gives "(disk 4: 1 sector unread)".
std::string InsertDamagedDisk(const std::string& name, int number, int unread,
                              const std::string& drive) {
  return "Insert '" + name + "' (disk " + std::to_string(number) + ": " + std::to_string(unread) +
         (unread == 1 ? " sector" : " sectors") + " unread) in " + drive +
         " (Return when ready, s to skip, q to stop)\n";
}
std::string BoxInUse(const std::string& directory) {
  return "another batch is at work in " + directory +
         ": one batch at a time in a folder (give each drive a folder of its own)";
}
std::string NoDamagedDisks(const std::string& directory) {
  return "No disk of " + directory + " (summary.csv) has unread sectors: nothing to read again.\n";
}
std::string SkippedDisk(int number) { return "Disk " + std::to_string(number) + " skipped.\n"; }
std::string GoingOnFromWorkFile(const std::string& image, std::int64_t bytes_read,
                                int sectors_to_read) {
  return "Going on from " + image + ", left by a run that was killed: " + Grouped(bytes_read) +
         " bytes read, " + std::to_string(sectors_to_read) +
         (sectors_to_read == 1 ? " sector" : " sectors") + " to read\n";
}
// Names both possible owners, a killed run and one still at work, because the files alone don't
// tell which it is; so the text doesn't advise removing them.
std::string WorkFileLeft(const std::string& image) {
  return image +
         " and its map are the work of another run without IMAGE (killed, or still "
         "reading another disk): the next run of that disk without IMAGE here goes on from them";
}
std::string WorkFileEmpty(const std::string& image) {
  return image +
         " and its map hold nothing read (a run killed before it read, or one still "
         "waiting for its disk): remove them once no run is at work here";
}
std::string NotASummary(const std::string& path, int line) {
  return path + " is no batch's summary (line " + std::to_string(line) +
         "): refusing to write over it (move it away, or name another DIR)";
}
// Without a prompt nobody says when the next disk is in, so a batch depends on the drive to show
// the change. The text names the kinds of drive that can.
std::string NoPromptNeedsChangeOfDisk(const std::string& drive) {
  return "--batch with --no-prompt needs a drive that shows a change of disk (" + drive +
         " can't): an image file, the floppy driver's drive or a USB drive";
}
// An empty directory stands for the current folder and has no name to print, so the words "an
// image" take its place.
std::string RescuingNamed(const std::string& drive, const std::string& directory) {
  return "Rescuing " + drive + " into " +
         (directory.empty() ? std::string("an image") : directory) + " named after its volume\n";
}
// The volume's name goes in as it comes, without the Mac Roman conversion that NotTheDiskOf makes,
// so the caller has to pass it ready to print.
std::string NamedAfterVolume(const std::string& volume, const std::string& image,
                             const std::string& map) {
  return "Volume \"" + volume + "\": image " + image + ", map " + map + "\n";
}
std::string NamedNotHfs(const std::string& image, const std::string& map) {
  return "No HFS volume: image " + image + ", map " + map + "\n";
}
// Any form but kDiskCopy is called the MacBinary one, so kRaw, which writes no second file, must
// not be passed.
std::string WroteConverted(const std::string& path, images::ImageForm form,
                           std::uint32_t checksum) {
  char sum[16];
  // Eight digits with leading zeros, so 0x1A2B prints as 00001A2B; with the closing null that
  // takes 9 of the 16 bytes.
  std::snprintf(sum, sizeof sum, "%08X", checksum);
  const char* what = form == images::ImageForm::kDiskCopy ? "DiskCopy 4.2 image"
                                                          : "DiskCopy 4.2 image in MacBinary II";
  return std::string("Wrote ") + path + ", the " + what + " (data checksum " + sum + ")\n";
}
// "Its" refers to the file named by WroteConverted, so this line has to come right after that one.
// It is meant for 1 or more unread sectors; 0 would still speak of markers.
std::string ConvertedWithUnread(int unread, const std::string& map) {
  return "Its checksum is that of the image as read: " + std::to_string(unread) +
         (unread == 1 ? " unread sector holds its marker" : " unread sectors hold their markers") +
         ", listed in the map " + map + "\n";
}
// For a rescue that starts anew: no earlier run of it can have written the file.
// ConvertedNotRecorded is the text for a resumed one, where the map is what would show that.
std::string ConvertedExists(const std::string& converted, const std::string& image) {
  return converted + " exists, and " + image +
         " is a new rescue: refusing to write over it (remove it, or name another IMAGE)";
}
std::string FolderNotRecorded(const std::string& folder, const std::string& map) {
  return folder + " exists, and the map " + map +
         " does not record it as made by this rescue: refusing to put the files in its place "
         "(remove it, or give --extract another DIR)";
}
// Names the folder as well as the manifest, because the record looked for in the map is the
// folder's; the manifest has none of its own in this text.
std::string ManifestNotRecorded(const std::string& manifest, const std::string& folder,
                                const std::string& map) {
  return manifest + " exists, and the map " + map + " does not record " + folder +
         " as made by this rescue: refusing to write over it (remove it, or give --extract "
         "another DIR)";
}
std::string CantExtract(const std::string& path, const std::string& reason) {
  return "can't extract the files into " + path + ": " + reason;
}
// Ends its own line, unlike CantExtract: it reports that there was nothing to extract, with the
// reason, and is not a message for Message to wrap.
std::string NoFilesExtracted(const std::string& why) { return "No files extracted: " + why + "\n"; }
std::string ConvertedNotRecorded(const std::string& converted, const std::string& map) {
  return converted + " exists, and the map " + map +
         " does not record it as written by this rescue: refusing to write over it (remove it, "
         "or name another IMAGE)";
}
std::string OutputIsTheDisk(const std::string& path, const std::string& drive) {
  return path + " is the disk in " + drive + ": refusing to write it";
}
// The folder takes IMAGE's name without its extension. For an IMAGE called "disk" that is "disk"
// again, the image itself; for "disk.img" the folder is "disk" and the two stay apart, hence the
// advice in the text.
std::string FilesWouldBeAnother(const std::string& path, const std::string& other) {
  return "--extract would put the files at " + path + ", " + other +
         " itself: refusing (give IMAGE an extension, as in disk.img, or --extract another DIR)";
}
std::string OutputIsAnother(const std::string& path, const std::string& other) {
  return path + " is " + other + ": refusing to write over it";
}
std::string OutputIsAStream(const std::string& path, const std::string& stream) {
  return path + " is " + stream + ": refusing to write it";
}
std::string MapIsALink(const std::string& map) {
  return "the map " + map +
         " is a symbolic link: refusing to replace it (name the file it points to with -m)";
}
std::string ImageIsADanglingLink(const std::string& image) {
  return image + " is a symbolic link to a file that does not exist: refusing to create it";
}
std::string CantWriteConverted(const std::string& path, const std::string& reason) {
  return "can't write " + path + ": " + reason;
}
// "them" stands for the unread sectors, so a text that speaks of those has to come before this
// line.
std::string TryAgain(const std::string& command) {
  return "To try them again, in this drive or another: " + command + "\n";
}

std::string NoDisk(const std::string& drive) { return "no disk in " + drive; }
std::string DiskChanged(const std::string& drive) {
  return "the disk in " + drive + " was changed";
}
std::string NoSuchSector(const std::string& drive, const std::string& place) {
  return drive + " has no sector " + place + ": the disk in it is not a whole 1.44 MB disk";
}
// The number counts from 0 over the whole disk, the sector in the name from 1 on its track. With
// 18 sectors a track and 2 heads, 995 is 27 * 36 + 18 + 5: cylinder 27, head 1, sector 6.
std::string SectorCalled(int lba) {
  return "sector " + std::to_string(lba) + " (" + drives::SectorName(lba) + ")";
}
// Says which sector differs, then adds what helps to tell the disks apart by eye. The creation
// dates matter when both volumes have the same name.
std::string NotTheDiskOf(const std::string& drive, const std::string& image, int lba,
                         const std::string& drive_volume, std::uint32_t drive_created,
                         const std::string& image_volume, std::uint32_t image_created) {
  std::string text = "The disk in " + drive + " is not the disk of " + image + ": " +
                     SectorCalled(lba) + " differs";
  // With no volume on either side the part in brackets would say "no volume" twice and help
  // nobody, so the text ends here.
  if (drive_volume.empty() && image_volume.empty()) return text;
  const auto named = [](const std::string& volume, std::uint32_t created) {
    return "'" + hfs::MacRomanToUtf8(volume) + "' of " + MacDate(created);
  };
  // Each side is named on its own, so one may lack a volume: "(volume 'Games' of DATE in the
  // drive, no volume in disk.img)". The word "volume" stands before the drive's name only; the
  // image's name follows without it.
  return text + " (" +
         (drive_volume.empty() ? "no volume" : "volume " + named(drive_volume, drive_created)) +
         " in the drive, " +
         (image_volume.empty() ? "no volume" : named(image_volume, image_created)) + " in " +
         image + ")";
}
// Not a refusal: the run goes on, as the last words say. It covers the case where no sector could
// be compared, which proves neither the same disk nor another.
std::string NotConfirmed(const std::string& drive, const std::string& image) {
  return "The disk in " + drive + " could not be confirmed as the disk of " + image +
         ": no sector it holds could be compared; reading on\n";
}
std::string CantOpenDrive(const Settings& settings, const std::string& reason) {
  // A drive given as a path is named by that path alone. For a letter the text gives both the
  // letter and the path behind it, as the user typed only the first, and adds the hint about other
  // drives.
  if (settings.drive_letter < 0)
    return "can't open the drive " + settings.drive_path + ": " + reason;
  return "can't open " + DriveName(settings) + " (" + settings.drive_path + "): " + reason + "; " +
         std::string(OtherDriveHint());
}
std::string NoSectorFound(bool no_headers) {
  // The first literal is made a std::string because two plain C strings can't be joined with +.
  // Missing headers are mentioned only when the controller reported them, as further evidence
  // beside the unread sectors.
  return std::string("No sector found on cylinders 0, 40 and 79") +
         (no_headers ? ", and no sector headers found on cylinder 0" : "") +
         ": this is not a 1.44 MB disk. A 400K or 800K "
         "Mac disk can't be read by a PC drive: use a flux reader or an old Mac. (Or the disk is "
         "unformatted, or too damaged: --force reads it all the same.)";
}
std::string Disk720K(const std::string& drive) {
  return "The disk in " + drive + " is a 720K disk: trakkel-rescue reads 1.44 MB disks";
}
std::string DriveFailed(const std::string& drive, const std::string& place, std::uint8_t status) {
  char code[8];
  // Two hex digits are enough for a byte, so status 4 prints as 0x04 and the longest code takes 5
  // of the 8 bytes, null included.
  std::snprintf(code, sizeof code, "0x%02X", status);
  // Just the controller's failure gets words of its own, since that status covers several causes;
  // other codes are printed bare.
  const std::string why =
      status == drives::kStatusControllerFailure ? ": it can't be opened, or another fault" : "";
  return drive + " failed at " + place + " (status " + code + why + ")";
}
std::string CantWriteMap(const std::string& map, const std::string& reason) {
  return "can't write the map " + map + ": " + reason;
}
// failure is a whole message already, such as CantWriteMap returns; this adds the consequence
// after a semicolon and leaves the line feed to Message.
std::string MapKept(const std::string& failure) {
  return failure + "; the map saved before stays, and what it does not list as read is read again";
}
std::string GoOn(const std::string& command) { return "To go on: " + command + "\n"; }
std::string GoOnWithThatDisk(const std::string& command) {
  return "To go on with that disk: " + command + "\n";
}

std::string MapCreator() { return "Mapfile. Created by trakkel-rescue " TRAKKEL_VERSION; }

// The sign is taken off first, so that it isn't counted as a digit, and put back at the end.
std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  // Works from the right, so a comma put in never shifts the digits still to be split. 1474560 has
  // 7 digits: a comma goes in at 4, giving 1474,560, then at 1, giving 1,474,560. The test is > 3,
  // not >= 3, or 560 would become ",560".
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return (value < 0 ? "-" : "") + digits;
}

// Options come first, then DRIVE, then IMAGE if it has a name. Every part that comes from the user
// goes through ShellQuoted, so that a name with spaces can be pasted back as one argument.
std::string ResumeCommand(const Settings& settings) {
  std::string command = "trakkel-rescue";
  // Without -m the map is IMAGE.map, which the next run works out from the same IMAGE, so only a
  // map named by hand has to be repeated.
  if (settings.map_given) command += " -m " + ShellQuoted(settings.map);
  // Left out at its default; this 3 has to stay equal to the one in Settings::retries, or the
  // command would go on with another number of tries.
  if (settings.retries != 3) command += " -r " + std::to_string(settings.retries);
  if (settings.form == images::ImageForm::kDiskCopy) command += " -f dc42";
  if (settings.form == images::ImageForm::kMacBinary) command += " -f macbinary";
  if (settings.extract) {
    // The option and its folder are quoted together as one word. The folder is optional, so it has
    // to be attached with "="; given as a word of its own it would be taken for an operand.
    command += settings.extract_directory.empty()
                   ? " --extract"
                   : " " + ShellQuoted("--extract=" + settings.extract_directory);
  }
  // An image not named yet (a work file a failure left) is named by the
  // run that goes on from it, which finds it in its folder.
  const std::string image = settings.name_after_volume ? "" : settings.image;
  // A batch's disk goes on in a batch over its folder, which asks for it.
  if (settings.name_after_volume && settings.batch) {
    // No -n in this branch: together with --batch it would wait for another image file at the
    // drive instead of asking for the disk.
    command += " " + ShellQuoted("--batch=" + settings.directory);
  } else if (!settings.prompt) {
    command += " -n";
  }
  // A name such as "-old.img" would be read as options, and quotes don't help, as the shell
  // removes them before the program sees the word. The "--" must follow the last option:
  // trakkel-rescue -- A: -old.img.
  if (settings.drive_argument.starts_with("-") || image.starts_with("-")) command += " --";
  command += " " + ShellQuoted(settings.drive_argument);
  // An empty image has to be left out, not quoted: ShellQuoted makes a pair of quotes of it, and
  // the program would get an empty IMAGE argument instead of none.
  return image.empty() ? command : command + " " + ShellQuoted(image);
}

// Letters are 0 and 1; -1 marks a path, which is named as the user typed it, from drive_argument
// and not drive_path.
std::string DriveName(const Settings& settings) {
  if (settings.drive_letter >= 0) return settings.drive_letter == 0 ? "drive A:" : "drive B:";
  return settings.drive_argument;
}

// size is the file's length, so it is also the place of the first missing byte; sectors is counted
// by the caller. The cast is there because Grouped takes a signed number.
std::string ShortWithoutMap(const std::string& image, std::size_t size, std::size_t sectors) {
  return "no map for " + image + ": it ends at byte " + Grouped(static_cast<std::int64_t>(size)) +
         ", and the " + std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors") +
         " past its end are unread\n";
}
std::string MarkedWithoutMap(const std::string& image, std::size_t sectors) {
  return "no map for " + image + ": " + std::to_string(sectors) +
         (sectors == 1 ? " sector holds" : " sectors hold") + " the marker of an unread sector\n";
}

}  // namespace rescue
