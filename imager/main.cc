#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_io.h"
#include "common/outcome.h"
#include "drives/drive_binding.h"
#include "imager/command_line.h"
#include "imager/driver.h"
#include "imager/interpreter_choice.h"
#include "imager/texts.h"

int main(int argc, char** argv) {
  common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  common::Console console(stdin, stdout);
  trakkel::Settings settings;
  const trakkel::CommandLine command_line =
      trakkel::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), settings);
  common::Outcome outcome;
  switch (command_line.action) {
    case trakkel::Action::kUsage:
      outcome = common::Outcome::Refused(trakkel::UsageText());
      break;
    case trakkel::Action::kInfo:
      trakkel::SI(console);
      break;
    case trakkel::Action::kRefused:
      outcome = common::Outcome::Refused(command_line.message);
      break;
    case trakkel::Action::kRun: {
      const std::string medium = trakkel::DrivePath(settings.drive);
      auto backend = trakkel::MakeDriveBackend(
          medium, settings.mode == 'R' ? trakkel::Access::kReadOnly : trakkel::Access::kReadWrite);
      settings.access.drives[settings.drive] = backend.get();
      const auto interpreter = trakkel::MakeCommandInterpreter(settings.copydrive, console);
      outcome = trakkel::Drive(settings, medium, console, *interpreter);
    }
  }
  // The one place a failure is told.
  console.Write(outcome.message);
  console.Flush();
  return outcome.status;
}
