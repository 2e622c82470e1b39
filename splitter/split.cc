/*
 * Cuts one input file into an info file and numbered parts, or just prints how it would be cut.
 * Split opens the input and derives the counts kept in Settings from its size; WriteSet then
 * refuses unfit members before one is created, and WriteParts writes the info file first and the
 * parts in ascending order. That order matters: a part is copied by block counts alone, with no
 * offset, so it takes up where the part before it stopped. When the writing fails, the stale
 * members are removed and named in the message.
 */
#include "splitter/split.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include "common/file_name.h"
#include "common/info_file.h"
#include "common/interruption.h"
#include "common/split_names.h"
#include "splitter/block_copy.h"
#include "splitter/kept_files.h"
#include "splitter/prompts.h"
#include "splitter/texts.h"

namespace splitter {
namespace {

// The refusal of the first member of the set, info file included, that is
// a file the split must keep (the source, standard input or output) under
// another name, or no file to hold data (a FIFO): made before the first
// disk is asked for.
std::optional<std::string> MemberRefused(Settings& settings, std::int64_t parts) {
  // Starting at the info file's index, -1, the loop takes the info file in with the parts.
  // WriteSet has already bounded parts by kMaxParts, so index can't overflow.
  for (int index = common::kInfoFileIndex; index < parts; ++index) {
    const std::string& name = Makefilename(settings, settings.outputname, index);
    const std::optional<common::FileIdentity> file = common::IdentityOfPath(name);
    if (!file) continue;
    if (const common::KeptFile* kept = settings.kept.Find(*file)) {
      return KeptMessage(name, *kept, kMemberIsInputfile);
    }
    // A directory is left to the retry question of its creation.
    if (!common::IsWritableKind(*file) && !S_ISDIR(file->type)) {
      return WithName(kOutputfileNotAFile, name);
    }
  }
  return std::nullopt;
}

// Creates member `index`, asking for its disk and, while it can't be
// created, whether to retry. A member that may not be written ends the
// split.
Outcome CreateMember(Settings& settings, common::Console& console, int index,
                     const char* question) {
  // While the info file's disk is awaited, the text set by Split, that nothing was written, still
  // holds.
  if (index >= 0) {
    common::SetInterruptText(
        WithName(kInterruptedNotWritten, common::MemberName(settings.outputname, index)));
  }
  // The callback hands its status out through this variable. It returns false for kCantOpen alone,
  // which brings the retry question; a refused file returns true, so the asking ends and the check
  // below turns it into a failure.
  common::OutputStatus status = common::OutputStatus::kCantOpen;
  Outcome opened = OpenMember(settings, console, settings.outputname, index, question,
                              [&](const std::string& name) {
                                status = CreateOutput(settings, name, index);
                                return status != common::OutputStatus::kCantOpen;
                              });
  if (!opened.ok()) return opened;
  if (status != common::OutputStatus::kOpen) {
    return Outcome::Failed(Refusal(settings, settings.output.Path(), status, kMemberIsInputfile));
  }
  if (index >= 0) settings.stale.Created(index, settings.output.Identity());
  return Outcome::Done();
}

Outcome WriteInfoFile(Settings& settings, common::Console& console, int parts) {
  if (Outcome outcome = CreateMember(settings, console, common::kInfoFileIndex, kRetryOutputfile);
      !outcome.ok()) {
    return outcome;
  }
  const std::string text = common::SplitterInfoText(parts);
  const bool written = settings.output.Write(text.data(), text.size());
  // Close runs even after a failed write, because both results are taken before either is tested.
  const bool closed = settings.output.Close();
  if (!written || !closed) return Outcome::Failed(WriteErrorMessage(settings.output));
  // From here on the info file names the set's members as this file's.
  settings.stale.Claim(settings.outputname, settings.output.Path(), settings.output.Identity(),
                       parts, settings.kept);
  return Outcome::Done();
}

Outcome WritePart(Settings& settings, common::Console& console, int index, const char* question) {
  if (Outcome outcome = CreateMember(settings, console, index, question); !outcome.ok())
    return outcome;
  Outcome outcome = CopyBlocks(settings, settings.numberofbuffers, settings.numberofbuffersleft);
  const bool closed = settings.output.Close();
  if (outcome.ok() && !closed) return Outcome::Failed(WriteErrorMessage(settings.output));
  return outcome;
}

// With 4000-byte parts and a buffer of 999 bytes this gives 4 whole blocks and one of 4 bytes.
// buffersize must not be 0.
void SetBlockCounts(Settings& settings, std::int64_t part_size) {
  settings.numberofbuffers = part_size / settings.buffersize;
  settings.numberofbuffersleft = part_size % settings.buffersize;
}

// An empty input has neither full parts nor a remainder, so just the info file, with count 0, is
// written.
Outcome WriteParts(Settings& settings, common::Console& console, std::int64_t parts) {
  if (Outcome outcome = WriteInfoFile(settings, console, static_cast<int>(parts)); !outcome.ok()) {
    return outcome;
  }
  for (int k = 0; k < settings.numberofdisks; ++k) {
    if (Outcome outcome = WritePart(settings, console, k, kRetryOutputfile); !outcome.ok())
      return outcome;
  }
  if (settings.numberofdisksleft > 0) {
    // Split set the counts for full parts, so they are set anew for the shorter last one.
    SetBlockCounts(settings, settings.numberofdisksleft);
    const int index = static_cast<int>(settings.numberofdisks);
    if (Outcome outcome = WritePart(settings, console, index, kRetryOutput); !outcome.ok())
      return outcome;
  }
  return Outcome::Done();
}

Outcome WriteSet(Settings& settings, common::Console& console) {
  const std::int64_t parts = NumberOfParts(settings);
  // The bound comes first because WriteParts casts parts to int and member indexes are ints.
  if (parts > common::kMaxParts) {
    return Outcome::Failed(WithName(kTooManyDisks, std::to_string(parts)));
  }
  // The kept files must be known before MemberRefused looks the members up among them.
  settings.kept.Add(common::Kept::kInput, settings.inputname_org, settings.input.Identity());
  settings.kept.AddStandardStreams();
  if (std::optional<std::string> refusal = MemberRefused(settings, parts)) {
    return Outcome::Failed(*refusal);
  }
  // Lives until the function returns, so a signal at a disk prompt inside WriteParts also takes
  // the stale members away.
  const common::CleanupOnInterrupt cleanup(settings.stale, kRemovedStaleMember);
  Outcome outcome = WriteParts(settings, console, parts);
  if (!outcome.ok()) {
    // A split that ends early leaves no part of an earlier split behind
    // among its own.
    for (const std::string& name : settings.stale.Remove()) {
      outcome.message += WithName(kRemovedStaleMember, name);
    }
  }
  return outcome;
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
      settings.numberofdisksleft > 0 ? 1LL : 0LL,
      static_cast<long long>(settings.numberofdisksleft));
}

Outcome Split(Settings& settings, common::Console& console) {
  // Checked before the input is opened; the message shows the argument as typed.
  if (!common::HasFileName(settings.outputname)) {
    return Outcome::Failed(WithName(kNoFileName, settings.outputname_org));
  }
  common::SetInterruptText(kInterruptedNothingWritten);
  console.Flush();
  if (!OpenInput(settings.input, settings.inputname_org)) {
    return Outcome::Failed(WithName(
        common::NamesSpecialFile(settings.inputname_org) ? kInputfileNotAFile : kCantOpenInputfile,
        settings.inputname_org));
  }
  settings.filesize = settings.input.Size();
  if (settings.filesize < 0) return Outcome::Failed(ReadErrorMessage(settings.input));
  // numberofdisksleft is a byte count, not a number of disks: 2500 bytes at disksize 1000 give 2
  // and 500.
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
