// A stand-in for cmd.exe in trakkel's copy step under Wine, named by
// COMSPEC: it appends the whole command line it was started with (as
// GetCommandLineW gives it, in UTF-8) to the file STAND_IN_LOG names, then
// carries out the one command it was handed, "PROGRAM /c COMMAND":
//   del X:*.*             removes every file in drive X's folder
//   copy FILE X: [/v] [/b] copies FILE into drive X's folder
// where drive X's folder is what STAND_IN_DRIVE_X names (A or B). With
// STAND_IN_ECHO set it first shows "<COMMAND>" on standard output, in the
// console's CR LF, so a test sees where it came among trakkel's texts. Wine's own
// cmd.exe takes "A:*.*" for the current folder and its del ends with 0
// whatever happened, so it can't stand for the real one here. Ends with 0
// when the command was carried out, 1 otherwise, saying why on stderr.
#include <windows.h>
//
#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Utf8(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool Logged(const std::string& line) {
  const std::optional<std::string> log = Variable("STAND_IN_LOG");
  if (!log) return false;
  std::ofstream file(*log, std::ios::binary | std::ios::app);
  file << line << '\n';
  return static_cast<bool>(file.flush());
}

// The arguments as the C runtime splits them.
std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int k = 0; wide != nullptr && k < count; ++k) arguments.push_back(Utf8(wide[k]));
  ::LocalFree(wide);
  return arguments;
}

std::vector<std::string> Words(const std::string& command) {
  std::istringstream stream(command);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The folder of the drive that `target` ("B:" or "B:*.*") names.
std::optional<fs::path> DriveFolder(const std::string& target, const std::string& rest) {
  if (target.size() < 2 || target[1] != ':' || target.substr(2) != rest) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(target[0])));
  if (letter != 'A' && letter != 'B') return std::nullopt;
  const std::optional<std::string> folder = Variable(std::string("STAND_IN_DRIVE_") + letter);
  if (!folder) return std::nullopt;
  return fs::path(*folder);
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "stand-in: %s\n", why.c_str());
  return 1;
}

int Delete(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && !fs::remove(entry.path(), error)) break;
  }
  return error ? Fail("del: " + error.message()) : 0;
}

int Copy(const std::string& file, const fs::path& folder) {
  std::error_code error;
  const fs::path source = fs::u8path(file);
  fs::copy_file(source, folder / source.filename(), fs::copy_options::overwrite_existing, error);
  return error ? Fail("copy " + file + ": " + error.message()) : 0;
}

int Carry(const std::string& command) {
  const std::vector<std::string> words = Words(command);
  if (words.size() == 2 && words[0] == "del") {
    if (const std::optional<fs::path> folder = DriveFolder(words[1], "*.*")) return Delete(*folder);
  }
  bool switches = words.size() >= 3;
  for (std::size_t k = 3; k < words.size(); ++k)
    switches = switches && (words[k] == "/v" || words[k] == "/b");
  if (switches && words[0] == "copy") {
    if (const std::optional<fs::path> folder = DriveFolder(words[2], ""))
      return Copy(words[1], *folder);
  }
  return Fail("not a command of the copy step: " + command);
}

}  // namespace

// Written whole on the handle, past the C runtime's buffer and mode.
void Echo(const std::string& command) {
  const std::string line = "<" + command + ">\r\n";
  DWORD put = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &put,
              nullptr);
}

int main() {
  if (!Logged(Utf8(::GetCommandLineW()))) return Fail("can't write to STAND_IN_LOG");
  const std::vector<std::string> arguments = Arguments();
  if (arguments.size() != 3 || arguments[1] != "/c") return Fail("not PROGRAM /c COMMAND");
  if (Variable("STAND_IN_ECHO")) Echo(arguments[2]);
  return Carry(arguments[2]);
}
