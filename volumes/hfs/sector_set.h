#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

// A set of sector numbers held as runs of neighbours: what a rescue left
// unread is mostly a few long runs (a scratch, an untried end), so a disk
// of millions of unread sectors costs a few runs, not a node a sector.
// Read as a set of numbers in order, or run by run. The runs are a sorted
// vector (16 bytes a run): a map's runs come in order and are appended, so
// a million runs of one sector each cost 16 MB, not a tree's 48.
namespace hfs {

class SectorSet {
 public:
  using Run = std::pair<std::uint32_t, std::uint64_t>;           // first sector, end (excluded)
  using Runs = std::vector<Run>;                                 // apart, in order
  static constexpr std::uint64_t kEnd = std::uint64_t{1} << 32;  // past the last sector number

  // The sectors in order, one number at a time.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::uint32_t*;
    using reference = std::uint32_t;

    const_iterator() = default;
    const_iterator(Runs::const_iterator run, Runs::const_iterator end, std::uint64_t sector)
        : run_(run), end_(end), sector_(sector) {}
    std::uint32_t operator*() const { return static_cast<std::uint32_t>(sector_); }
    const_iterator& operator++() {
      if (++sector_ == run_->second && ++run_ != end_) sector_ = run_->first;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const {
      return run_ == other.run_ && (run_ == end_ || sector_ == other.sector_);
    }

   private:
    Runs::const_iterator run_, end_;
    std::uint64_t sector_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::uint32_t;

  SectorSet() = default;
  SectorSet(std::initializer_list<std::uint32_t> sectors) {
    for (const std::uint32_t sector : sectors) insert(sector);
  }

  // Adds the sectors from `first` up to `end` (excluded), joining the runs
  // they touch: at once after the last run, else in the time of moving the
  // runs after it.
  void InsertRun(std::uint64_t first, std::uint64_t end);
  void insert(std::uint32_t sector) { InsertRun(sector, std::uint64_t{sector} + 1); }
  void insert(const_iterator /*hint*/, std::uint32_t sector) { insert(sector); }
  // Moves every sector of `other` in (`other` is left empty).
  void merge(SectorSet& other);

  // The sectors from `first` up to `end` (excluded), numbered from
  // `first`: a volume's own of a disk's. Taken from a set that goes, it
  // reuses the set's runs in place.
  SectorSet Slice(std::uint64_t first, std::uint64_t end) const&;
  SectorSet Slice(std::uint64_t first, std::uint64_t end) &&;

  bool contains(std::uint32_t sector) const;
  // The first sector at or after `sector`.
  const_iterator lower_bound(std::uint32_t sector) const;
  // The first run that ends after `sector` (it may start after it too).
  Runs::const_iterator RunEndingAfter(std::uint32_t sector) const;

  bool empty() const { return runs_.empty(); }
  std::uint64_t size() const { return count_; }  // sectors, not runs
  const Runs& runs() const { return runs_; }

  const_iterator begin() const {
    return {runs_.begin(), runs_.end(), runs_.empty() ? 0 : runs_.begin()->first};
  }
  const_iterator end() const { return {runs_.end(), runs_.end(), 0}; }

  bool operator==(const SectorSet& other) const { return runs_ == other.runs_; }

 private:
  Runs runs_;
  std::uint64_t count_ = 0;
};

}  // namespace hfs
