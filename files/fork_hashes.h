#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "files/volume_reader.h"
#include "volumes/file_tree.h"

// The SHA-256 digests of a volume's forks, made on threads of their own
// while the caller writes the files: hashing a fork takes longer than
// copying it, so in line it would double an extraction's time. Each thread
// reads its forks from the image itself (a second read of the page cache
// costs less than handing the bytes over), one piece of kForkPiece bytes
// at a time.
namespace files {

class ForkHashes {
 public:
  // Room for `slots` digests.
  ForkHashes(const VolumeReader& volume, std::size_t slots);
  ~ForkHashes();
  ForkHashes(const ForkHashes&) = delete;
  ForkHashes& operator=(const ForkHashes&) = delete;

  // Hashes the fork at `place` (which must outlive the wait) into `slot`.
  // The threads are handed forks a batch at a time, so that a volume of
  // small files does not wake one for each.
  void Add(std::size_t slot, const volumes::ForkPlace& place);
  // Waits for every digest asked for; why the image could not be read, or "".
  std::string Wait();
  // After Wait.
  const std::string& Digest(std::size_t slot) const { return digests_[slot]; }

 private:
  struct Job {
    std::size_t slot;
    const volumes::ForkPlace* place;
  };
  void Work();
  void Hand();  // the batch to the threads, started with the first
  // The fork's digest into `digest`; why the image could not be read, or "".
  std::string Hash(const volumes::ForkPlace& place, std::span<std::uint8_t> buffer,
                   std::string& digest) const;

  const VolumeReader& volume_;
  std::vector<std::string> digests_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::vector<Job> batch_;  // not yet handed over
  std::uint64_t batch_bytes_ = 0;
  std::size_t busy_ = 0;
  bool closing_ = false;
  std::string fault_;
  std::vector<std::thread> threads_;
};

}  // namespace files
