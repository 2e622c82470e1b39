#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "common/file_identity.h"
#include "common/file_io.h"
#include "common/stale_members.h"
#include "splitter/kernel_copy.h"

// The run settings of one zelbrin run: filled by the command line, then read
// by the split or the join, which also keep their files and counts here.
namespace splitter {

inline constexpr std::int32_t kDefaultBufferSize = 50000;
inline constexpr std::int32_t kDefaultDiskSize = 727000;

// A page-aligned block (AllocateBuffer), given back with its alignment.
inline constexpr std::size_t kBlockAlignment = 4096;
struct FreeBlock {
  void operator()(char* block) const {
    ::operator delete (block, std::align_val_t{kBlockAlignment}, std::nothrow);
  }
};
using Block = std::unique_ptr<char, FreeBlock>;

struct Settings {
  std::int32_t buffersize = kDefaultBufferSize;  // bytes per block read and write
  std::int32_t disksize = kDefaultDiskSize;      // bytes in each full part of a split
  bool prompt = true;                            // ask for each disk
  bool estimate = false;                         // split mode only prints the estimate

  std::string inputname_org;   // the source argument as given: the file a split reads
  std::string outputname_org;  // the destination argument as given: the file a join writes
  std::string inputname;       // the source without its extension: a join's base name
  std::string outputname;      // the destination without its extension: a split's base name
  std::string varipath;        // the member name last built by Makefilename

  Block buffer;     // the one data buffer of the run, buffersize bytes
  std::string key;  // the last answer to a retry question
  common::InputFile input;
  common::OutputFile output;
  // How the copies try to move a part's bytes inside the kernel before the
  // buffer takes over; the tests put a fake here to force the buffer.
  KernelCopy kernel_copy = DefaultKernelCopy();
  common::KeptFiles kept;      // what the job must never write: its inputs, the standard
                               // streams, and the members it has written
  common::StaleMembers stale;  // members of the set left from an earlier split

  // Sizes and counts of the current split or join. 64 bits wide, so files
  // beyond 2 GiB split and join like small ones.
  std::int64_t filesize = 0;
  std::int64_t numberofdisks = 0;
  std::int64_t numberofdisksleft = 0;
  std::int64_t numberofbuffers = 0;
  std::int64_t numberofbuffersleft = 0;
};

// Builds the name of member `b` of the set with base name `a` into
// settings.varipath (index -1 is the info file) and returns it.
const std::string& Makefilename(Settings& settings, std::string_view a, int b);

// Allocates settings.buffer with settings.buffersize bytes; false when the
// size is not positive or the memory can't be had.
bool AllocateBuffer(Settings& settings);

}  // namespace splitter
