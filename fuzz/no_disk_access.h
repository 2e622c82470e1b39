#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"

// For targets whose code must never touch the disk: each input is taken in
// an empty directory, and afterwards neither a file may have appeared there
// nor a descriptor been left open.
namespace fuzz {

class NoDiskAccess {
 public:
  // Makes the empty directory, once. Between inputs the process is back
  // where it started, so the fuzzer's own relative paths keep working.
  static void Prepare() {
    char pattern[] = "/tmp/trakkel-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) Broken("can't make the empty directory");
    EmptyDirectory() = ::open(pattern, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (EmptyDirectory() < 0) Broken("can't open the empty directory");
  }

  NoDiskAccess() : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (back_ < 0 || ::fchdir(EmptyDirectory()) != 0) Broken("can't enter the empty directory");
    free_fd_ = LowestFreeFd();
  }
  ~NoDiskAccess() {
    Check(LowestFreeFd() == free_fd_, "a descriptor was left open");
    Check(DirectoryIsEmpty(), "a file appeared in the working directory");
    if (::fchdir(back_) != 0) Broken("can't go back to the working directory");
    ::close(back_);
  }

 private:
  static int LowestFreeFd() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) Broken("can't open /dev/null");
    ::close(fd);
    return fd;
  }

  static bool DirectoryIsEmpty() {
    DIR* dir = ::opendir(".");
    if (!dir) Broken("can't list the working directory");
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") empty = false;
    }
    ::closedir(dir);
    return empty;
  }

  static int& EmptyDirectory() {
    static int fd = -1;
    return fd;
  }

  int back_;
  int free_fd_ = -1;
};

}  // namespace fuzz
