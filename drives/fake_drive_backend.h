#pragma once
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drives/drive_backend.h"
#include "drives/drive_status.h"

namespace drives {

// An in-memory drive for tests: holds a medium, records every request with
// the parameter table in force during it, fails a chosen request with a
// chosen status, and has bad sectors: permanent ones, and transient ones
// that read after a number of failed tries. A track-side read fails (0x10)
// while any sector of it is bad, and costs each of them a try. A disk can be
// changed (ChangeDisk): the next request reports 6 and the new disk is used
// from then on, unless AcceptNewMedium came between. Writes need a medium
// of exactly 1,474,560 bytes, as on every back end.
class FakeDriveBackend : public DriveBackend {
 public:
  struct Request {
    int command;  // 2 read, 3 write, 4 verify
    int head;
    int cylinder;
    const dparms* table;  // the vector's value while the request ran
    int sector = 0;       // 1-18 for a sector read, 0 for a whole track side
    bool operator==(const Request&) const = default;
  };

  explicit FakeDriveBackend(std::string medium = std::string(1474560, '\0'))
      : medium(std::move(medium)) {}

  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override {
    std::uint8_t status = Record(2, head, cylinder);
    if (status == 0 && SideHasBadSector(head, cylinder)) status = 0x10;
    if (status == 0) std::memcpy(buffer, medium.data() + Offset(head, cylinder), 9216);
    return status;
  }
  std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) override {
    std::uint8_t status = Record(2, head, cylinder, sector);
    const int lba = (cylinder * 2 + head) * 18 + sector - 1;
    if (status == 0 && TryBadSector(lba)) status = 0x10;
    if (status == 0) std::memcpy(buffer, medium.data() + static_cast<std::size_t>(lba) * 512, 512);
    return status;
  }
  std::uint8_t Reseek(int head, int cylinder) override {
    reseeks.push_back({head, cylinder});
    return 0;
  }
  std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) override {
    std::uint8_t status = Record(3, head, cylinder);
    if (status == 0) status = WriteExtentStatus(medium.size());
    if (status == 0) std::memcpy(medium.data() + Offset(head, cylinder), buffer, 9216);
    return status;
  }
  std::uint8_t Verify(int head, int cylinder) override { return Record(4, head, cylinder); }
  ParamVector& Vector() override { return vector; }
  SectorRange ReadUnit(int head, int cylinder, int sector) const override {
    const int number = Lba(head, cylinder, sector);
    return {number, number};
  }
  void AcceptNewMedium() override {
    TakeScheduledChange();
    ++accepted;
    disk_changed = false;
  }
  std::uint64_t MediumSize() const override { return medium.size(); }
  MediumSeen LookAtMedium() override {
    ++looks;
    return look ? look() : MediumSeen::kCantTell;
  }
  SectorHeaders LookForSectorHeaders(int head, int cylinder) override {
    header_looks.push_back({head, cylinder});
    return headers;
  }

  // Another disk in the drive, seen by the next request (6).
  void ChangeDisk(std::string new_medium) {
    medium = std::move(new_medium);
    disk_changed = true;
  }
  // The same, right after request number `index` (0 = the first): the user
  // swaps disks while the program waits.
  void ChangeDiskAfter(std::size_t index, std::string new_medium) {
    change_after = index;
    next_medium = std::move(new_medium);
  }

  // Makes request number `index` (0 = the first) return `status`.
  void FailRequest(std::size_t index, std::uint8_t status) {
    fail_at = index;
    fail_status = status;
  }
  // Makes the first request of `command` on this head and cylinder fail.
  void FailOn(int command, int head, int cylinder, std::uint8_t status) {
    fail_command = command;
    fail_head = head;
    fail_cylinder = cylinder;
    fail_status = status;
  }

  // Sector `lba` (0-2879, cylinder 0 head 0 sector 1 first) fails `tries`
  // reads and then reads; tries < 0: it never reads.
  void BadSector(int lba, int tries = -1) { bad_sectors[lba] = tries; }

  std::string medium;
  std::vector<Request> requests;
  std::vector<std::pair<int, int>> reseeks;  // head, cylinder of each Reseek
  std::map<int, int> bad_sectors;            // lba -> tries left to fail, -1 always
  HeldParamVector vector;
  // What LookAtMedium answers (it may change the disk too); unset: a drive
  // that can't tell.
  std::function<MediumSeen()> look;
  int looks = 0;                                     // LookAtMedium calls
  SectorHeaders headers = SectorHeaders::kCantTell;  // what LookForSectorHeaders finds
  std::vector<std::pair<int, int>> header_looks;     // head, cylinder of each
  int accepted = 0;                                  // AcceptNewMedium calls
  bool disk_changed = false;                         // a change the next request reports

 private:
  static std::size_t Offset(int head, int cylinder) {
    return static_cast<std::size_t>(cylinder * 2 + head) * 9216;
  }
  // True when the sector fails this try; a transient one uses up a try.
  bool TryBadSector(int lba) {
    const auto found = bad_sectors.find(lba);
    if (found == bad_sectors.end() || found->second == 0) return false;
    if (found->second > 0) --found->second;
    return true;
  }
  bool SideHasBadSector(int head, int cylinder) {
    bool bad = false;
    const int first = (cylinder * 2 + head) * 18;
    for (int lba = first; lba < first + 18; ++lba) bad = TryBadSector(lba) || bad;
    return bad;
  }
  void TakeScheduledChange() {
    if (change_after == static_cast<std::size_t>(-1) || requests.size() <= change_after) return;
    change_after = static_cast<std::size_t>(-1);
    ChangeDisk(std::move(next_medium));
  }
  std::uint8_t Record(int command, int head, int cylinder, int sector = 0) {
    TakeScheduledChange();
    requests.push_back({command, head, cylinder, vector.Get(), sector});
    if (disk_changed) {
      disk_changed = false;
      return 6;
    }
    const bool chosen_index = requests.size() - 1 == fail_at;
    const bool chosen_side =
        command == fail_command && head == fail_head && cylinder == fail_cylinder;
    if (chosen_index || chosen_side) {
      fail_command = -1;
      return fail_status;
    }
    if (Offset(head, cylinder) + 9216 > medium.size()) return 4;
    return 0;
  }

  std::size_t fail_at = static_cast<std::size_t>(-1);
  std::size_t change_after = static_cast<std::size_t>(-1);
  std::string next_medium;
  int fail_command = -1, fail_head = -1, fail_cylinder = -1;
  std::uint8_t fail_status = 0;
};

}  // namespace drives
