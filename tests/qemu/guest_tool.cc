// A small tool for the guest system of the emulated-controller tests:
//   guest_tool exit N          ends the emulator with status 2 * N + 1
//                               (through the isa-debug-exit port 0xf4)
//   guest_tool params DEVICE   prints the floppy driver's parameters for the
//                               drive as a program opening it finds them
//   guest_tool setprm DEVICE SIZE SECT HEAD TRACK GAP RATE SPEC1 FMTGAP
//                               sets the drive's parameters for this disk
//                               (FDSETPRM), as setfdprm would
//   guest_tool defprm DEVICE ...  the same for every disk (FDDEFPRM)
//   guest_tool mark            reads the floppy controller's status register
//                               B, which the Linux driver never reads: a
//                               marker in the emulator's trace of the ports
#include <fcntl.h>
#include <linux/fd.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Exit(const char* code) {
  if (ioperm(0xf4, 1, 1) != 0) {
    std::perror("ioperm");
    return 1;
  }
  outb(static_cast<unsigned char>(std::atoi(code)), 0xf4);
  return 1;  // not reached when the port is there
}

// Opening the drive the ordinary way lets the driver detect the format
// first, as it does for any program that reads the disk.
int Params(const char* device) {
  const int data = open(device, O_RDONLY);
  const int fd = data >= 0 ? data : open(device, O_RDONLY | O_NDELAY);
  if (fd < 0) {
    std::printf("open %s: %s\n", device, std::strerror(errno));
    return 1;
  }
  floppy_drive_struct state{};
  if (ioctl(fd, FDGETDRVSTAT, &state) != 0) {
    std::printf("FDGETDRVSTAT: %s\n", std::strerror(errno));
    return 1;
  }
  floppy_struct format{};
  if (ioctl(fd, FDGETPRM, &format) != 0) {
    std::printf("keep_data %d FDGETPRM: %s\n", state.keep_data, std::strerror(errno));
  } else {
    std::printf(
        "keep_data %d size %u sect %u head %u track %u stretch %u gap 0x%02x rate 0x%02x "
        "spec1 0x%02x fmt_gap 0x%02x\n",
        state.keep_data, format.size, format.sect, format.head, format.track, format.stretch,
        format.gap, format.rate, format.spec1, format.fmt_gap);
  }
  close(fd);
  return 0;
}

int SetPrm(unsigned long request, char** field) {
  const int fd = open(field[0], O_ACCMODE | O_NDELAY);
  if (fd < 0) {
    std::printf("open %s: %s\n", field[0], std::strerror(errno));
    return 1;
  }
  auto number = [&](int index) { return std::strtoul(field[index], nullptr, 0); };
  floppy_struct format{};
  format.size = number(1);
  format.sect = number(2);
  format.head = number(3);
  format.track = number(4);
  format.gap = static_cast<unsigned char>(number(5));
  format.rate = static_cast<unsigned char>(number(6));
  format.spec1 = static_cast<unsigned char>(number(7));
  format.fmt_gap = static_cast<unsigned char>(number(8));
  if (ioctl(fd, request, &format) != 0) {
    std::printf("setting the parameters: %s\n", std::strerror(errno));
    return 1;
  }
  close(fd);
  return 0;
}

}  // namespace

int Mark() {
  if (ioperm(0x3f1, 1, 1) != 0) {
    std::perror("ioperm");
    return 1;
  }
  inb(0x3f1);
  return 0;
}

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "exit" && argc == 3) return Exit(argv[2]);
  if (command == "params" && argc == 3) return Params(argv[2]);
  if (command == "mark" && argc == 2) return Mark();
  if (command == "setprm" && argc == 11) return SetPrm(FDSETPRM, argv + 2);
  if (command == "defprm" && argc == 11) return SetPrm(FDDEFPRM, argv + 2);
  std::fprintf(stderr, "usage: guest_tool exit N | mark | params DEVICE | setprm|defprm DEVICE ...\n");
  return 2;
}
