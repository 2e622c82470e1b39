/*
 * Sets up streams and signals, parses the command line and runs the one action it asks for. Each
 * branch leaves its result in `outcome`, which is written and turned into the exit status at the
 * end.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_io.h"
#include "common/interruption.h"
#include "common/outcome.h"
#include "drives/drive_binding.h"
#include "drives/driver_settings.h"
#include "imager/command_line.h"
#include "imager/driver.h"
#include "imager/interpreter_choice.h"
#include "imager/texts.h"

int main(int argc, char** argv) {
  // Comes before anything opens a file: an open takes the lowest free descriptor, so with stdout
  // closed an image could end up as descriptor 1.
  const common::ReservedStreams reserved = common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  common::HandleSignals();
  // A run ended by a signal runs no destructor: the floppy driver's
  // settings changed for it are put back by the handler.
  common::SetInterruptRestore(drives::PutBackDriverSettings);
  common::Console console(stdin, stdout);
  if (reserved.output_closed) console.OutputWasClosed();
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
      settings.drivepaths = {drives::DrivePath(0), drives::DrivePath(1)};
      auto backend = drives::MakeDriveBackend(
          settings.drivepaths[settings.drive],
          settings.mode == 'R' ? drives::Access::kReadOnly : drives::Access::kReadWrite);
      // Only a borrowed pointer: `backend` owns the object and ends with this case. It has to be
      // set before Drive, which reads the parameter vector through it, and must not be used after
      // the switch.
      settings.access.drives[settings.drive] = backend.get();
      const auto interpreter = trakkel::MakeCommandInterpreter(settings.copydrive, console);
      outcome = trakkel::Drive(settings, console, *interpreter);
    }
  }
  // The one place a failure is told.
  console.Write(outcome.message);
  return console.ExitStatus(outcome.status);
}
