#include "imager/mtools_interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/file_io.h"
#include "imager/child_process.h"

namespace trakkel {
namespace {

constexpr std::size_t kBlock = 65536;

// The name a DOS copy gives the file on the diskette: its last component.
std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of ours as mtools must get it: a relative name could start with
// "-" (an option) or look like a drive ("a:NAME"), so it goes with "./".
std::string AsLocalPath(const std::string& file) {
  return file.empty() || file.front() == '/' ? file : "./" + file;
}

// An mtools path whose last component is taken as it is: mtools matches
// the names it reads or deletes as patterns, and "[" and "]" are legal in
// FAT long names.
std::string Escaped(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string escaped = path.substr(0, slash == std::string::npos ? 0 : slash + 1);
  for (std::size_t i = escaped.size(); i < path.size(); ++i) {
    if (std::string_view("*?[]\\").find(path[i]) != std::string_view::npos) escaped += '\\';
    escaped += path[i];
  }
  return escaped;
}

// FAT compares names without regard to the case of ASCII letters.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool Lists(const std::vector<std::string>& entries, const std::string& entry) {
  for (const std::string& listed : entries) {
    if (SameName(listed, entry)) return true;
  }
  return false;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Reads what is in `fd` until its end.
void Drain(int fd, std::string* into) {
  char block[kBlock];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    if (into) into->append(block, static_cast<std::size_t>(got));
  }
}

class Pipe {
 public:
  bool Open() { return pipe2(fds_, O_CLOEXEC) == 0; }
  ~Pipe() {
    CloseWriteEnd();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  // The parent's copy goes once the child has its own, so the reader sees
  // the end of the output when the child ends.
  void CloseWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace

MtoolsInterpreter::MtoolsInterpreter(char drive_letter, std::string image, common::Console& console)
    : drive_letter_(drive_letter), image_(std::move(image)), console_(console) {
  const char letter = static_cast<char>(drive_letter_ == 'B' ? 'b' : 'a');
  root_ = image_.empty() ? std::string(1, letter) + ":/" : "::/";
}

bool MtoolsInterpreter::Run(const DosCommand& command) {
  // Both commands write the diskette.
  if (WriteProtected()) {
    console_.Printf("\nWrite protect error writing drive %c\n", drive_letter_);
    return false;
  }
  return command.kind == DosCommand::Kind::kErase ? Erase() : Copy(command);
}

std::string MtoolsInterpreter::NameProblem(const std::string& file) const {
  const std::string name = LastComponent(file);
  for (const char c : name) {
    // Other bytes are stored through the locale's character set, so the
    // name on the diskette is not the name written (nor the same elsewhere).
    if (c < 0x20 || c > 0x7e) {
      return "can't keep its name on a FAT diskette (a character that is not printable ASCII)";
    }
  }
  if (name.find_first_of("\"*:<>?\\|") != std::string::npos) {
    return "can't keep its name on a FAT diskette (one of \"*:<>?\\|)";
  }
  return "";
}

bool MtoolsInterpreter::WriteProtected() const {
  // The write-protect tab of a virtual diskette, as the drive back ends
  // read it; a device answers for itself.
  struct stat info;
  return !image_.empty() && stat(image_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & 0222) == 0;
}

MtoolsInterpreter::Outcome MtoolsInterpreter::ListRoot(std::vector<std::string>& entries) {
  std::string listing;
  const Outcome outcome = RunToolCollecting(Tool("mdir", {"-b", root_}), listing);
  entries = LinesOf(listing);
  return outcome;
}

bool MtoolsInterpreter::Erase() {
  std::vector<std::string> entries;
  Outcome outcome = ListRoot(entries);
  if (outcome == Outcome::kOk) {
    std::vector<std::string> files;
    for (const std::string& entry : entries) {
      if (entry.back() != '/') files.push_back(Escaped(entry));
    }
    // mdel fails on a diskette without files; DOS finds nothing to erase.
    if (!files.empty()) outcome = RunTool(Tool("mdel", files));
  }
  if (outcome == Outcome::kFailed) {
    console_.Printf("\nCan't erase the disk in drive %c:\n", drive_letter_);
  }
  return outcome == Outcome::kOk;
}

bool MtoolsInterpreter::Copy(const DosCommand& command) {
  const char* file = command.file.c_str();
  const std::string on_disk = root_ + LastComponent(command.file);
  std::vector<std::string> entries;
  Outcome outcome = ListRoot(entries);
  if (outcome == Outcome::kOk && Lists(entries, on_disk + "/")) {
    // mcopy would put the file into that directory.
    console_.Printf("\nCan't copy %s to %c:, a directory of that name is in the way\n", file,
                    drive_letter_);
    return false;
  }
  // The target is a name, not a pattern: mcopy takes it as it is.
  if (outcome == Outcome::kOk) {
    outcome = RunTool(Tool("mcopy", {"-o", AsLocalPath(command.file), on_disk}));
  }
  if (outcome == Outcome::kOk) outcome = ListRoot(entries);
  if (outcome == Outcome::kFailed) console_.Printf("\nCan't copy %s to %c:\n", file, drive_letter_);
  if (outcome != Outcome::kOk) return false;
  if (!Lists(entries, on_disk)) {
    console_.Printf("\nCopied %s, but drive %c: does not list it under that name\n", file,
                    drive_letter_);
    return false;
  }
  return !command.verify || Verify(command.file, Escaped(on_disk));
}

bool MtoolsInterpreter::Verify(const std::string& file, const std::string& on_disk) {
  common::InputFile source;
  if (!source.Open(file)) {
    console_.Write("\n" + source.ErrorText() + "\n");
    return false;
  }
  Pipe pipe;
  if (!pipe.Open()) {
    console_.Printf("\nCan't read %s back from %c:\n", file.c_str(), drive_letter_);
    return false;
  }
  pid_t pid = 0;
  if (Start(Tool("mcopy", {on_disk, "-"}), pipe.write_end(), pid) != Outcome::kOk) return false;
  pipe.CloseWriteEnd();
  bool same = true;
  char copy[kBlock];
  char original[kBlock];
  for (;;) {
    const ssize_t got = read(pipe.read_end(), copy, sizeof copy);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::size_t size = static_cast<std::size_t>(got);
    if (source.Read(original, size) != size || std::memcmp(copy, original, size) != 0) {
      same = false;
      break;
    }
  }
  // The rest of a copy that differs is read and dropped, so the tool ends.
  Drain(pipe.read_end(), nullptr);
  const bool read_back = WaitChild(pid);
  if (same && source.Read(original, 1) != 0) same = false;  // the copy is short
  if (!read_back) {
    console_.Printf("\nCan't read %s back from %c:\n", file.c_str(), drive_letter_);
    return false;
  }
  if (!same || source.Failed()) {
    console_.Printf("\nVerify failed: %s differs on %c:\n", file.c_str(), drive_letter_);
    return false;
  }
  return true;
}

std::vector<std::string> MtoolsInterpreter::Tool(const std::string& tool,
                                                 std::vector<std::string> rest) const {
  std::vector<std::string> argv = {tool};
  if (!image_.empty()) argv.insert(argv.end(), {"-i", image_});
  argv.insert(argv.end(), std::make_move_iterator(rest.begin()),
              std::make_move_iterator(rest.end()));
  return argv;
}

MtoolsInterpreter::Outcome MtoolsInterpreter::RunTool(const std::vector<std::string>& argv,
                                                      int stdout_fd) {
  pid_t pid = 0;
  if (const Outcome started = Start(argv, stdout_fd, pid); started != Outcome::kOk) return started;
  return WaitChild(pid) ? Outcome::kOk : Outcome::kFailed;
}

MtoolsInterpreter::Outcome MtoolsInterpreter::RunToolCollecting(
    const std::vector<std::string>& argv, std::string& output) {
  Pipe pipe;
  if (!pipe.Open()) return Outcome::kFailed;
  pid_t pid = 0;
  if (const Outcome started = Start(argv, pipe.write_end(), pid); started != Outcome::kOk) {
    return started;
  }
  pipe.CloseWriteEnd();
  Drain(pipe.read_end(), &output);
  return WaitChild(pid) ? Outcome::kOk : Outcome::kFailed;
}

MtoolsInterpreter::Outcome MtoolsInterpreter::Start(const std::vector<std::string>& argv,
                                                    int stdout_fd, pid_t& pid) {
  // Our own texts reach the console before anything a tool prints.
  console_.Flush();
  const int error = StartChild(argv, ChildIo{true, stdout_fd}, pid);
  if (error == 0) return Outcome::kOk;
  if (error == ENOENT) {
    console_.Printf("\nmtools is not installed (can't run %s)\n", argv[0].c_str());
  } else {
    console_.Printf("\nCan't run %s: %s\n", argv[0].c_str(), std::strerror(error));
  }
  return Outcome::kReported;
}

}  // namespace trakkel
