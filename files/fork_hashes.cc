/*
 * Hashes forks on worker threads and keeps each digest in the slot its caller chose. Add gathers
 * jobs in a batch that needs no lock, Hand moves the batch to the shared queue and starts the
 * threads the first time, and Work takes jobs from there. The mutex guards the queue, the busy
 * count, the closing flag and what the workers write. Add and Wait belong to one calling thread.
 */
#include "files/fork_hashes.h"

#include <algorithm>

#include "files/fork_content.h"
#include "files/sha256.h"

namespace files {
namespace {

// Two threads keep up with the writing on the machines measured (see
// bench/README.md); more only compete with it.
constexpr unsigned kMostThreads = 2;
// A batch: this many forks, or forks of this many bytes.
constexpr std::size_t kBatchForks = 256;
constexpr std::uint64_t kBatchBytes = std::uint64_t{8} << 20;

}  // namespace

std::string ForkHashes::Hash(const volumes::ForkPlace& place, std::span<std::uint8_t> buffer,
                             std::string& digest) const {
  Sha256 sha;
  const std::string fault =
      StreamFork(volume_, place, buffer, [&](std::span<const std::uint8_t> piece) {
        sha.Add(piece);
        return true;
      });
  // After a fault the digest is left empty, so that the hash of half a fork never passes for the
  // whole one's.
  digest = fault.empty() ? sha.HexDigest() : "";
  return fault;
}

ForkHashes::ForkHashes(const VolumeReader& volume, std::size_t slots)
    : volume_(volume), digests_(slots) {}

ForkHashes::~ForkHashes() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    // Jobs still queued are dropped; one already being hashed is finished before join returns.
    jobs_.clear();
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ForkHashes::Add(std::size_t slot, const volumes::ForkPlace& place) {
  batch_.push_back({slot, &place});
  batch_bytes_ += place.length;
  if (batch_.size() >= kBatchForks || batch_bytes_ >= kBatchBytes) Hand();
}

void ForkHashes::Hand() {
  if (batch_.empty()) return;
  if (threads_.empty()) {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one
    // thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.insert(jobs_.end(), batch_.begin(), batch_.end());
  }
  batch_.clear();
  batch_bytes_ = 0;
  changed_.notify_all();
}

std::string ForkHashes::Wait() {
  // Less than a batch in all (a diskette): no thread is worth starting.
  if (threads_.empty()) {
    std::vector<std::uint8_t> buffer(kForkPiece);
    for (const Job& job : batch_) {
      std::string fault = Hash(*job.place, buffer, digests_[job.slot]);
      if (!fault.empty() && fault_.empty()) fault_ = std::move(fault);
    }
    batch_.clear();
    return fault_;
  }
  Hand();
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough: a worker may still be hashing the last job it took.
  changed_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
  return fault_;
}

void ForkHashes::Work() {
  std::vector<std::uint8_t> buffer(kForkPiece);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
    if (closing_) return;
    const Job job = jobs_.front();
    jobs_.pop_front();
    // Counted under the same lock as the pop, so Wait can't see an empty queue and no busy worker
    // while a job is in hand.
    ++busy_;
    lock.unlock();
    std::string digest;
    const std::string fault = Hash(*job.place, buffer, digest);
    lock.lock();
    digests_[job.slot] = std::move(digest);
    if (!fault.empty() && fault_.empty()) fault_ = fault;
    --busy_;
    if (jobs_.empty() && busy_ == 0) changed_.notify_all();
  }
}

}  // namespace files
