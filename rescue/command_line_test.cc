/*
 * Runs ParseCommandLine on word lists and checks the action, the settings it filled and, for a
 * refusal, the exact message. The later tests take settings the parser filled, or the words
 * themselves, and check the command that ResumeCommand or CommandText makes of them. Each parse
 * here starts from a new Settings or ends before the old one matters, because the parser only
 * writes the fields its words concern. Many parses run in one process, which works because
 * ParseCommandLine resets getopt's global position each time.
 */
#include "rescue/command_line.h"

#include <gtest/gtest.h>

#include "rescue/texts.h"

namespace rescue {
namespace {

CommandLine Parse(const std::vector<std::string>& args, Settings& settings) {
  return ParseCommandLine(args, settings);
}

TEST(CommandLineTest, DefaultsAndEveryOption) {
  // The default retries and prompt come from Settings itself; the parser leaves them alone when no
  // option names them. The map's name is derived from IMAGE, which is why map_given stays false.
  Settings plain;
  ASSERT_EQ(Parse({"A:", "disk.img"}, plain).action, Action::kRun);
  EXPECT_EQ(plain.drive_letter, 0);
  EXPECT_EQ(plain.image, "disk.img");
  EXPECT_EQ(plain.map, "disk.img.map");
  EXPECT_FALSE(plain.map_given);
  EXPECT_EQ(plain.retries, 3);
  EXPECT_TRUE(plain.prompt);

  // Four spellings of one command, which must all fill the same settings: short options, long
  // ones, abbreviations mixed in behind the operands, and bundled letters, where "-nr0" is -n and
  // then -r with 0.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-m", "x.map", "-r", "0", "-n", "b:", "disk.img"},
        {"--map=x.map", "--retries", "0", "--no-prompt", "b:", "disk.img"},
        {"b:", "--no-p", "disk.img", "--ret=0", "-mx.map"},  // abbreviated, after the operands
        {"-nr0", "-m", "x.map", "--", "b:", "disk.img"}}) {
    Settings settings;
    ASSERT_EQ(Parse(args, settings).action, Action::kRun) << args[0];
    EXPECT_EQ(settings.drive_letter, 1) << args[0];
    EXPECT_EQ(settings.drive_argument, "b:");
    EXPECT_EQ(settings.image, "disk.img");
    EXPECT_EQ(settings.map, "x.map");
    EXPECT_TRUE(settings.map_given);
    EXPECT_EQ(settings.retries, 0);
    EXPECT_FALSE(settings.prompt);
  }
}

TEST(CommandLineTest, ADriveIsALetterOrAPath) {
  struct Case {
    const char* drive;
    int letter;
  };
  // Only two characters, a letter and a colon, make a drive letter. "A" is too short and "AB:" too
  // long, so both are paths with letter -1, as is "./C:". A bare "C:" has the form but is no known
  // drive; the refusals below cover it.
  for (const Case c : {Case{"A:", 0},
                       {"a:", 0},
                       {"B:", 1},
                       {"/dev/sdb", -1},
                       {"disk.img", -1},
                       {"./C:", -1},
                       {"A", -1},
                       {"AB:", -1}}) {
    Settings settings;
    ASSERT_EQ(Parse({c.drive, "out.img"}, settings).action, Action::kRun) << c.drive;
    EXPECT_EQ(settings.drive_letter, c.letter) << c.drive;
    EXPECT_EQ(settings.drive_argument, c.drive);
  }
}

TEST(CommandLineTest, ListTakesTheImageAlone) {
  Settings plain;
  ASSERT_EQ(Parse({"--list", "disk.img"}, plain).action, Action::kList);
  EXPECT_EQ(plain.image, "disk.img");
  EXPECT_EQ(plain.map, "disk.img.map");
  EXPECT_FALSE(plain.map_given);
  Settings mapped;
  // The operand may come before --list: getopt_long moves it behind the options, and the flag is
  // looked at only after all of them are read.
  ASSERT_EQ(Parse({"disk.img", "-l", "-m", "x.map"}, mapped).action, Action::kList);
  EXPECT_EQ(mapped.image, "disk.img");
  EXPECT_EQ(mapped.map, "x.map");
  EXPECT_TRUE(mapped.map_given);
}

TEST(CommandLineTest, HelpAndVersionWinOverOperands) {
  Settings settings;
  EXPECT_EQ(Parse({"--help"}, settings).action, Action::kHelp);
  // Help is decided after the option loop but before the operands are checked, so neither an extra
  // word nor a missing DRIVE turns it into a refusal.
  EXPECT_EQ(Parse({"A:", "-h", "x"}, settings).action, Action::kHelp);
  EXPECT_EQ(Parse({"-V"}, settings).action, Action::kVersion);
  // "--vers" is the shortest form that works: "--ver" would fit --verbose as well.
  EXPECT_EQ(Parse({"--vers"}, settings).action, Action::kVersion);
}

TEST(CommandLineTest, RefusalsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case trips one check, and where several could apply the parser's order decides. "--batch"
  // followed by an empty word takes that word as DIR, since it doesn't start with '-', and then
  // refuses it as empty; followed by "-n" or by nothing it lacks its argument. "-r -1" does hand
  // "-1" to the retries, as a required argument may start with a dash. "2147483647" is refused at
  // its third digit, when the value reaches 214 and passes 100, so a long number can't overflow.
  const Case cases[] = {
      {{}, "missing DRIVE"},
      {{"-m", "x.map", "A:"},
       "-m needs IMAGE: an image named after its volume has its map beside it"},
      {{"--batch=box", "A:", "x"}, "extra operand 'x'"},
      {{"--batch", "", "A:"}, "the --batch directory's name is empty"},
      {{"--again", "A:"},
       "--again reads the damaged disks of a batch's folder again: it needs --batch=DIR"},
      {{"-f", "dc", "A:", "x"}, "invalid image form 'dc': raw, dc42 or macbinary"},
      {{"--format=DC42", "A:", "x"}, "invalid image form 'DC42': raw, dc42 or macbinary"},
      {{"A:", "x", "y"}, "extra operand 'y'"},
      {{"--list"}, "missing IMAGE after '--list'"},
      {{"-l", "A:", "x.img"}, "extra operand 'x.img'"},
      {{"--list", ""}, "the IMAGE argument is empty"},
      {{"--list", "-f", "dc42", "x.img"},
       "--list reads an image and its map only: --batch and --format don't go with it"},
      {{"-l", "--batch=box", "x.img"},
       "--list reads an image and its map only: --batch and --format don't go with it"},
      {{"C:", "x"}, "unknown drive 'C:': A:, B: or a path"},
      {{"", "x"}, "the DRIVE argument is empty"},
      {{"A:", ""}, "the IMAGE argument is empty"},
      {{"-x", "A:", "x"}, "invalid option -- 'x'"},
      {{"--frobnicate=3", "A:", "x"}, "unrecognized option '--frobnicate'"},
      {{"--help=3"}, "option '--help' doesn't allow an argument"},
      {{"A:", "x", "-m"}, "option requires an argument -- 'm'"},
      {{"A:", "x", "--retries"}, "option '--retries' requires an argument"},
      {{"-r", "-1", "A:", "x"}, "invalid number of retries: '-1'"},
      {{"-r", "three", "A:", "x"}, "invalid number of retries: 'three'"},
      {{"-r", "", "A:", "x"}, "invalid number of retries: ''"},
      {{"-r", "2147483647", "A:", "x"}, "invalid number of retries: '2147483647'"},
      {{"-r", "101", "A:", "x"}, "invalid number of retries: '101'"},
      {{"--batch", "-n", "disk.img"}, "option '--batch' requires an argument"},
      {{"A:", "--batch"}, "option '--batch' requires an argument"},
      {{"-m", "", "A:", "x"}, "the map's file name is empty"},
      {{"--extract=", "A:", "x"}, "the --extract directory's name is empty"},
      {{"--list", "--extract", "x"},
       "--list writes nothing: trakkel-files extract IMAGE gives its files"},
  };
  for (const Case& c : cases) {
    // New settings for each case: a flag such as list or batch is set by the parser and never
    // cleared, so it would carry over into the next case.
    Settings settings;
    const CommandLine result = Parse(c.args, settings);
    EXPECT_EQ(result.action, Action::kRefused) << c.message;
    // The whole text is compared, so a change of wording in the messages has to be made here too.
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(CommandLineTest, FormsImagesNamedAfterTheirVolumeAndBatches) {
  Settings named;
  // DRIVE alone: the image is to be named after its volume, so its name is still empty when the
  // parse ends.
  ASSERT_EQ(Parse({"-f", "dc42", "A:"}, named).action, Action::kRun);
  EXPECT_TRUE(named.name_after_volume);
  EXPECT_EQ(named.form, images::ImageForm::kDiskCopy);
  EXPECT_TRUE(named.image.empty());
  Settings hundred;
  // 100 is the highest number of retries taken; 101 is among the refusals above.
  ASSERT_EQ(Parse({"-r", "100", "A:", "x"}, hundred).action, Action::kRun);
  EXPECT_EQ(hundred.retries, 100);
  Settings attached;
  // A folder whose name starts with a dash can only be given with '='; as a separate word it would
  // pass for an option.
  ASSERT_EQ(Parse({"-n", "--batch=-box", "A:"}, attached).action, Action::kRun);
  EXPECT_EQ(attached.directory, "-box");
  Settings batch;
  // Here DIR is the word after --batch. The parser steps over it, so "B:" is left as the single
  // operand a batch takes.
  ASSERT_EQ(Parse({"--batch", "box", "--format=macbinary", "B:"}, batch).action, Action::kRun);
  EXPECT_TRUE(batch.batch);
  EXPECT_EQ(batch.directory, "box");
  EXPECT_EQ(batch.drive_letter, 1);
  EXPECT_EQ(batch.form, images::ImageForm::kMacBinary);
  EXPECT_FALSE(batch.again);
  Settings again;
  ASSERT_EQ(Parse({"--again", "--batch=box", "A:"}, again).action, Action::kRun);
  EXPECT_TRUE(again.again && again.batch);
  Settings raw;
  ASSERT_EQ(Parse({"--format", "raw", "A:", "x"}, raw).action, Action::kRun);
  EXPECT_EQ(raw.form, images::ImageForm::kRaw);
  EXPECT_FALSE(raw.name_after_volume);
}

// The words that need quoting, as the system's shell reads them back:
// sh's single quotes, cmd.exe's double quotes.
struct QuotedWords {
  std::string map, odd, blank, extract, batch;
};
#ifdef _WIN32
const QuotedWords kQuoted = {"\"my map's.map\"", "\"-odd name\"", "\"a b\"",
                             "\"--extract=my files\"", "\"--batch=my box\""};
#else
// Single quotes can't hold a single quote: the word is closed, an escaped quote added, and the
// word opened again. An option with its value is quoted as one word.
const QuotedWords kQuoted = {"'my map'\\''s.map'", "'-odd name'", "'a b'", "'--extract=my files'",
                             "'--batch=my box'"};
#endif

TEST(CommandLineTest, TheResumeCommandGivesBackWhatMatters) {
  Settings settings;
  Parse({"-n", "A:", "disk.img"}, settings);
  // Neither the map nor the retries are spelled out: the map follows from IMAGE and 3 is the
  // default, so the next parse arrives at both by itself.
  EXPECT_EQ(ResumeCommand(settings), "trakkel-rescue -n A: disk.img");
  Settings other;
  ASSERT_EQ(
      Parse({"-r", "5", "--map", "my map's.map", "--", "/dev/sdb", "-odd name"}, other).action,
      Action::kRun);
  // "--" has to come back before the operands, or the next parse would read "-odd name" as
  // options.
  EXPECT_EQ(ResumeCommand(other),
            "trakkel-rescue -m " + kQuoted.map + " -r 5 -- /dev/sdb " + kQuoted.odd);
  // CommandText works on the words as given, not on settings, so their order and spelling stay and
  // only the quoting is added.
  EXPECT_EQ(CommandText({"-m", "a b", "A:", "x"}), "trakkel-rescue -m " + kQuoted.blank + " A: x");
  Settings form;
  Parse({"-f", "dc42", "A:", "x"}, form);
  EXPECT_EQ(ResumeCommand(form), "trakkel-rescue -f dc42 A: x");
  // --extract takes DIR only with '=': the word after it is DRIVE.
  Settings extract;
  ASSERT_EQ(Parse({"--extract", "A:", "x"}, extract).action, Action::kRun);
  EXPECT_TRUE(extract.extract);
  EXPECT_EQ(extract.extract_directory, "");
  EXPECT_EQ(extract.drive_letter, 0);
  EXPECT_EQ(ResumeCommand(extract), "trakkel-rescue --extract A: x");
  Settings into;
  ASSERT_EQ(Parse({"--extract=my files", "-n", "A:"}, into).action, Action::kRun);
  // With '=' the folder may hold a blank; the resume command must keep the '=' form, or the folder
  // would be read as DRIVE.
  EXPECT_EQ(into.extract_directory, "my files");
  EXPECT_EQ(ResumeCommand(into), "trakkel-rescue " + kQuoted.extract + " -n A:");
  // A work file a failure left before it was named is found by the next
  // run without IMAGE, or by the next batch over its folder.
  Settings unnamed;
  Parse({"-n", "A:"}, unnamed);
  unnamed.image = ".trakkel-rescue-work001.img";
  EXPECT_EQ(ResumeCommand(unnamed), "trakkel-rescue -n A:");
  Settings batch;
  ASSERT_EQ(Parse({"--batch=my box", "A:"}, batch).action, Action::kRun);
  // The prompt is off and an image is set, yet the expected command has neither -n nor IMAGE. A
  // batch refuses a second operand, so the work file's name must not appear in it.
  batch.prompt = false;
  batch.image = "my box/.trakkel-rescue-work001.img";
  EXPECT_EQ(ResumeCommand(batch), "trakkel-rescue " + kQuoted.batch + " A:");
#ifdef _WIN32
  // The C runtime takes a backslash before a quote as its escape: the
  // closing quote of a folder's name keeps its backslash doubled.
  EXPECT_EQ(ShellQuoted("C:\\my box\\"), "\"C:\\my box\\\\\"");
  // Backslashes alone, without a blank, call for no quotes.
  EXPECT_EQ(ShellQuoted("C:\\disks\\D.img"), "C:\\disks\\D.img");
#endif
}

}  // namespace
}  // namespace rescue
