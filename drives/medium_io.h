#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace drives {

// Where a track side, or sector 1 to 18 of one, lies on a medium in the
// layout of a 1.44 MB disk: track side (cylinder * 2 + head) at
// (cylinder * 2 + head) * 9,216.
off_t SideOffset(int head, int cylinder);
off_t SectorOffset(int head, int cylinder, int sector);

// Move exactly `size` bytes at `offset` of `fd`, going on after EINTR and
// short transfers. 0, the errno of the failure, or kEndOfMedium when the
// medium ended first.
int ReadAt(int fd, off_t offset, void* buffer, std::size_t size);
int WriteAt(int fd, off_t offset, const void* buffer, std::size_t size);

}  // namespace drives
