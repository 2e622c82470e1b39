/*
 * Supplies a volume's bytes from memory or from an image file, behind one interface. Read copies a
 * range into a buffer and stops at the volume's end; CopyTo sends a range to a descriptor, by
 * default with repeated reads and writes. The file-backed reader joins two sources, the descriptor
 * for the part the file holds and memory for the rest, and on Linux tries splice before it falls
 * back to the default copy.
 */
#include "files/volume_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/transfer.h"

namespace files {

// Works through the virtual Read, so it serves both readers. The buffer must not be empty, since a
// read of zero bytes counts as the image's end.
VolumeReader::CopyFault VolumeReader::CopyTo(int fd, std::uint64_t offset, std::uint64_t length,
                                             std::span<std::uint8_t> buffer,
                                             const int (&)[2]) const {
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - done, buffer.size()));
    const common::Result<std::size_t> read = Read(offset + done, buffer.first(want));
    if (!read) return {read.error().message, false};
    // Without this a read that yields nothing would repeat forever.
    if (*read == 0) return {"the image ends early", false};
    const common::Transfer written = common::WriteAll(fd, buffer.data(), *read);
    // A short write without an error has no errno to explain it, so it gets a text of its own.
    if (!written.Complete()) {
      return {written.Failed() ? std::strerror(written.error) : "nothing written", true};
    }
    done += *read;
  }
  return {};
}

namespace {

class InMemory final : public VolumeReader {
 public:
  explicit InMemory(hfs::Bytes volume) : volume_(volume) {}
  std::uint64_t size() const override { return volume_.size(); }
  common::Result<std::size_t> Read(std::uint64_t offset,
                                   std::span<std::uint8_t> out) const override {
    // Has to come before the subtraction below, which is unsigned and would wrap for an offset
    // past the end.
    if (offset >= volume_.size()) return std::size_t{0};
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), volume_.size() - offset));
    std::memcpy(out.data(), volume_.data() + offset, count);
    return count;
  }

 private:
  hfs::Bytes volume_;
};

// Offsets below `in_file_` are read from the descriptor, the others from the same offset in
// `volume_`.
class InFile final : public VolumeReader {
 public:
  InFile(std::shared_ptr<const int> fd, std::uint64_t file_offset, std::uint64_t in_file,
         hfs::Bytes volume)
      : fd_(std::move(fd)),
        file_offset_(file_offset),
        in_file_(std::min<std::uint64_t>(in_file, volume.size())),
        volume_(volume) {}
  std::uint64_t size() const override { return volume_.size(); }
  common::Result<std::size_t> Read(std::uint64_t offset,
                                   std::span<std::uint8_t> out) const override {
    if (offset >= volume_.size()) return std::size_t{0};
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), volume_.size() - offset));
    std::size_t done = 0;
    // A read may cross from the file into memory. With `in_file_` at 1000, 512 bytes at offset 900
    // take 100 from the file and the other 412 from `volume_`.
    if (offset < in_file_) {
      const std::size_t from_file =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, in_file_ - offset));
      const common::Transfer read = common::ReadAllAt(
          *fd_, static_cast<std::int64_t>(file_offset_ + offset), out.data(), from_file);
      if (read.Failed()) return common::Error::FromErrno(read.error);
      // A file that shrank since it was opened: what is gone reads as zeros.
      std::memset(out.data() + read.done, 0, from_file - read.done);
      done = from_file;
    }
    if (done < count) std::memcpy(out.data() + done, volume_.data() + offset + done, count - done);
    return count;
  }

  CopyFault CopyTo(int fd, std::uint64_t offset, std::uint64_t length,
                   std::span<std::uint8_t> buffer, const int (&pipe)[2]) const override {
    std::uint64_t done = 0;
#ifdef __linux__
    // The part the file holds, through the pipe, until splice can't.
    const std::uint64_t in_file = offset < in_file_ ? std::min(length, in_file_ - offset) : 0;
    // splice reads at `from` and advances it, leaving the descriptor's own position alone, so
    // readers sharing the descriptor don't disturb each other.
    loff_t from = static_cast<loff_t>(file_offset_ + offset);
    while (pipe[0] >= 0 && done < in_file) {
      const ssize_t moved =
          ::splice(*fd_, &from, pipe[1], nullptr,
                   static_cast<std::size_t>(std::min<std::uint64_t>(in_file - done, buffer.size())),
                   SPLICE_F_MOVE);
      if (moved < 0 && errno == EINTR) continue;
      if (moved <= 0) break;  // the rest through the buffer, which tells why
      // The pipe is emptied into `fd` before it is filled again; one splice may move only part of
      // what it holds.
      for (ssize_t out = 0; out < moved;) {
        const ssize_t written = ::splice(pipe[0], nullptr, fd, nullptr,
                                         static_cast<std::size_t>(moved - out), SPLICE_F_MOVE);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          // Saved at once, because the reads that drain the pipe can change errno.
          const int error = written < 0 ? errno : ENOSPC;
          // What the pipe still holds must not reach the next file.
          char drain[4096];
          for (ssize_t left = moved - out; left > 0;) {
            const ssize_t got = ::read(pipe[0], drain, sizeof drain);
            if (got <= 0) break;
            left -= got;
          }
          return {std::strerror(error), true};
        }
        out += written;
      }
      done += static_cast<std::uint64_t>(moved);
    }
#else
    (void)pipe;
#endif
    // Carries on after what splice moved: the part in memory, or everything when there is no pipe
    // or splice doesn't work here. If the file shrank, Read fills the gap with zeros. With nothing
    // left it returns at once without a fault.
    return VolumeReader::CopyTo(fd, offset + done, length - done, buffer, pipe);
  }

 private:
  // Shared ownership keeps the descriptor's holder alive as long as a reader uses it.
  std::shared_ptr<const int> fd_;
  std::uint64_t file_offset_;
  std::uint64_t in_file_;
  hfs::Bytes volume_;
};

}  // namespace

std::shared_ptr<const VolumeReader> MemoryReader(hfs::Bytes volume) {
  return std::make_shared<InMemory>(volume);
}

std::shared_ptr<const VolumeReader> FileReader(std::shared_ptr<const int> fd,
                                               std::uint64_t file_offset, std::uint64_t in_file,
                                               hfs::Bytes volume) {
  return std::make_shared<InFile>(std::move(fd), file_offset, in_file, volume);
}

}  // namespace files
