#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

// A minimal Linux system under QEMU for testing trakkel against the real
// floppy driver on an emulated floppy controller, and against a USB drive.
// The host's own kernel package provides the kernel and its modules,
// busybox-static the shell and tools; trakkel, trakkel-rescue and
// guest_tool are the statically linked builds.
namespace qemu_guest {

// Where the parts of the guest system are on this host; `missing` names
// what is not there (the tests are then skipped).
struct Host {
  std::string qemu;
  std::string kernel;       // /boot/vmlinuz-VERSION
  std::string modules_dir;  // /lib/modules/VERSION
  std::string busybox;
  std::string missing;
};
Host FindHost();

// A disk image in a drive; `image` empty: a drive with no disk.
struct Drive {
  std::string image;
  bool readonly = false;
  // For a USB drive: the path of a blkdebug rules file, whose rules fail
  // chosen sectors; the guest sees those errors as the drive's own. The
  // path must hold no ':'.
  std::string blkdebug = "";
};

struct Setup {
  std::vector<Drive> floppies;  // drive A: then B: of the floppy controller
  std::vector<Drive> usb;       // USB mass-storage devices on an xHCI bus
  std::map<std::string, std::string> files;  // name in /work -> contents
  std::string script;  // sh commands; guest_init.sh's functions are there
  // The emulator's monitor on the guest's third serial port, for a case
  // that changes disks itself (guest_init.sh's `monitor`).
  bool monitor = false;
  // QEMU's trace of the floppy controller's ports (fdc_ioport_*), handed
  // back in Result::fdc_trace; guest_init.sh's `mark` puts a marker in it.
  bool trace_fdc = false;
};

struct Result {
  int exit_code = -1;  // the emulator's: 1 when the guest's /init ended well
  std::map<std::string, std::string> results;  // what the script emitted
  std::string console;                         // the kernel's console
  std::string fdc_trace;  // with Setup::trace_fdc: one line per port access
  std::string Describe() const;  // for failure messages
};

// The controller commands in `trace` (Result::fdc_trace), one list for each
// stretch between two markers (`mark` in the guest), the first before the
// first marker. A command is named by its opcode, e.g. "read", "seek",
// "specify".
std::vector<std::vector<std::string>> FdcCommands(const std::string& trace);

// Boots the guest with the case, in `work_dir`, and collects its results.
Result Run(const Host& host, const Setup& setup, const std::string& work_dir);

}  // namespace qemu_guest
