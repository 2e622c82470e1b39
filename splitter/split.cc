#include "splitter/split.h"

#include <optional>
#include <string>

#include "common/info_file.h"
#include "common/split_names.h"
#include "splitter/block_copy.h"
#include "splitter/prompts.h"
#include "splitter/texts.h"

namespace splitter {
namespace {

// The first member of the set, info file included, that is the source file
// itself under another name; writing it would destroy the source.
std::optional<std::string> MemberThatIsSource(Settings& settings, std::int64_t parts) {
  for (int index = common::kInfoFileIndex; index < parts; ++index) {
    const std::string& name = Makefilename(settings, settings.outputname, index);
    if (common::SameFile(name, settings.inputname_org)) return name;
  }
  return std::nullopt;
}

Outcome CreateMember(Settings& settings, common::Console& console, int index, const char* question) {
  return OpenMember(settings, console, settings.outputname, index, question,
                    [&settings](const std::string& name) { return settings.output.Create(name); });
}

Outcome WriteInfoFile(Settings& settings, common::Console& console, int parts) {
  if (Outcome outcome = CreateMember(settings, console, common::kInfoFileIndex, kRetryOutputfile);
      !outcome.ok()) {
    return outcome;
  }
  const std::string text = common::SplitterInfoText(parts);
  const bool written = settings.output.Write(text.data(), text.size());
  const bool closed = settings.output.Close();
  if (!written || !closed) return Outcome::Failed(WriteErrorMessage(settings.output));
  return Outcome::Done();
}

Outcome WritePart(Settings& settings, common::Console& console, int index, const char* question) {
  if (Outcome outcome = CreateMember(settings, console, index, question); !outcome.ok()) return outcome;
  Outcome outcome = CopyBlocks(settings, settings.numberofbuffers, settings.numberofbuffersleft);
  const bool closed = settings.output.Close();
  if (outcome.ok() && !closed) return Outcome::Failed(WriteErrorMessage(settings.output));
  return outcome;
}

void SetBlockCounts(Settings& settings, std::int64_t part_size) {
  settings.numberofbuffers = part_size / settings.buffersize;
  settings.numberofbuffersleft = part_size % settings.buffersize;
}

Outcome WriteSet(Settings& settings, common::Console& console) {
  const std::int64_t parts = NumberOfParts(settings);
  if (parts > common::kMaxParts) {
    return Outcome::Failed(WithName(kTooManyDisks, std::to_string(parts)));
  }
  if (std::optional<std::string> member = MemberThatIsSource(settings, parts)) {
    return Outcome::Failed(WithName(kMemberIsInputfile, *member));
  }
  if (Outcome outcome = WriteInfoFile(settings, console, static_cast<int>(parts)); !outcome.ok()) {
    return outcome;
  }
  for (int k = 0; k < settings.numberofdisks; ++k) {
    if (Outcome outcome = WritePart(settings, console, k, kRetryOutputfile); !outcome.ok()) return outcome;
  }
  if (settings.numberofdisksleft > 0) {
    SetBlockCounts(settings, settings.numberofdisksleft);
    const int index = static_cast<int>(settings.numberofdisks);
    if (Outcome outcome = WritePart(settings, console, index, kRetryOutput); !outcome.ok()) return outcome;
  }
  return Outcome::Done();
}

}  // namespace

std::int64_t NumberOfParts(const Settings& settings) {
  return settings.numberofdisks + (settings.numberofdisksleft > 0 ? 1 : 0);
}

void Estimatesplit(const Settings& settings, common::Console& console) {
  console.Printf(
      "\n Filesize:        %lld\n Number of disks: %lld\n Split:           %lld * %lld\n"
      "                  %lld * %lld\n\n",
      static_cast<long long>(settings.filesize), static_cast<long long>(NumberOfParts(settings)),
      static_cast<long long>(settings.numberofdisks), static_cast<long long>(settings.disksize),
      settings.numberofdisksleft > 0 ? 1LL : 0LL, static_cast<long long>(settings.numberofdisksleft));
}

Outcome Split(Settings& settings, common::Console& console) {
  if (!OpenInput(settings.input, settings.inputname_org)) {
    return Outcome::Failed(WithName(kCantOpenInputfile, settings.inputname_org));
  }
  settings.filesize = settings.input.Size();
  if (settings.filesize < 0) return Outcome::Failed(ReadErrorMessage(settings.input));
  settings.numberofdisks = settings.filesize / settings.disksize;
  settings.numberofdisksleft = settings.filesize % settings.disksize;
  SetBlockCounts(settings, settings.disksize);

  Outcome outcome = Outcome::Done();
  if (settings.estimate) {
    Estimatesplit(settings, console);
  } else {
    outcome = WriteSet(settings, console);
  }
  settings.input.Close();
  if (outcome.ok() && !settings.estimate) console.Write(kSplitDone);
  return outcome;
}

}  // namespace splitter
