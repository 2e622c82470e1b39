#include "files/volume_reader.h"

#include <algorithm>
#include <cstring>

#include "common/transfer.h"

namespace files {
namespace {

class InMemory final : public VolumeReader {
 public:
  explicit InMemory(hfs::Bytes volume) : volume_(volume) {}
  std::uint64_t size() const override { return volume_.size(); }
  common::Result<std::size_t> Read(std::uint64_t offset,
                                   std::span<std::uint8_t> out) const override {
    if (offset >= volume_.size()) return std::size_t{0};
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), volume_.size() - offset));
    std::memcpy(out.data(), volume_.data() + offset, count);
    return count;
  }

 private:
  hfs::Bytes volume_;
};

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

 private:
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
