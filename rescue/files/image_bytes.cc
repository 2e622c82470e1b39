/*
 * Reads a raw image into memory under a size limit, and writes its converted forms. Both ways
 * report a failure as a value: reading returns an Error in place of the bytes, writing returns
 * nothing on success.
 */
#include "rescue/files/image_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/file_io.h"
#include "drives/geometry.h"
#include "rescue/files/whole_file.h"
#include "rescue/texts.h"

namespace rescue {

common::Result<std::vector<std::uint8_t>> ReadImage(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    return common::Error{CantOpen(path, std::strerror(errno)), errno};
  }
  // Tested before the open, since opening a FIFO to read can wait for a writer.
  if (!S_ISREG(info.st_mode)) return common::Error{NotARegularFile(path)};
  common::InputFile file;
  if (!file.Open(path)) return common::Error{CantOpen(path, std::strerror(errno)), errno};
  const std::int64_t size = file.Size();
  // Refused before the buffer is made, so no more than a disk's worth is allocated.
  if (size > drives::kDiskBytes) return common::Error{ImageTooLong(path, size)};
  // A size of -1 makes an empty buffer here; the next test then skips the read and returns the
  // file's error.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size < 0 ? 0 : size));
  if (size < 0 || !file.ReadExactly(bytes.data(), bytes.size())) {
    return common::Error{file.ErrorText(), file.ErrorNumber()};
  }
  return bytes;
}

std::optional<common::Error> WriteConverted(const std::string& path, images::ImageForm form,
                                            const std::vector<std::uint8_t>& disk,
                                            const images::DiskFacts& facts) {
  const auto bytes = images::ImageFileBytes(form, disk, facts);
  if (!bytes) return common::Error{"not the size of a disk"};
  return ReplaceFile(path,
                     std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace rescue
