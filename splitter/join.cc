#include "splitter/join.h"

#include <string>

#include "common/info_file.h"
#include "common/split_names.h"
#include "splitter/block_copy.h"
#include "splitter/prompts.h"
#include "splitter/texts.h"

namespace splitter {
namespace {

// Reads the count from the info file, with the prompt for disk 1 and the
// retry question while it can't be opened.
Outcome ReadNumberOfDisks(Settings& settings, common::Console& console) {
  common::InfoCount count;
  Outcome opened = OpenMember(settings, console, settings.inputname, common::kInfoFileIndex, kRetryInputfile,
                              [&count](const std::string& name) {
                                count = common::ReadInfoCount(name);
                                return count.status != common::InfoCount::Status::kCantOpen;
                              });
  if (!opened.ok()) return opened;
  const std::string& name = settings.varipath;
  switch (count.status) {
    case common::InfoCount::Status::kOk:
      settings.numberofdisks = count.count;
      return Outcome::Done();
    case common::InfoCount::Status::kNoCount:
      return Outcome::Failed(WithName(kNoNumberOfDisks, name));
    case common::InfoCount::Status::kOutOfRange:
      return Outcome::Failed(WithName(kBadNumberOfDisks, name));
    case common::InfoCount::Status::kCantOpen:
    case common::InfoCount::Status::kReadError:
      break;
  }
  return Outcome::Failed(WithName(kCantReadInputfile, name));
}

bool IsDestination(const Settings& settings, const std::string& member) {
  return common::SameFile(member, settings.outputname_org);
}

// True when a member of the set is the destination under another name;
// creating the destination would destroy it.
bool DestinationIsAMember(Settings& settings) {
  for (int index = common::kInfoFileIndex; index < settings.numberofdisks; ++index) {
    if (IsDestination(settings, Makefilename(settings, settings.inputname, index))) return true;
  }
  return false;
}

Outcome AppendPart(Settings& settings, common::Console& console, int index) {
  Outcome opened = OpenMember(settings, console, settings.inputname, index, kRetryInputfile,
                              [&settings](const std::string& name) { return OpenInput(settings.input, name); });
  if (!opened.ok()) return opened;
  // A member that turns up on a later disk is looked at when it is opened.
  if (IsDestination(settings, settings.varipath)) {
    settings.input.Close();
    return Outcome::Failed(WithName(kOutputfileIsMember, settings.outputname_org));
  }
  settings.filesize = settings.input.Size();
  Outcome outcome = Outcome::Done();
  if (settings.filesize < 0) {
    outcome = Outcome::Failed(ReadErrorMessage(settings.input));
  } else {
    settings.numberofbuffers = settings.filesize / settings.buffersize;
    settings.numberofbuffersleft = settings.filesize % settings.buffersize;
    outcome = CopyBlocks(settings, settings.numberofbuffers, settings.numberofbuffersleft);
  }
  settings.input.Close();
  return outcome;
}

Outcome AppendParts(Settings& settings, common::Console& console) {
  for (int k = 0; k < settings.numberofdisks; ++k) {
    if (Outcome outcome = AppendPart(settings, console, k); !outcome.ok()) return outcome;
  }
  return Outcome::Done();
}

}  // namespace

Outcome Join(Settings& settings, common::Console& console) {
  if (Outcome outcome = ReadNumberOfDisks(settings, console); !outcome.ok()) return outcome;
  if (DestinationIsAMember(settings)) {
    return Outcome::Failed(WithName(kOutputfileIsMember, settings.outputname_org));
  }
  if (!settings.output.Create(settings.outputname_org)) {
    return Outcome::Failed(WithName(kCantOpenOutputfile, settings.outputname_org));
  }
  Outcome outcome = AppendParts(settings, console);
  const bool closed = settings.output.Close();
  if (!outcome.ok()) return outcome;
  if (!closed) return Outcome::Failed(WriteErrorMessage(settings.output));
  console.Write(kJoinDone);
  return Outcome::Done();
}

}  // namespace splitter
