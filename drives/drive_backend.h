#pragma once
#include <cstdint>

#include "drives/diskparms.h"
#include "drives/geometry.h"

namespace drives {

// The three track-side commands, by their BIOS function numbers.
enum TrackCommand : int { kRead = 2, kWrite = 3, kVerify = 4 };

// How a run uses the medium: reading only (a write-protected diskette must
// do), or writing too.
enum class Access { kReadOnly, kReadWrite };

// Diskette status bytes, the BIOS's own codes.
enum Status : std::uint8_t {
  kStatusOk = 0x00,
  kStatusWriteProtected = 0x03,
  kStatusSectorNotFound = 0x04,
  kStatusDiskChanged = 0x06,
  kStatusBadCrc = 0x10,
  kStatusControllerFailure = 0x20,
  kStatusNotReady = 0x80,
  // Ours, not the BIOS's: a write refused before anything moved because the
  // medium is larger than a 1.44 MB diskette (a file or a disk that is not a
  // diskette). MediumSize() tells how large it is.
  kStatusMediumTooLarge = 0x0C,
  // Ours too: a write refused before anything moved because another
  // program has the drive's volume open (Windows: the volume lock failed).
  kStatusInUse = 0x0E,
};

// Sectors of the disk counted from 0 (cylinder 0, head 0, sector 1) to 2879.
struct SectorRange {
  int first;
  int last;  // inclusive
  bool operator==(const SectorRange&) const = default;
};

// The diskette parameter vector: which parameter table the next request is
// made with. Get() before the first request gives the system's own table
// (saved as old1E); TrackIO installs _diskparms around a request with /f and
// puts the saved value back after it, whatever the status.
class ParamVector {
 public:
  virtual ~ParamVector() = default;
  virtual const dparms* Get() const = 0;
  virtual void Set(const dparms* table) = 0;
  // Makes the drive itself hold the table Get() gives now. A vector of a
  // real drive may keep the imager's table in the drive between requests,
  // where the next request would only install it again; before anything
  // else uses the drive (a child process, the end of the run) it is put
  // back.
  virtual void Settle() {}
};

// A vector held in memory: the table pointer is all there is. Serves media
// whose geometry is fixed (image files), where the table changes nothing.
class HeldParamVector : public ParamVector {
 public:
  HeldParamVector();
  const dparms* Get() const override { return table_; }
  void Set(const dparms* table) override { table_ = table; }

 private:
  const dparms* table_;
};

// What a drive shows of the disk in it without reading any of it.
enum class MediumSeen {
  kCantTell,  // the drive gives no sign of a change of disk (an image file)
  kNone,      // no disk in the drive
  kSame,      // a disk, and no change of disk seen since the last request
  kChanged,   // a disk, and a change of disk seen since the last request
};

// What the controller finds of a track side's sector headers, reading no
// sector.
enum class SectorHeaders {
  kCantTell,  // no such look at the disk here (a USB drive, an image file)
  kFound,     // at least one header, at a 1.44 MB disk's data rate
  kNone,      // none: the side has no sector a 1.44 MB drive can find
};

// What sits in one drive: performs the three track-side commands on sectors
// 1 to 18 of one head of one cylinder, 9,216 bytes at byte offset
// (cylinder * 2 + head) * 9,216 of the medium, and reports the status byte.
class DriveBackend {
 public:
  virtual ~DriveBackend() = default;
  // Fills `buffer` (9,216 bytes): sector 1 first.
  virtual std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) = 0;
  // Writes `buffer`; returns only once the data is on the medium.
  virtual std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) = 0;
  // Reads the track side from the medium (not from a cache) into a buffer of
  // its own; the caller's buffer is never touched.
  virtual std::uint8_t Verify(int head, int cylinder) = 0;
  // The parameter vector the requests of this drive are made with.
  virtual ParamVector& Vector() = 0;

  // Reads one sector (1 to 18) of a track side, 512 bytes, from the medium:
  // for a rescue, where a track side that failed as a whole is read sector by
  // sector. A sector that can't be read reports 0x10 and leaves `buffer`
  // undefined; the other statuses mean what they mean for Read.
  virtual std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) = 0;
  // Before a retry: moves the head away from the cylinder and back, and drops
  // every copy of the track side kept between the medium and us (the
  // driver's track buffer, the page cache), so the next read of it comes
  // from the medium again.
  virtual std::uint8_t Reseek(int head, int cylinder) = 0;
  // The sectors that a read of `sector` moves as one unit, and that fail
  // together when it fails: the sector alone, or every sector of the
  // device's logical block that holds it (a disk of 2,048- or 4,096-byte
  // blocks), which may reach into the next track side.
  virtual SectorRange ReadUnit(int head, int cylinder, int sector) const = 0;

  // The user has just been asked to insert a disk: whatever stands in the
  // drive at the next request is the disk of the run, and a change of disk
  // before that request is not reported. A change after it still is (6).
  virtual void AcceptNewMedium() = 0;
  // The user is about to be asked for a disk: the medium is let go of, so
  // that another can be put in its place (Windows puts no file at the name
  // of an open one); the next request opens what stands there then.
  virtual void LetGoOfMedium() {}
  // The medium's size in bytes as the last request found it (0 when none
  // was found): for the message of a write refused as kStatusMediumTooLarge.
  virtual std::uint64_t MediumSize() const = 0;
  // Looks at the drive for a change of disk, for a batch that waits for
  // the next disk by itself: asked again and again while the user takes one
  // disk out and puts the next in. It reads nothing of the disk and leaves
  // the next request's report of a change as it was. A drive that can't
  // see a change (or a system where we can't ask) says kCantTell.
  virtual MediumSeen LookAtMedium() { return MediumSeen::kCantTell; }
  // For a disk none of whose sectors could be read: whether the controller
  // finds any sector header on the track side (a read error alone can't
  // tell a missing sector from a damaged one).
  virtual SectorHeaders LookForSectorHeaders(int head, int cylinder) {
    (void)head, (void)cylinder;
    return SectorHeaders::kCantTell;
  }
};

}  // namespace drives
