/*
 * Wraps one file descriptor for the raw image, reading and writing at given positions. Open or
 * Create must succeed before the other calls are of use. A failing call stores its errno in
 * error_, which Reason and ErrorText turn into text, so ask for the text before another call
 * fails.
 */
#include "rescue/files/rescue_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/transfer.h"

namespace rescue {

ImageFile::~ImageFile() { Close(); }

void ImageFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the file closed, so a second Close, as from the destructor, does nothing.
  fd_ = -1;
}

bool ImageFile::Open(const std::string& path) {
  Close();
  path_ = path;
  // Forgets an earlier Create, so RemoveCreated can't delete a file that was merely opened.
  created_ = false;
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool ImageFile::Create(const std::string& path) {
  Close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  error_ = fd_ < 0 ? errno : 0;
  // Stays false when the file already existed, which keeps RemoveCreated from deleting it.
  created_ = fd_ >= 0;
  return created_;
}

void ImageFile::RemoveCreated() {
  if (!created_) return;
  Close();
  ::unlink(path_.c_str());
  created_ = false;
}

std::int64_t ImageFile::Size() {
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    error_ = errno;
    return -1;
  }
  return info.st_size;
}

bool ImageFile::Extend(std::int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return true;
  error_ = errno;
  return false;
}

bool ImageFile::WriteAt(std::int64_t pos, const std::uint8_t* bytes, std::size_t size) {
  const common::Transfer put = common::WriteAllAt(fd_, pos, bytes, size);
  if (put.Complete()) return true;
  // A file that takes no more bytes is on a full disk.
  error_ = put.Failed() ? put.error : ENOSPC;
  return false;
}

bool ImageFile::ReadAt(std::int64_t pos, std::uint8_t* bytes, std::size_t size) {
  const common::Transfer got = common::ReadAllAt(fd_, pos, bytes, size);
  if (got.Complete()) return true;
  // Reaching the end of the file early sets no errno, so EIO stands in for it.
  error_ = got.Failed() ? got.error : EIO;
  return false;
}

bool ImageFile::Sync() {
  while (::fdatasync(fd_) != 0) {
    // A signal cut the call short; that is no failure, so it is tried again.
    if (errno == EINTR) continue;
    error_ = errno;
    return false;
  }
  return true;
}

std::string ImageFile::Reason() const { return std::strerror(error_); }

std::string ImageFile::ErrorText() const { return "write error on " + path_ + ": " + Reason(); }

}  // namespace rescue
