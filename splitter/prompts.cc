/*
 * Asks the user for disks and retries, and opens a set's members around those questions.
 * OpenMember loops over prompt, open and retry question until the open succeeds or the user quits;
 * the last answer stays in settings.key.
 */
#include "splitter/prompts.h"

namespace splitter {
namespace {

// The user quits: the run ends, with `message` when the program has
// something to say about it.
Outcome Quit(std::string message = {}) { return Outcome::Failed(std::move(message)); }

}  // namespace

std::string WithName(std::string_view text, std::string_view name) {
  std::string result(text);
  // Only the first "%s" is replaced, and a text without one comes back unchanged.
  if (const std::size_t at = result.find("%s"); at != std::string::npos)
    result.replace(at, 2, name);
  return result;
}

void WaitForDisk(const Settings& settings, common::Console& console, int a) {
  if (!settings.prompt) return;
  console.Printf("\n Please insert disk %d and press return", a);
  console.WaitChar();
}

Answer AskRetry(Settings& settings, common::Console& console, const char* question,
                const std::string& name) {
  console.Write(WithName(question, name));
  std::optional<std::string> word = console.ReadWord();
  // At the end of input settings.key keeps its earlier value.
  if (!word) return Answer::kEndOfInput;
  settings.key = std::move(*word);
  // Only the first letter counts, so "quit" quits as "Q" does.
  return settings.key[0] == 'Q' || settings.key[0] == 'q' ? Answer::kQuit : Answer::kRetry;
}

// For example -1 gives 1, 0 gives 0 and 4 gives 5.
int DiskToAskFor(int index) { return index < 0 ? 1 : index == 0 ? 0 : index + 1; }

Outcome OpenMember(Settings& settings, common::Console& console, std::string_view base, int index,
                   const char* question, const std::function<bool(const std::string&)>& open) {
  for (;;) {
    // Part 0 gives 0 and skips the prompt, on retries too.
    if (const int disk = DiskToAskFor(index); disk > 0) WaitForDisk(settings, console, disk);
    // What is printed is on the screen before the open, whatever it does.
    console.Flush();
    if (open(Makefilename(settings, base, index))) return Outcome::Done();
    switch (AskRetry(settings, console, question, Makefilename(settings, base, index))) {
      case Answer::kRetry:
        break;
      case Answer::kQuit:
        return Quit();
      case Answer::kEndOfInput:
        return Quit("\n No answer: end of input, quit\n");
    }
  }
}

}  // namespace splitter
