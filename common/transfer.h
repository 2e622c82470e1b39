#pragma once
#include <cstddef>
#include <cstdint>

// Moving a whole buffer through a file descriptor, the one place where the
// loop around read(2)/write(2) and pread(2)/pwrite(2) is written: a call
// interrupted by a signal (EINTR) is made again, and a call that moves part
// of the buffer is followed by one for the rest.
//
// A transfer ends one of three ways, the same for every call here:
//   - complete: every byte moved;
//   - failed: a call returned an error (`error` holds its errno);
//   - stopped: a call moved no byte and gave no error (a read at the end of
//     the file or the medium, a write the file or the medium took nothing
//     of); `error` is 0 and `done` says how far it came.
// What a stop means (the end of a medium, a full disk, a file that ends
// early) is the caller's to say, in its own terms.
namespace common {

struct Transfer {
  std::size_t done = 0;  // bytes moved before the end
  int error = 0;         // the errno of a failed call; 0 otherwise
  std::size_t size = 0;  // bytes asked for

  bool Complete() const { return done == size; }
  bool Failed() const { return error != 0; }
  bool Stopped() const { return !Complete() && !Failed(); }
};

Transfer ReadAll(int fd, void* buffer, std::size_t size);
Transfer WriteAll(int fd, const void* buffer, std::size_t size);
// At `offset` of the file, leaving its position where it is.
Transfer ReadAllAt(int fd, std::int64_t offset, void* buffer, std::size_t size);
Transfer WriteAllAt(int fd, std::int64_t offset, const void* buffer, std::size_t size);

}  // namespace common
