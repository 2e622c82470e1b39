#include "rescue/files/rescue_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rescue {

ImageFile::~ImageFile() { Close(); }

void ImageFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ImageFile::Open(const std::string& path) {
  Close();
  path_ = path;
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
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(pos) + done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = put < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool ImageFile::ReadAt(std::int64_t pos, std::uint8_t* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(pos) + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error_ = got < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool ImageFile::Sync() {
  while (::fdatasync(fd_) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    return false;
  }
  return true;
}

std::string ImageFile::Reason() const { return std::strerror(error_); }

std::string ImageFile::ErrorText() const { return "write error on " + path_ + ": " + Reason(); }

}  // namespace rescue
