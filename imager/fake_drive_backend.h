#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "imager/drive_backend.h"

namespace trakkel {

// An in-memory drive for tests: holds a medium, records every request with
// the parameter table in force during it, and fails a chosen request with a
// chosen status.
class FakeDriveBackend : public DriveBackend {
 public:
  struct Request {
    int command;  // 2 read, 3 write, 4 verify
    int head;
    int cylinder;
    const dparms* table;  // the vector's value while the request ran
    bool operator==(const Request&) const = default;
  };

  explicit FakeDriveBackend(std::string medium = std::string(1474560, '\0'))
      : medium(std::move(medium)) {}

  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override {
    const std::uint8_t status = Record(2, head, cylinder);
    if (status == 0) std::memcpy(buffer, medium.data() + Offset(head, cylinder), 9216);
    return status;
  }
  std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) override {
    const std::uint8_t status = Record(3, head, cylinder);
    if (status == 0) std::memcpy(medium.data() + Offset(head, cylinder), buffer, 9216);
    return status;
  }
  std::uint8_t Verify(int head, int cylinder) override { return Record(4, head, cylinder); }
  ParamVector& Vector() override { return vector; }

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

  std::string medium;
  std::vector<Request> requests;
  HeldParamVector vector;

 private:
  static std::size_t Offset(int head, int cylinder) {
    return static_cast<std::size_t>(cylinder * 2 + head) * 9216;
  }
  std::uint8_t Record(int command, int head, int cylinder) {
    requests.push_back({command, head, cylinder, vector.Get()});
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
  int fail_command = -1, fail_head = -1, fail_cylinder = -1;
  std::uint8_t fail_status = 0;
};

}  // namespace trakkel
