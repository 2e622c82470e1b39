/*
 * Builds a throwaway Linux guest, runs one test case in it under QEMU and gathers what it
 * reported. FindHost must come first: it locates the emulator, kernel and busybox, and Run uses
 * those paths without checking them again. Run packs programs, modules and the case's script into
 * an initramfs, starts the emulator under a time limit, then reads back the files its serial ports
 * wrote. Those files in the working directory are the only channel between guest and test.
 * FdcCommands works apart from this, turning the text of a controller trace into named commands.
 */
#include "tests/qemu/guest_system.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace qemu_guest {
namespace {

namespace fs = std::filesystem;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::WriteFile;

constexpr int kBootSeconds = 240;  // a guest that hangs is ended after this

// Answers an empty string when no directory in PATH has the program, which FindHost takes as
// missing.
std::string InPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The module file's name without directory and .ko[.xz|.zst|.gz].
std::string ModuleName(const std::string& path) {
  // Everything from ".ko" on is cut, so floppy.ko and floppy.ko.xz both give "floppy". A name
  // without ".ko" is kept whole, as find then returns npos.
  std::string name = fs::path(path).filename().string();
  return name.substr(0, name.find(".ko"));
}

std::string FloppyModule(const std::string& modules_dir) {
  for (const char* suffix : {"", ".xz", ".zst", ".gz"}) {
    const std::string path = modules_dir + "/kernel/drivers/block/floppy.ko" + suffix;
    if (FileExists(path)) return path;
  }
  return "";
}

// The kernel whose modules include the floppy driver, the newest first.
void FindKernel(Host& host) {
  std::vector<std::string> versions;
  std::error_code error;
  // With the error code given, a /boot that can't be opened yields no entries instead of an
  // exception, and the kernel is then reported as missing.
  for (const auto& entry : fs::directory_iterator("/boot", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vmlinuz-", 0) == 0) versions.push_back(name.substr(8));
  }
  std::sort(versions.rbegin(), versions.rend());
  for (const std::string& version : versions) {
    const std::string modules = "/lib/modules/" + version;
    // A version without floppy.ko as a module file is passed over. If none qualifies, both host
    // fields stay empty.
    if (FloppyModule(modules).empty()) continue;
    host.kernel = "/boot/vmlinuz-" + version;
    host.modules_dir = modules;
    return;
  }
}

// A 64-bit little-endian ELF program without an interpreter (PT_INTERP)
// needs no C library from the guest.
bool IsStatic(const std::string& program) {
  const std::string elf = ReadFile(program);
  // Reads a little-endian number from its highest byte down: the bytes 40 00 give 0x0040, that is
  // 64. It checks no bounds, so the size test below must come before the first call.
  const auto number = [&](std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(elf[at + i]);
    return value;
  };
  // 64 bytes is the size of a 64-bit ELF header, and a 2 in byte 4 marks the 64-bit class. The
  // literal is split because "\x7fELF" would take the E as a further hex digit.
  if (elf.size() < 64 || elf.compare(0, 4, "\x7f" "ELF") != 0 || elf[4] != 2) return false;
  // The header's fields for the program header table: its file offset, the size of an entry and
  // the number of entries.
  const std::uint64_t table = number(32, 8), entry_size = number(54, 2), entries = number(56, 2);
  if (table + entries * entry_size > elf.size()) return false;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (number(table + i * entry_size, 4) == 3) return false;  // PT_INTERP
  }
  return true;
}

// modules.dep: module name -> its file and the files it needs.
struct ModuleInfo {
  std::string file;
  std::vector<std::string> needs;
};

std::map<std::string, ModuleInfo> ReadModulesDep(const std::string& modules_dir) {
  std::map<std::string, ModuleInfo> modules;
  std::ifstream dep(modules_dir + "/modules.dep");
  for (std::string line; std::getline(dep, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    ModuleInfo info{line.substr(0, colon), {}};
    std::stringstream needs(line.substr(colon + 1));
    for (std::string need; needs >> need;) info.needs.push_back(ModuleName(need));
    modules[ModuleName(info.file)] = info;
  }
  return modules;
}

// The module files to load for `wanted`, each after what it needs. Modules
// built into the kernel are not in modules.dep and need no loading.
std::vector<std::string> LoadOrder(const std::string& modules_dir,
                                   const std::vector<std::string>& wanted) {
  const std::map<std::string, ModuleInfo> modules = ReadModulesDep(modules_dir);
  std::vector<std::string> order;
  std::set<std::string> seen;
  std::function<void(const std::string&)> add = [&](const std::string& name) {
    // Marking the name before following its needs loads a shared dependency once and also ends the
    // recursion if modules name each other.
    if (!seen.insert(name).second) return;
    const auto found = modules.find(name);
    if (found == modules.end()) return;
    // Needs go first: if x needs y, add("x") appends y's file and then x's. The kernel refuses a
    // module whose symbols are not there yet.
    for (const std::string& need : found->second.needs) add(need);
    order.push_back(modules_dir + "/" + found->second.file);
  };
  for (const std::string& name : wanted) add(name);
  return order;
}

// Compressed modules are unpacked on the host, so the guest gets plain .ko contents whatever the
// kernel package uses.
std::string ModuleBytes(const std::string& path) {
  const auto unpack = [&](const char* tool) {
    return RunProgram(InPath(tool), {"-dc", path}).out;
  };
  if (path.ends_with(".xz")) return unpack("xz");
  if (path.ends_with(".zst")) return unpack("zstd");
  if (path.ends_with(".gz")) return unpack("gzip");
  return ReadFile(path);
}

// The initramfs in the kernel's "newc" cpio format, which it unpacks into
// its root file system.
class Cpio {
 public:
  void Directory(const std::string& name) { Entry(name, 040755, ""); }
  void File(const std::string& name, const std::string& bytes, unsigned mode = 0644) {
    Entry(name, 0100000 | mode, bytes);
  }
  // Call this once, after the last entry: the kernel stops reading the archive at the trailer's
  // name.
  std::string Finish() {
    Entry("TRAILER!!!", 0, "");
    return archive_;
  }

 private:
  void Entry(const std::string& name, unsigned mode, const std::string& bytes) {
    // Six characters of magic and thirteen fields of eight hex digits make 110, plus snprintf's
    // terminating zero, which is not copied into the archive.
    char header[111];
    std::snprintf(header, sizeof header,
                  "070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X", ++inode_,
                  mode, 0u, 0u, 1u, 0u, static_cast<unsigned>(bytes.size()), 0u, 0u, 0u, 0u,
                  static_cast<unsigned>(name.size() + 1), 0u);
    archive_.append(header, 110);
    archive_ += name;
    archive_ += '\0';
    // Contents must start at a multiple of four. For "init" the header and the name with its zero
    // take 110 + 5 = 115 bytes, so one zero is added. The second Pad does the same for the next
    // header, which lets Pad go by the size of the whole archive.
    Pad();
    archive_ += bytes;
    Pad();
  }
  void Pad() { archive_.append((4 - archive_.size() % 4) % 4, '\0'); }

  std::string archive_;
  unsigned inode_ = 0;
};

// Naming the raw format keeps QEMU from guessing one from the image's first bytes, which a test
// may fill with anything.
std::string DriveOption(const Drive& drive) {
  // Errors blkdebug makes must reach the guest, not stop the emulator.
  const std::string file = drive.blkdebug.empty()
                               ? drive.image
                               : "blkdebug:" + drive.blkdebug + ":" + drive.image +
                                     ",rerror=report,werror=report";
  return "format=raw,file=" + file + (drive.readonly ? ",readonly=on" : "");
}

std::vector<std::string> QemuArguments(const Host& host, const Setup& setup,
                                       const std::string& dir) {
  // This is the command line of `timeout`, hence the seconds before the emulator's path. Serial
  // ports are numbered in the order of their -serial options: console first, results second, so
  // the monitor's must stay after both. A kernel panic reboots at once (panic=-1), which
  // -no-reboot turns into an exit. A guest that writes v to port 0xf4 ends QEMU with status 2v +
  // 1, so writing 0 gives 1.
  std::vector<std::string> args = {
      std::to_string(kBootSeconds), host.qemu, "-accel", "tcg", "-m", "256", "-nodefaults",
      "-nographic", "-no-reboot", "-monitor", "none", "-kernel", host.kernel, "-initrd",
      dir + "/initrd.cpio", "-append", "console=ttyS0 panic=-1 quiet", "-serial",
      "file:" + dir + "/console.txt", "-serial", "file:" + dir + "/results.bin", "-device",
      "isa-debug-exit,iobase=0xf4,iosize=0x04"};
  for (std::size_t unit = 0; unit < setup.floppies.size(); ++unit) {
    const Drive& drive = setup.floppies[unit];
    std::string option = "if=floppy,index=" + std::to_string(unit);
    if (!drive.image.empty()) option += "," + DriveOption(drive);
    args.insert(args.end(), {"-drive", option});
  }
  // A drive with no disk is a 1.44 MB drive, as one with a disk in it.
  args.insert(args.end(), {"-global", "isa-fdc.fallback=144"});
  if (setup.monitor) {
    // The third serial port connects to the monitor's socket in the same
    // emulator: what the guest writes there are monitor commands.
    const std::string socket = dir + "/monitor.sock";
    // With wait=off QEMU doesn't pause for a client here; the client is its own serial port, which
    // is set up only later.
    args.insert(args.end(), {"-chardev", "socket,id=monitor,server=on,wait=off,path=" + socket,
                             "-mon", "chardev=monitor,mode=readline", "-serial",
                             "unix:" + socket});
  }
  if (setup.trace_fdc) {
    args.insert(args.end(), {"-trace", "fdc_ioport_*", "-D", dir + "/fdc_trace.txt"});
  }
  if (!setup.usb.empty()) args.insert(args.end(), {"-device", "qemu-xhci,id=xhci"});
  for (std::size_t unit = 0; unit < setup.usb.size(); ++unit) {
    const std::string id = "usb" + std::to_string(unit);
    // if=none creates the image's backend without a device; usb-storage then picks it up by its
    // id, such as "usb0", on the controller added above.
    args.insert(args.end(), {"-drive", "if=none,id=" + id + "," + DriveOption(setup.usb[unit]),
                             "-device", "usb-storage,bus=xhci.0,removable=on,drive=" + id});
  }
  return args;
}

// A record is "@@name length", a newline and that many bytes: "@@a.out 3\nhi\n" stores "hi\n"
// under "a.out". Skipping by length keeps an "@@" inside the contents from being read as a header.
// A later record of the same name replaces the earlier one, and a header cut off before its
// newline ends the parse.
std::map<std::string, std::string> ParseResults(const std::string& stream) {
  std::map<std::string, std::string> results;
  std::size_t at = 0;
  while ((at = stream.find("@@", at)) != std::string::npos) {
    const std::size_t line_end = stream.find('\n', at);
    if (line_end == std::string::npos) break;
    const std::string head = stream.substr(at + 2, line_end - at - 2);
    const std::size_t blank = head.rfind(' ');
    if (blank == std::string::npos) break;
    const std::size_t length = std::stoul(head.substr(blank + 1));
    results[head.substr(0, blank)] = stream.substr(line_end + 1, length);
    at = line_end + 1 + length;
  }
  return results;
}

}  // namespace

// Goes on after a missing part, so that one message names them all.
Host FindHost() {
  Host host;
  std::vector<std::string> missing;
  host.qemu = InPath("qemu-system-x86_64");
  if (host.qemu.empty()) missing.push_back("qemu-system-x86_64 (package qemu-system-x86)");
  FindKernel(host);
  if (host.kernel.empty()) {
    missing.push_back("a kernel in /boot with its floppy.ko (package linux-image-amd64)");
  } else if (::access(host.kernel.c_str(), R_OK) != 0) {
    missing.push_back("read permission on " + host.kernel);
  }
  for (const char* candidate : {"/bin/busybox", "/usr/bin/busybox"}) {
    // The initramfs holds no C library, so a dynamically linked busybox could not start there and
    // is passed over.
    if (FileExists(candidate) && IsStatic(candidate)) {
      host.busybox = candidate;
      break;
    }
  }
  if (host.busybox.empty()) missing.push_back("a static busybox (package busybox-static)");
  for (const char* program : {"trakkel_static", "trakkel_rescue_static", "guest_tool"}) {
    if (!FileExists(testing_support::ProgramPath(program))) {
      missing.push_back(std::string("the built ") + program);
    }
  }
  // Not for the guest: GuestTest::Sha256 runs it on the host to compute the expected sums.
  if (InPath("sha256sum").empty()) missing.push_back("sha256sum (package coreutils)");
  for (const std::string& name : missing) host.missing += (host.missing.empty() ? "" : ", ") + name;
  return host;
}

std::string Result::Describe() const {
  std::string text = "emulator exit " + std::to_string(exit_code) + "\nresults:";
  for (const auto& [name, value] : results) {
    text += "\n  " + name + ": " + (value.size() > 300 ? value.substr(0, 300) + "..." : value);
  }
  // Only the last 3000 bytes are shown, where a failed boot usually tells its reason. The
  // comparison keeps the unsigned subtraction from wrapping for a shorter console.
  const std::size_t tail = console.size() > 3000 ? console.size() - 3000 : 0;
  return text + "\nconsole (end):\n" + console.substr(tail);
}

Result Run(const Host& host, const Setup& setup, const std::string& work_dir) {
  Cpio root;
  // Directories must precede the files in them, as the kernel's unpacker creates no parents. Since
  // only these three are made, names in Setup::files should hold no subdirectory.
  for (const char* dir : {"bin", "modules", "work"}) root.Directory(dir);
  root.File("bin/busybox", ReadFile(host.busybox), 0755);
  // The kernel starts /init from an initramfs as its first process, so the file needs this name
  // and the execute bits.
  root.File("init", ReadFile(TRAKKEL_QEMU_DIR "/guest_init.sh"), 0755);
  root.File("case.sh", setup.script);
  root.File("trakkel", ReadFile(testing_support::ProgramPath("trakkel_static")), 0755);
  root.File("trakkel-rescue", ReadFile(testing_support::ProgramPath("trakkel_rescue_static")),
            0755);
  root.File("guest_tool", ReadFile(testing_support::ProgramPath("guest_tool")), 0755);
  std::vector<std::string> wanted = {"floppy"};
  // sd_mod has to be asked for by name: it makes the disk devices for usb-storage, which does not
  // list it as a need. Names are spelled as the module files are, with their hyphens or
  // underscores.
  if (!setup.usb.empty()) wanted.insert(wanted.end(), {"xhci-pci", "usb-storage", "sd_mod"});
  int index = 0;
  for (const std::string& module : LoadOrder(host.modules_dir, wanted)) {
    char prefix[16];
    // The number keeps LoadOrder's sequence in the file names. Two digits make them sort properly:
    // "02-" comes before "10-", while "2-" would not.
    std::snprintf(prefix, sizeof prefix, "%02d-", index++);
    root.File("modules/" + std::string(prefix) + ModuleName(module) + ".ko", ModuleBytes(module));
  }
  for (const auto& [name, bytes] : setup.files) root.File("work/" + name, bytes);
  WriteFile(work_dir + "/initrd.cpio", root.Finish());

  testing_support::RunOptions options;
  options.no_input = true;
  Result result;
  // `timeout` passes the emulator's own status on, or gives 124 when the time ran out.
  // GuestTest::Boot accepts only 1.
  result.exit_code =
      RunProgram(InPath("timeout"), QemuArguments(host, setup, work_dir), options).exit_code;
  // A file that was not written reads as empty: the trace exists only when asked for, and an
  // emulator that fails early may leave none.
  const auto output = [&](const std::string& name) {
    return FileExists(work_dir + "/" + name) ? ReadFile(work_dir + "/" + name) : "";
  };
  result.console = output("console.txt");
  result.results = ParseResults(output("results.bin"));
  result.fdc_trace = output("fdc_trace.txt");
  return result;
}

}  // namespace qemu_guest

namespace qemu_guest {
namespace {

// The bytes of a controller command, its opcode byte included, by the
// opcode's low five bits (the high three are flags: multi-track, MFM, skip).
std::size_t CommandLength(unsigned opcode) {
  // Example: 0xe6 & 0x1f is 0x06, a read with all three flags set, so nine bytes.
  switch (opcode & 0x1f) {
    case 0x02: case 0x05: case 0x06: case 0x09: case 0x0c: case 0x11: case 0x16: case 0x19:
    case 0x1d:
      return 9;  // the transfers: read, write, verify, scan
    case 0x0d:
      return 6;  // format
    case 0x13:
      return 4;  // configure
    case 0x03: case 0x0f:
      return 3;  // specify, seek
    case 0x04: case 0x07: case 0x0a: case 0x12:
      return 2;  // sense drive status, recalibrate, read id, perpendicular mode
    default:
      return 1;  // sense interrupt, version, dump registers, lock, part id
  }
}

// Needs a complete command, as FdcCommands passes it, since bytes up to index 4 are read
// unchecked. Transfers are named by cylinder, head and sector: e6 00 00 00 01 and so on gives
// "read 0/0/1".
std::string CommandName(const std::vector<unsigned>& bytes) {
  const auto number = [&](std::size_t i) { return std::to_string(bytes[i]); };
  switch (bytes[0] & 0x1f) {
    case 0x05:
      return "write " + number(2) + "/" + number(3) + "/" + number(4);
    case 0x06:
      return "read " + number(2) + "/" + number(3) + "/" + number(4);
    case 0x16:
      return "verify " + number(2) + "/" + number(3) + "/" + number(4);
    case 0x0f:
      return "seek " + number(2);
    case 0x07:
      return "recalibrate";
    case 0x08:
      return "sense interrupt";
    case 0x03:
      return "specify";
  }
  char text[16];
  // Prints the whole byte with its flags, so 0x4a gives "opcode 4a" although the switch looks at
  // the low five bits.
  std::snprintf(text, sizeof text, "opcode %02x", bytes[0]);
  return text;
}

}  // namespace

std::vector<std::vector<std::string>> FdcCommands(const std::string& trace) {
  // Lines as QEMU's trace gives them: "fdc_ioport_write write reg 0x05 val 0x06".
  std::vector<std::vector<std::string>> stretches(1);
  // Bytes gathered so far for the command in progress; each arrives on a trace line of its own.
  std::vector<unsigned> command;
  std::stringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    unsigned reg = 0, value = 0;
    char direction[8] = {};
    const std::size_t at = line.find(" reg ");
    if (at == std::string::npos) continue;
    // Scanning starts at the word before " reg ", so whatever the log puts ahead of it doesn't
    // matter. %7s leaves room for the terminating zero in direction.
    if (std::sscanf(line.c_str() + line.rfind(' ', at - 1) + 1, "%7s reg %x val %x", direction, &reg,
                    &value) != 3) {
      continue;
    }
    const std::string way = direction;
    // The marker opens a new list even if nothing follows, so n markers give n + 1 lists. A
    // half-gathered command is dropped.
    if (way == "read" && reg == 1) {  // status register B: guest_tool's marker
      stretches.emplace_back();
      command.clear();
    } else if (way == "write" && reg == 5) {  // the data register: command bytes
      command.push_back(value);
      // The first byte decides how many belong together: 0f 00 05 is complete at its third byte
      // and becomes "seek 5". This relies on sector data travelling by DMA and not through this
      // register, where they would be counted as commands.
      if (command.size() == CommandLength(command[0])) {
        stretches.back().push_back(CommandName(command));
        command.clear();
      }
    }
  }
  return stretches;
}

}  // namespace qemu_guest
