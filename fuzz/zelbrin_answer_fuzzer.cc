// Any bytes on standard input while zelbrin asks for disks and whether to
// retry a member that can't be opened: the questions end, never in a loop;
// each attempt costs the user at least one character, and the member name
// asked for is always the one of the set.
#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/split_names.h"
#include "fuzz/fuzz_input.h"
#include "splitter/prompts.h"
#include "splitter/texts.h"

namespace {

std::FILE* Sink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

// The input as a stream; an empty input is one at its end at once.
std::FILE* InputOf(const std::string& bytes) {
  if (bytes.empty()) return std::fopen("/dev/null", "r");
  return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::AsText(data, size);
  // First byte: the prompt flag and after how many attempts the member opens
  // (0: never). Second byte: the member index, -1 to 254.
  const auto control = static_cast<std::uint8_t>(rest.empty() ? 0 : rest[0]);
  if (!rest.empty()) rest.remove_prefix(1);
  const int index = rest.empty() ? 0 : static_cast<std::uint8_t>(rest[0]) - 1;
  if (!rest.empty()) rest.remove_prefix(1);
  const int opens_at = control >> 1;
  const std::string input(rest);

  std::FILE* in = InputOf(input);
  if (!in) fuzz::Broken("can't open the input stream");
  common::Console console(in, Sink());
  splitter::Settings settings;
  settings.prompt = (control & 1) != 0;
  const std::string expected_name = common::MemberName("SET", index);
  int attempts = 0;
  const splitter::Outcome outcome = splitter::OpenMember(
      settings, console, "SET", index, splitter::kRetryInputfile, [&](const std::string& name) {
        fuzz::Check(name == expected_name, "asked for another member", name);
        ++attempts;
        // Every attempt after the first needs an answer word of its own.
        fuzz::Check(attempts <= static_cast<int>(input.size()) + 1, "questions go on without input",
                    input);
        return attempts == opens_at;
      });
  std::fclose(in);

  if (outcome.ok()) {
    fuzz::Check(attempts == opens_at, "opened without a successful open");
  } else {
    fuzz::Check(outcome.status == common::kExitFailed, "a quit that does not end the run");
    const bool quit_answer =
        !settings.key.empty() && (settings.key[0] == 'q' || settings.key[0] == 'Q');
    fuzz::Check(quit_answer == outcome.message.empty(),
                "a quit neither answered nor at the end of input", input);
  }
  return 0;
}
