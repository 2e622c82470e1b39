#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "drives/drive_backend.h"

namespace drives {

// What a back end was doing when a system call failed: the status byte an
// errno gives depends on it.
enum class Step { kOpenForReading, kOpenForWriting, kRead, kWrite, kVerify };

// Stands in for an errno when a transfer ran into the end of the medium.
inline constexpr int kEndOfMedium = -1;

// The status byte for an errno (or kEndOfMedium; 0 gives 0), the one table
// of every back end:
//   ENOENT ENOTDIR ENXIO ENODEV ENOMEDIUM    0x80 no medium, no drive
//   EROFS EACCES EPERM opening for writing   3    write-protected
//   EROFS EACCES EPERM writing               3
//   EIO ENODATA EILSEQ reading or verifying  0x10 bad sector
//   kEndOfMedium                             4    beyond the end
//   anything else                            0x20
// The system's own errors go through its table first
// (drive_status_windows.cc; none elsewhere).
std::uint8_t StatusOf(int error, Step step);

// The status byte of an error only one system has; nullopt for the others.
std::optional<std::uint8_t> SystemStatusOf(int error, Step step);

// Where the medium must end for a write: a diskette image or disk of
// exactly 1,474,560 bytes. Smaller gives 4, larger kStatusMediumTooLarge;
// either way before anything is written.
std::uint8_t WriteExtentStatus(std::uint64_t medium_size);

// Whether `size` bytes at `offset` lie on a medium of `medium_size` bytes:
// 0, or 4.
std::uint8_t ReadExtentStatus(std::uint64_t medium_size, off_t offset, std::size_t size);

}  // namespace drives
