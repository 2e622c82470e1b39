/*
 * Finds which bytes of a file's forks fall in unread sectors, words that damage for messages, and
 * copies forks to descriptors through a buffer and, on Linux, a pipe that one ForkReader reuses
 * for its volume.
 */
#include "files/examined_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace files {

ExaminedFile Examine(const LoadedVolume& volume, const volumes::FileEntry& entry) {
  const std::uint64_t size = volume.image.volume.size();
  ExaminedFile file;
  file.data_unread = UnreadRanges(size, entry.data, volume.unread);
  file.resource_unread = UnreadRanges(size, entry.resource, volume.unread);
  file.damaged = !file.data_unread.empty() || !file.resource_unread.empty();
  return file;
}

// Only a reference to the volume is kept, so the volume must outlive the reader.
ForkReader::ForkReader(const LoadedVolume& volume) : volume_(volume), buffer_(kForkPiece) {
#ifdef __linux__
  // A pipe that takes a whole piece, or none: the buffer then serves.
  if (::pipe2(pipe_, O_CLOEXEC) == 0 && ::fcntl(pipe_[1], F_SETPIPE_SZ, int{kForkPiece}) < 0) {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    // -1 marks an end as absent, so the destructor won't close it again.
    pipe_[0] = pipe_[1] = -1;
  }
#endif
}

ForkReader::~ForkReader() {
  if (pipe_[0] >= 0) ::close(pipe_[0]);
  if (pipe_[1] >= 0) ::close(pipe_[1]);
}

VolumeReader::CopyFault ForkReader::Copy(const volumes::ForkPlace& place, int fd) {
  static constexpr int kNoPipe[2] = {-1, -1};
  // A fork of 65536 bytes is offered the pipe, one of 65535 goes through the buffer.
  return CopyFork(*volume_.image.reader, place, fd, buffer_,
                  place.length >= kSpliceFrom ? pipe_ : kNoPipe);
}

std::string DamageText(const ExaminedFile& file) {
  std::string text;
  if (!file.data_unread.empty()) text = "data fork bytes " + RangesText(file.data_unread);
  if (!file.resource_unread.empty()) {
    if (!text.empty()) text += "; ";
    text += "resource fork bytes " + RangesText(file.resource_unread);
  }
  return text;
}

}  // namespace files
