/*
 * Turns the arguments into settings and an action, carries the action out and ends with one
 * outcome. Help and version only write text; a refusal or a run fills the outcome, whose message
 * goes to the error stream and whose status is returned.
 */
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exit_status.h"
#include "common/file_io.h"
#include "common/interruption.h"
#include "common/outcome.h"
#include "files/command_line.h"
#include "files/run.h"
#include "files/texts.h"

int main(int argc, char** argv) {
  common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  common::HandleSignals();
  common::SetInterruptText(files::Interrupted());
  common::Console console(stdin, stdout, stderr);
  const std::vector<std::string> args(argv + 1, argv + argc);
  files::Settings settings;
  const files::CommandLine command_line = files::ParseCommandLine(args, settings);
  common::Outcome outcome;
  switch (command_line.action) {
    case files::Action::kHelp:
      console.Write(files::HelpText());
      break;
    case files::Action::kVersion:
      console.Write(files::VersionText());
      break;
    case files::Action::kRefused:
      outcome = common::Outcome::Refused(files::Message(command_line.message) + files::UsageHint());
      break;
    case files::Action::kRun:
      // The program name is fixed rather than taken from argv[0]: arguments "x" and "a.img" give
      // "trakkel-files x a.img".
      for (const std::string& arg : args)
        settings.command_text += (settings.command_text.empty() ? "trakkel-files " : " ") + arg;
      outcome = files::Run(settings, console);
      break;
  }
  // Tested after every action, help included. An outcome that already failed keeps its own status.
  if (console.OutputFailed()) {
    outcome.message += files::Message("standard output could not be written");
    if (outcome.ok()) outcome.status = common::kExitFailed;
  }
  console.Error(outcome.message);
  return outcome.status;
}
