/*
 * Carries one command from program start to exit status. main readies the standard streams and
 * stop signals, parses the arguments into settings and branches on the resulting action. The kRun
 * branch makes a read-only drive backend and a SystemEnvironment, through which the rescue gets
 * its clock, stop request, device check, file extraction and pauses. Past the signal setup, each
 * action ends at the same place, where the outcome's message is told and its status returned.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exit_status.h"
#include "common/file_io.h"
#include "common/outcome.h"
#include "drives/drive_binding.h"
#include "files/rescue_extraction.h"
#include "rescue/batch/batch.h"
#include "rescue/command_line.h"
#include "rescue/report/progress_picture.h"
#include "rescue/report/volume_report.h"
#include "rescue/rescue_run.h"
#include "rescue/signals.h"
#include "rescue/texts.h"

namespace {

class SystemEnvironment : public rescue::RunEnvironment {
 public:
  double Seconds() override {
    // The steady clock, so that setting the system's date can't make elapsed time jump or run
    // backward; only the difference of two values means anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::string LocalTime() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    // When the time can't be converted, text keeps its first value and an empty string is
    // returned.
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
  }
  bool StopRequested() override { return rescue::StopRequested(); }
  int DriveOpenError(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return errno;
    // Opening a directory for reading succeeds, so open alone wouldn't turn one down.
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // Without blocking: an empty floppy drive still opens, and tells that
    // it has no disk at its first request.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  }
  rescue::FilesExtracted ExtractFiles(const rescue::FilesRequest& request) override {
    return files::ExtractForRescue(request);
  }
  void Sleep(double seconds) override {
    const auto nanoseconds = static_cast<long>(seconds * 1e9);
    // tv_nsec must stay below one second: 1.5 becomes 1,500,000,000 nanoseconds, split into 1
    // second and 500,000,000. A caught signal ends the pause early, as nanosleep isn't taken up
    // again.
    const timespec pause{nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    ::nanosleep(&pause, nullptr);
  }
};

}  // namespace

// Standard output is a terminal at least as wide as the picture: the
// picture is redrawn in place there. On a narrower one the redraw breaks
// (its rows wrap), so it gets the plain line per cylinder of a log.
namespace {
bool RedrawsInPlace() {
  if (::isatty(STDOUT_FILENO) == 0) return false;
  winsize size{};
  // A terminal that doesn't tell its width, or tells 0, is taken as wide enough.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return true;
  return size.ws_col >= rescue::kPictureColumns;
}
}  // namespace

int main(int argc, char** argv) {
  const common::ReservedStreams reserved = common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  const std::optional<common::Error> signals = rescue::CatchStopSignals();
  common::Console console(stdin, stdout, stderr);
  // The streams are reserved before the console exists, so what was found then is handed over
  // here.
  if (reserved.output_closed) console.OutputWasClosed();
  // Without the handlers nothing goes on, not even the help: this returns before the arguments are
  // looked at.
  if (signals) {
    console.Error(rescue::Message(rescue::CantCatchStopSignals(signals->message)));
    return common::kExitFailed;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  rescue::Settings settings;
  const rescue::CommandLine command_line = rescue::ParseCommandLine(args, settings);
  common::Outcome outcome;
  switch (command_line.action) {
    case rescue::Action::kHelp:
      console.Write(rescue::HelpText());
      break;
    case rescue::Action::kVersion:
      console.Write(rescue::VersionText());
      break;
    case rescue::Action::kRefused:
      outcome =
          common::Outcome::Refused(rescue::Message(command_line.message) + rescue::UsageHint());
      break;
    case rescue::Action::kList:
      outcome = rescue::ListImage(settings, console);
      break;
    case rescue::Action::kRun: {
      // A drive letter, counted from 0, goes before the drive argument; a negative one leaves the
      // argument as the path.
      settings.drive_path = settings.drive_letter >= 0 ? drives::DrivePath(settings.drive_letter)
                                                       : settings.drive_argument;
      settings.terminal = ::isatty(STDOUT_FILENO) == 1;
      // The two differ on a narrow terminal: terminal is true there, redraw false.
      settings.redraw = RedrawsInPlace();
      settings.command_line = rescue::CommandText(args);
      const auto drive = drives::MakeDriveBackend(settings.drive_path, drives::Access::kReadOnly);
      SystemEnvironment environment;
      outcome = settings.batch ? rescue::RescueBatch(settings, *drive, console, environment)
                               : rescue::Rescue(settings, *drive, console, environment);
    }
  }
  // The one place a failure is told; a standard output that took nothing
  // is one too.
  if (console.OutputFailed()) {
    // Added to the message, so that an earlier failure is still told; that failure also keeps its
    // own status.
    outcome.message += rescue::Message(rescue::kStandardOutputFailed);
    if (outcome.ok()) outcome.status = common::kExitFailed;
  }
  console.Error(outcome.message);
  return outcome.status;
}
