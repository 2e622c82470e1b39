/*
 * Replaces a file by writing a temporary one beside it and renaming that over the old. One error
 * value runs through the steps: the first failure is kept, the later steps are skipped, and the
 * temporary file is closed and removed. MadeFromTemplate recognises the names such temporary files
 * get.
 */
#include "rescue/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/replace_file.h"
#include "common/transfer.h"

namespace rescue {
namespace {

// 0 or the errno; a file that takes no more bytes is on a full disk.
int WriteWhole(int fd, std::string_view bytes) {
  const common::Transfer put = common::WriteAll(fd, bytes.data(), bytes.size());
  if (put.Complete()) return 0;
  return put.Failed() ? put.error : ENOSPC;
}

}  // namespace

bool MadeFromTemplate(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  const std::string_view made = name.substr(prefix.size());
  // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
  return std::all_of(made.begin(), made.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::optional<common::Error> ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::string pattern = path + std::string(kSavingMark) + "XXXXXX";
  // mkostemp writes the chosen name into this buffer, so it must be writable and end in a null.
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return common::Error::FromErrno(errno);
  // mkostemp makes the file for its owner alone.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The mask can be read only by setting it, hence the two calls above. A mask of 022 gives 0644.
  int error = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
  if (error == 0) error = WriteWhole(fd, bytes);
  // Synced before the rename, so the name does not move to data that is not yet on the disk.
  while (error == 0 && ::fsync(fd) != 0) {
    if (errno != EINTR) error = errno;
  }
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0) error = common::ReplaceByRename(temporary.data(), path);
  if (error == 0) return std::nullopt;
  ::unlink(temporary.data());
  return common::Error::FromErrno(error);
}

}  // namespace rescue
