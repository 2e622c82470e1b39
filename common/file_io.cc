#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "common/transfer.h"

namespace common {
namespace {

// errno value kept for a transfer that stopped short without an error: the
// file ended, or the disk took fewer bytes than asked.
constexpr int kShortTransfer = -1;
// errno value kept for a name that stands for no file to read or write.
constexpr int kNotARegularFile = -2;

std::string Reason(int error, const char* short_text) {
  if (error == kShortTransfer) return short_text;
  if (error == kNotARegularFile) return "not a regular file";
  return std::strerror(error);
}

// open() that can't wait: for a FIFO without a partner, a device without a
// medium, it returns at once. Once the file is looked at, its descriptor
// goes back to blocking transfers.
int OpenAtOnce(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// O_NONBLOCK means nothing to a regular file's transfers; a character
// device gets blocking transfers back.
void ClearNonBlocking(int fd, const FileIdentity& file) {
  if (IsRegularFile(file)) return;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A FIFO or socket refuses a non-blocking open for writing (ENXIO) when no
// one reads it; it is still no file to write.
bool NamesNoFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      path_(std::move(other.path_)),
      clash_(other.clash_),
      identity_(other.identity_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    path_ = std::move(other.path_);
    clash_ = other.clash_;
    identity_ = other.identity_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

OutputStatus OutputFile::Open(const std::string& path, const KeptFiles& kept) {
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  error_ = 0;
  fd_ = OpenAtOnce(path, O_WRONLY | O_CREAT, 0666);
  if (fd_ < 0) {
    error_ = errno;
    return NamesNoFile(path) ? OutputStatus::kNotAFile : OutputStatus::kCantOpen;
  }
  const std::optional<FileIdentity> identity = IdentityOfDescriptor(fd_);
  OutputStatus status = OutputStatus::kOpen;
  if (!identity) {
    error_ = errno;
    status = OutputStatus::kCantOpen;
  } else if (const KeptFile* match = kept.Find(*identity)) {
    clash_ = *match;
    status = OutputStatus::kKept;
  } else if (!IsWritableKind(*identity)) {
    error_ = kNotARegularFile;
    status = OutputStatus::kNotAFile;
  }
  if (status != OutputStatus::kOpen) {
    ::close(fd_);
    fd_ = -1;
    return status;
  }
  identity_ = *identity;
  ClearNonBlocking(fd_, identity_);
  return status;
}

bool OutputFile::Empty() {
  if (!IsRegularFile(identity_)) return true;
  // A file that is empty already (one just made) is left alone: truncating
  // it would still make the file system flush it on close.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end == 0) return true;
  if (end > 0 && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0) return true;
  error_ = errno;
  return false;
}

OutputStatus OutputFile::Create(const std::string& path, const KeptFiles& kept) {
  const OutputStatus status = Open(path, kept);
  if (status != OutputStatus::kOpen || Empty()) return status;
  Close();
  return OutputStatus::kCantOpen;
}

std::string OutputFile::OpenErrorText() const { return path_ + ": " + Reason(error_, ""); }

bool OutputFile::Write(const void* data, std::size_t size) {
  const Transfer written = WriteAll(fd_, data, size);
  if (written.Complete()) return true;
  error_ = written.Failed() ? written.error : kShortTransfer;
  return false;
}

bool OutputFile::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) {
    error_ = errno;
    return false;
  }
  return true;
}

std::string OutputFile::ErrorText() const {
  return "Write error on " + path_ + ": " + Reason(error_, "the disk is full");
}

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path) {
  Close();
  path_ = path;
  error_ = 0;
  fd_ = OpenAtOnce(path, O_RDONLY);
  if (fd_ < 0) {
    // A folder: where it can't be opened at all (Windows), as little a
    // regular file as where it opens.
    error_ = errno == EISDIR ? kNotARegularFile : errno;
    return false;
  }
  const std::optional<FileIdentity> identity = IdentityOfDescriptor(fd_);
  if (!identity || !IsRegularFile(*identity)) {
    error_ = identity ? kNotARegularFile : errno;
    Close();
    return false;
  }
  identity_ = *identity;
  ClearNonBlocking(fd_, identity_);
  return true;
}

bool InputFile::NotARegularFile() const { return error_ == kNotARegularFile; }

std::string InputFile::OpenErrorText() const { return path_ + ": " + Reason(error_, ""); }

std::int64_t InputFile::Size() {
  struct stat info;
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) return info.st_size;
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (here < 0 || end < 0 || ::lseek(fd_, here, SEEK_SET) < 0) {
    error_ = errno;
    return -1;
  }
  return end;
}

std::size_t InputFile::Read(void* data, std::size_t size) {
  const Transfer got = ReadAll(fd_, data, size);
  if (got.Failed()) error_ = got.error;
  return got.done;
}

bool InputFile::ReadExactly(void* data, std::size_t size) {
  if (Read(data, size) == size) return true;
  if (error_ == 0) error_ = kShortTransfer;
  return false;
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string InputFile::ErrorText() const {
  return "Read error on " + path_ + ": " + Reason(error_, "the file ends early");
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

ReservedStreams ReserveStandardStreams() {
  ReservedStreams reserved;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) reserved.output_closed = true;
    // The lower numbers are open by now, so open() gives exactly `fd`.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  return reserved;
}

}  // namespace common
