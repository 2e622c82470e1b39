#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exit_status.h"
#include "common/file_io.h"
#include "imager/command_line.h"
#include "imager/driver.h"
#include "drives/drive_binding.h"
#include "imager/interpreter_choice.h"
#include "imager/texts.h"

int main(int argc, char** argv) {
  common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  common::Console console(stdin, stdout);
  trakkel::Settings settings;
  const trakkel::CommandLine command_line =
      trakkel::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), settings);
  int status = common::kExitDone;
  switch (command_line.action) {
    case trakkel::Action::kUsage:
      console.Write(trakkel::UsageText());
      status = common::kExitUsage;
      break;
    case trakkel::Action::kInfo:
      trakkel::SI(console);
      break;
    case trakkel::Action::kRefused:
      console.Write(command_line.message);
      status = common::kExitUsage;
      break;
    case trakkel::Action::kRun: {
      const std::string medium = trakkel::DrivePath(settings.drive);
      auto backend = trakkel::MakeDriveBackend(
          medium, settings.mode == 'R' ? trakkel::Access::kReadOnly : trakkel::Access::kReadWrite);
      trakkel::TrackAccess access;
      access.drives[settings.drive] = backend.get();
      const auto interpreter = trakkel::MakeCommandInterpreter(settings.copydrive, console);
      status = trakkel::Drive(settings, access, medium, console, *interpreter);
    }
  }
  console.Flush();
  return status;
}
