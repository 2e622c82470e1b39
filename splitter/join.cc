/*
 * Puts a split set back together into one destination. The info file gives the number of parts,
 * the destination is then opened without being emptied, and the parts are appended in ascending
 * order through the shared settings.input, settings.output and buffer. The order matters: the
 * set's files must be recorded before the destination is compared with them, and the old content
 * may go only when part 0 is open and known to be another file. Every failure travels up as an
 * Outcome, and success is announced only after the destination has closed well.
 */
#include "splitter/join.h"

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

// Reads the count from the info file, with the prompt for disk 1 and the
// retry question while it can't be opened.
Outcome ReadNumberOfDisks(Settings& settings, common::Console& console) {
  common::InfoCount count;
  Outcome opened = OpenMember(settings, console, settings.inputname, common::kInfoFileIndex,
                              kRetryInputfile, [&count](const std::string& name) {
                                // Only kCantOpen counts as not opened here. Other faults end the
                                // opening step as if it had succeeded, and the switch below turns
                                // them into messages.
                                count = common::ReadInfoCount(name);
                                return count.status != common::InfoCount::Status::kCantOpen;
                              });
  if (!opened.ok()) return opened;
  // A reference to varipath, the string Makefilename writes into: a further member name built
  // there would change it too.
  const std::string& name = settings.varipath;
  switch (count.status) {
    case common::InfoCount::Status::kOk:
      settings.numberofdisks = count.count;
      settings.kept.Add(common::Kept::kInput, name, count.identity);
      return Outcome::Done();
    case common::InfoCount::Status::kNotAFile:
      return Outcome::Failed(WithName(kInputfileNotAFile, name));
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

// The destination, compared with the info file, every member of the set
// that is there now and the standard streams: by its name first (a member
// without write permission can't even be opened for writing), then as
// opened. It is emptied only once part 0 is open (AppendPart): a set that
// can't be read leaves an existing destination as it was.
Outcome CreateDestination(Settings& settings, common::Console& console) {
  // A count of 3 records the indexes 0, 1 and 2; the info file was recorded when its count was
  // read.
  for (int index = 0; index < settings.numberofdisks; ++index) {
    const std::string& member = Makefilename(settings, settings.inputname, index);
    settings.kept.AddMemberPath(common::Kept::kInput, settings.inputname, index, member);
  }
  settings.kept.AddStandardStreams();
  const std::string& destination = settings.outputname_org;
  // A destination without an identity, such as one that doesn't exist yet, skips this comparison
  // and is left to CreateOutput.
  if (const std::optional<common::FileIdentity> named = common::IdentityOfPath(destination)) {
    if (const common::KeptFile* kept = settings.kept.Find(*named)) {
      return Outcome::Failed(KeptMessage(destination, *kept, kOutputfileIsMember));
    }
  }
  console.Flush();
  switch (const common::OutputStatus status =
              CreateOutput(settings, destination, kNotAMember, false)) {
    case common::OutputStatus::kOpen:
      return Outcome::Done();
    case common::OutputStatus::kCantOpen:
      return Outcome::Failed(WithName(kCantOpenOutputfile, destination));
    default:
      return Outcome::Failed(Refusal(settings, destination, status, kOutputfileIsMember));
  }
}

Outcome AppendPart(Settings& settings, common::Console& console, int index) {
  // Set when the name is a special file. The callback then returns true to end the attempts,
  // although settings.input isn't open, so this flag must be looked at before the input is used.
  bool refused = false;
  Outcome opened = OpenMember(settings, console, settings.inputname, index, kRetryInputfile,
                              [&](const std::string& name) {
                                if (OpenInput(settings.input, name)) return true;
                                refused = common::NamesSpecialFile(name);
                                return refused;
                              });
  if (!opened.ok()) return opened;
  if (refused) return Outcome::Failed(WithName(kInputfileNotAFile, settings.varipath));
  // A member that turns up on a later disk is looked at when it is opened.
  if (common::SameFile(settings.input.Identity(), settings.output.Identity())) {
    settings.input.Close();
    return Outcome::Failed(WithName(kOutputfileIsMember, settings.outputname_org));
  }
  // Done for part 0 only; emptying again at a later index would throw away the parts already
  // joined.
  if (index == 0 && !settings.output.Empty()) {
    settings.input.Close();
    return Outcome::Failed(WriteErrorMessage(settings.output));
  }
  settings.filesize = settings.input.Size();
  Outcome outcome = Outcome::Done();
  if (settings.filesize < 0) {
    outcome = Outcome::Failed(ReadErrorMessage(settings.input));
  } else {
    // A part of 727000 bytes with a buffer of 50000 gives 14 full blocks and 27000 bytes left.
    settings.numberofbuffers = settings.filesize / settings.buffersize;
    settings.numberofbuffersleft = settings.filesize % settings.buffersize;
    outcome = CopyBlocks(settings, settings.numberofbuffers, settings.numberofbuffersleft);
  }
  // Reached after a failed size or copy as well, so the input is closed on each path out of this
  // method.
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
  // Tests the base name, after the extension was cut, but the message shows the argument as it was
  // typed.
  if (!common::HasFileName(settings.inputname)) {
    return Outcome::Failed(WithName(kNoFileName, settings.inputname_org));
  }
  common::SetInterruptText(kInterruptedNothingWritten);
  if (Outcome outcome = ReadNumberOfDisks(settings, console); !outcome.ok()) return outcome;
  if (Outcome outcome = CreateDestination(settings, console); !outcome.ok()) return outcome;
  Outcome outcome = AppendParts(settings, console);
  // Closed before the outcome is looked at, so a failed join closes the destination too. The
  // earlier failure is the one reported; a failed close counts only when all parts were copied,
  // since a write error may show up only then.
  const bool closed = settings.output.Close();
  if (!outcome.ok()) return outcome;
  if (!closed) return Outcome::Failed(WriteErrorMessage(settings.output));
  console.Write(kJoinDone);
  return Outcome::Done();
}

}  // namespace splitter
