#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_io.h"
#include "drives/drive_binding.h"
#include "rescue/command_line.h"
#include "rescue/rescue_run.h"
#include "rescue/signals.h"
#include "rescue/texts.h"

namespace {

class SystemEnvironment : public rescue::RunEnvironment {
 public:
  double Seconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::string LocalTime() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
  }
  bool StopRequested() override { return rescue::StopRequested(); }
};

}  // namespace

int main(int argc, char** argv) {
  common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  rescue::CatchStopSignals();
  common::Console console(stdin, stdout, stderr);
  const std::vector<std::string> args(argv + 1, argv + argc);
  rescue::Settings settings;
  const rescue::CommandLine command_line = rescue::ParseCommandLine(args, settings);
  int status = 0;
  switch (command_line.action) {
    case rescue::Action::kHelp:
      console.Write(rescue::HelpText());
      break;
    case rescue::Action::kVersion:
      console.Write(rescue::VersionText());
      break;
    case rescue::Action::kRefused:
      console.Error("trakkel-rescue: " + command_line.message + "\n" + rescue::UsageHint());
      return 2;
    case rescue::Action::kRun: {
      settings.drive_path = settings.drive_letter >= 0 ? trakkel::DrivePath(settings.drive_letter)
                                                       : settings.drive_argument;
      settings.terminal = ::isatty(STDOUT_FILENO) == 1;
      settings.command_line = rescue::CommandText(args);
      const auto drive = trakkel::MakeDriveBackend(settings.drive_path, trakkel::Access::kReadOnly);
      SystemEnvironment environment;
      return rescue::Rescue(settings, *drive, console, environment);
    }
  }
  if (console.OutputFailed()) {
    console.Error("trakkel-rescue: write error on standard output\n");
    status = 1;
  }
  return status;
}
