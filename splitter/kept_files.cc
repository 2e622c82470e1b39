/*
 * Opens the files a job writes, registers each one, and words the refusal when one may not be
 * written. CreateOutput compares a file with settings.kept and then adds it there, so later
 * outputs are checked against earlier ones. Refusal takes the clash from settings.output, the
 * object CreateOutput opened through.
 */
#include "splitter/kept_files.h"

#include "common/interruption.h"
#include "splitter/prompts.h"
#include "splitter/texts.h"

namespace splitter {

std::string KeptMessage(const std::string& output, const common::KeptFile& kept,
                        const char* is_input) {
  switch (kept.kind) {
    case common::Kept::kStandardInput:
      return WithName(kOutputfileIsStandardInput, output);
    case common::Kept::kStandardOutput:
      return WithName(kOutputfileIsStandardOutput, output);
    case common::Kept::kOutput:
      return OutputfileIsAnotherMember(output, kept.name);
    // Both kinds leave the switch and get the caller's own wording, is_input.
    case common::Kept::kInput:
    case common::Kept::kDrive:
      break;
  }
  return WithName(is_input, output);
}

common::OutputStatus CreateOutput(Settings& settings, const std::string& name, int member,
                                  bool empty) {
  const common::OutputStatus status = empty ? settings.output.Create(name, settings.kept)
                                            : settings.output.Open(name, settings.kept);
  // A failed open adds nothing to settings.kept, so a retry starts from an unchanged list.
  if (status == common::OutputStatus::kOpen) {
    // Parts are recorded by base name and number; -1 and kNotAMember both go in under their full
    // name.
    if (member >= 0) {
      settings.kept.AddMember(common::Kept::kOutput, settings.outputname, member,
                              settings.output.Identity());
    } else {
      settings.kept.Add(common::Kept::kOutput, name, settings.output.Identity());
    }
    common::SetInterruptText(WithName(kInterruptedIncomplete, name));
  }
  return status;
}

std::string Refusal(const Settings& settings, const std::string& name, common::OutputStatus status,
                    const char* is_input) {
  if (status == common::OutputStatus::kKept)
    return KeptMessage(name, settings.output.Clash(), is_input);
  return WithName(kOutputfileNotAFile, name);
}

}  // namespace splitter
