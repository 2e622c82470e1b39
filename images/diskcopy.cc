/*
 * Computes the DiskCopy 4.2 data checksum and builds the header that carries it; the caller sums
 * the disk first and passes the result in.
 */
#include "images/diskcopy.h"

#include <algorithm>
#include <bit>

#include "common/big_endian.h"
#include "images/container.h"

namespace images {

std::uint32_t DiskCopyChecksum(std::span<const std::uint8_t> data, std::uint32_t sum) {
  std::size_t i = 0;
  for (; i + 1 < data.size(); i += 2) {
    // From sum 0, word 0x0001 gives 0x80000000; then 0x0002 makes 0x80000002, rotated to
    // 0x40000001.
    sum = std::rotr(sum + (std::uint32_t{data[i]} << 8 | data[i + 1]), 1);
  }
  if (i < data.size()) sum = std::rotr(sum + (std::uint32_t{data[i]} << 8), 1);
  return sum;
}

std::array<std::uint8_t, kDiskCopyHeaderSize> DiskCopyHeader(std::string_view disk_name,
                                                             std::uint32_t data_checksum) {
  // Zero filling supplies the tag fields, byte 83 and the padding after a short name.
  std::array<std::uint8_t, kDiskCopyHeaderSize> header{};
  const std::size_t length = std::min(disk_name.size(), kDiskCopyNameMax);
  header[0] = static_cast<std::uint8_t>(length);
  std::copy_n(disk_name.begin(), length, header.begin() + 1);
  common::PutBigEndian32(&header[64], static_cast<std::uint32_t>(drives::kDiskBytes));
  common::PutBigEndian32(&header[72], data_checksum);
  header[80] = 3;     // 1440K
  header[81] = 0x02;  // MFM
  header[82] = 0x01;
  return header;
}

}  // namespace images
