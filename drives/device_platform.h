#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

// What the block-device back ends need of the operating system beyond
// POSIX, one file for each: device_platform_linux.cc (the BLK ioctls,
// O_DIRECT) and device_platform_posix.cc (what any POSIX system offers).
namespace drives {

// Makes the transfers of `fd` go around the kernel's cache (Linux:
// O_DIRECT); false where the system or the device can't.
bool UseDirectTransfers(int fd);

// The device's logical block size, the unit of a direct transfer; 0 when
// the system does not tell.
unsigned LogicalBlockSize(int fd);

// The size of the medium in the device (or of the file) in bytes: 0, or the
// errno.
int MediumBytes(int fd, std::uint64_t* size);

// A number that grows with every change of medium in the device (Linux: the
// disk sequence number); nothing where the system keeps none.
std::optional<std::uint64_t> MediumGeneration(int fd);

// Takes the device for this program alone before anything is written to
// it (Windows: FSCTL_LOCK_VOLUME, held until the descriptor is closed); 0,
// or an errno value (Windows: EVOLUMEINUSE) when another program has it.
// Elsewhere there is nothing to take: 0.
int LockForWriting(int fd);

// Drops the kernel's cached copy of a byte range, so the next read of it
// comes from the device.
void DropCachedRange(int fd, off_t offset, off_t size);

}  // namespace drives
