// trakkel-files driven as a user runs it, on volumes made by hfsutils and
// on real Mac diskettes, its output checked by independent tools: hcopy -m
// for every fork, type, creator, flags and date; lsar/unar for AppleDouble
// and AppleSingle; macunpack for MacBinary; python3 for the DFXML.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/big_endian.h"
#include "rescue/read/marker.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"
#include "volumes/hfs/test_volumes.h"

namespace {

using testing_support::FileExists;
using testing_support::kSeparator;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// Builds or loads a Mac disk image, runs the command-line program on it as a child process, and
// compares exit code, output text and extracted files with what other tools or recorded files say.
// MacFile is the common form: FromMacBinary and ReadAppleDouble fill it from container bytes, and
// ExpectExtractedAsHcopyGave compares one read from extraction with one read from hcopy. Fixtures
// built with hfsutils must keep a volume mounted while their Hcopy is called, and unmount it
// before the image's bytes are rewritten. Damage is made by overwriting a sector with the unread
// marker, by a ddrescue map beside the image, or by cutting the image short. Cases that rest on
// shared diskettes or prebuilt volumes skip themselves when those are absent.
constexpr std::int64_t kMacEpochToUnix = 2082844800;

// Standard output and standard error come back apart in the result, which matters below: extract
// reports on standard error, while list and manifest print on standard output. A cwd is passed by
// the cases that give relative image or folder names, so that the names printed don't depend on
// where the tests run.
RunResult Files(const std::vector<std::string>& args, const std::string& cwd = "") {
  testing_support::RunOptions options;
  options.env["TZ"] = "UTC";  // the volume's local dates read as UTC
  options.cwd = cwd;
  return RunProgram(testing_support::ProgramPath("trakkel-files"), args, options);
}

// For the independent readers and helpers such as lsar, zip and python3. The hfsutils commands go
// through the VolumeMaker's own Tool instead. TZ is set as in Files, so dates mean the same on
// both sides.
RunResult Tool(const std::string& name, const std::vector<std::string>& args,
               const std::string& cwd = "") {
  testing_support::RunOptions options;
  options.cwd = cwd;
  options.env["TZ"] = "UTC";
  return RunProgram(testing_support::FindTool(name), args, options);
}

// Does no bounds check: four bytes must exist from `at` on, so callers look at the size first or
// know the layout.
std::uint32_t Be32(const std::string& bytes, std::size_t at) {
  return common::BigEndian32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

// What hcopy -m (or any MacBinary II) says of a file.
struct MacFile {
  // Four raw bytes each, compared as they are stored; they need not be printable.
  std::string type, creator;
  // The Finder flags as one 16-bit number, high byte first, whatever places the container keeps
  // the two bytes in.
  std::uint16_t flags = 0;
  // Seconds since 1904 as the volume stores them, with no time zone. ReadAppleDouble leaves both
  // at 0, so the two dates can be compared only for a file read from MacBinary.
  std::uint32_t created = 0, modified = 0;
  std::string data, resource;
};

// Reads fixed offsets of the 128-byte MacBinary header, so `bin` must hold at least that much;
// substr throws std::out_of_range when its start lies past the end. The header's checksum is not
// looked at.
MacFile FromMacBinary(const std::string& bin) {
  MacFile file;
  file.type = bin.substr(65, 4);
  file.creator = bin.substr(69, 4);
  // MacBinary II keeps the high byte of the flags at 73 and the low byte far from it at 101. The
  // casts to unsigned stop a byte of 0x80 or more from being sign-extended into the other half.
  // Bytes 0x40 and 0x00 give 0x4000.
  file.flags = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bin[73]) << 8 |
                                          static_cast<std::uint8_t>(bin[101]));
  const std::uint32_t data = Be32(bin, 83), resource = Be32(bin, 87);
  file.created = Be32(bin, 91);
  file.modified = Be32(bin, 95);
  file.data = bin.substr(128, data);
  // The data fork is padded to a multiple of 128 before the resource fork starts. With 700 bytes
  // of data, (700 + 127) / 128 is 6, so the resource fork is at 128 + 768 = 896; with no data it
  // is at 128.
  file.resource = bin.substr(128 + (data + 127) / 128 * 128, resource);
  return file;
}

// The AppleDouble sidecar's Finder info and resource fork, checked to be
// the two-entry form macOS reads.
void ReadAppleDouble(const std::string& sidecar, MacFile& file) {
  // The smallest sidecar is a 26-byte header, two entries of 12 bytes and 32 bytes of Finder info,
  // 82 in all. A failed ASSERT leaves this function but not its caller, which goes on with an
  // unfilled MacFile; the use of ASSERT is also why the function returns void.
  ASSERT_GE(sidecar.size(), 82u);
  // The AppleDouble magic number, then version 2 of the format. AppleSingle differs in the magic
  // number's last digit.
  EXPECT_EQ(Be32(sidecar, 0), 0x00051607u);
  EXPECT_EQ(Be32(sidecar, 4), 0x00020000u);
  // The count of entries, two bytes. The literal begins with a zero byte, so its length has to be
  // given or the string would come out empty.
  EXPECT_EQ(sidecar.substr(24, 2), std::string("\0\2", 2));
  // First entry: id 9 is the Finder info, 32 bytes long and placed at 50, right after the entry
  // table.
  EXPECT_EQ(Be32(sidecar, 26), 9u);
  EXPECT_EQ(Be32(sidecar, 30), 50u);
  EXPECT_EQ(Be32(sidecar, 34), 32u);
  // Second entry: id 2 is the resource fork. It starts at 82 and must reach exactly to the end of
  // the file, so stray bytes after it fail; an empty fork gives a file of 82 bytes and a length of
  // 0.
  EXPECT_EQ(Be32(sidecar, 38), 2u);
  EXPECT_EQ(Be32(sidecar, 42), 82u);
  EXPECT_EQ(Be32(sidecar, 46), sidecar.size() - 82);
  // The Finder info starts with type, creator and flags, hence 50, 54 and 58. The data fork is not
  // in the sidecar, so the caller reads file.data from the plain file.
  file.type = sidecar.substr(50, 4);
  file.creator = sidecar.substr(54, 4);
  file.flags = static_cast<std::uint16_t>(static_cast<std::uint8_t>(sidecar[58]) << 8 |
                                          static_cast<std::uint8_t>(sidecar[59]));
  file.resource = sidecar.substr(82);
}

// A Mac date as the manifest prints it: as stored, no offset.
std::string IsoOf(std::uint32_t mac_date) {
  // The subtraction is done in 64 bits because a date before 1970 would wrap round in an unsigned
  // 32-bit one. The constant is the 24,107 days from 1904-01-01 to 1970-01-01, so a stored 0
  // prints as 1904-01-01T00:00:00.
  const std::time_t as_utc = static_cast<std::time_t>(std::int64_t{mac_date} - kMacEpochToUnix);
  std::tm fields{};
  gmtime_r(&as_utc, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  return text;
}

// "1995-04-06T16:25:40" read as UTC, in seconds since 1970.
std::int64_t UnixTimeOf(const std::string& iso) {
  // Reads a number from fixed columns: year at 0, month at 5, day at 8, hour at 11, minute at 14,
  // second at 17. std::stoi works in base 10, so "08" is eight and not a bad octal number.
  const auto field = [&](std::size_t at, std::size_t size) {
    return std::stoi(iso.substr(at, size));
  };
  // Days since 1970-01-01 of the date, counting years from March so that
  // the leap day ends one.
  const int month = field(5, 2), year = field(0, 4) - (month <= 2);
  // An era is 400 years, after which the Gregorian leap pattern repeats. For 1995 the era is 4 and
  // the year within it 395.
  const int era = year / 400, of_era = year - era * 400;
  // Days since 1 March; (153 * m + 2) / 5 gives the lengths of the months before. April is m = 1,
  // which gives 31, so 6 April is day 31 + 6 - 1 = 36.
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + field(8, 2) - 1;
  // One more day for every fourth year, one less for every hundredth. 395 * 365 + 98 - 3 + 36 =
  // 144306 for the same date.
  const int day_of_era = of_era * 365 + of_era / 4 - of_era / 100 + day_of_year;
  // 719468 is the number of days from 1 March of year 0 to 1970-01-01. The example gives 4 *
  // 146097 + 144306 - 719468 = 9226 days. An earlier date comes out negative, which the case on
  // dates before 1970 relies on.
  const std::int64_t days = std::int64_t{era} * 146097 + day_of_era - 719468;
  // For the example, 9226 * 86400 + 59140 = 797185540. `days` is 64 bits wide, so the product is
  // too.
  return days * 86400 + field(11, 2) * 3600 + field(14, 2) * 60 + field(17, 2);
}

// Uses lstat, so a link would give its own time and not its target's. A path that can't be read
// gives -1, which makes the caller's comparison fail instead of ending the test.
std::int64_t MtimeOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

// "Sample Disk:Docs:Both" -> "DIR/Sample Disk/Docs/Both"
std::string HostPath(const std::string& dir, const std::string& path) {
  // Only the separators change. A Mac name holding "/" or another character that extraction
  // escapes would lead to the wrong host path, so callers pass plain names; the cases on hostile
  // names write out the host names themselves.
  std::string host = path;
  for (char& c : host) c = c == ':' ? '/' : c;
  return dir + "/" + host;
}

// The file `mac_path` as extraction in `form` left it in `dir`, checked
// against what hcopy -m gave of it: both forks, type, creator, flags, the
// date of the file that carries them and the manifest's row.
void ExpectExtractedAsHcopyGave(const std::string& form, const std::string& dir,
                                const std::string& mac_path, const MacFile& expected) {
  const std::string host = HostPath(dir, mac_path);
  MacFile got;
  // The file whose modification time is checked at the end: the plain data file for "appledouble"
  // and "data", the container for the other two forms.
  std::string dated = host;
  if (form == "appledouble" || form == "data") {
    got.data = ReadFile(host);
    const std::string leaf = host.substr(host.rfind('/') + 1);
    // Puts "._" before the last name only: "DIR/Sample Disk/Docs/Both" has its sidecar at
    // "DIR/Sample Disk/Docs/._Both".
    const std::string sidecar = host.substr(0, host.rfind('/') + 1) + "._" + leaf;
    if (form == "appledouble") {
      ASSERT_TRUE(FileExists(sidecar));
      ReadAppleDouble(ReadFile(sidecar), got);
      EXPECT_EQ(got.type, expected.type);
      EXPECT_EQ(got.creator, expected.creator);
      EXPECT_EQ(got.flags, expected.flags);
    } else {
      // The "data" form writes no sidecar, and a ".rsrc" file exists just when the resource fork
      // holds something. Type, creator and flags then have no file to carry them, and the manifest
      // row below is what checks them.
      EXPECT_FALSE(FileExists(sidecar));
      got.resource = FileExists(host + ".rsrc") ? ReadFile(host + ".rsrc") : "";
      EXPECT_EQ(FileExists(host + ".rsrc"), !expected.resource.empty());
    }
  } else if (form == "macbinary") {
    dated = host + ".bin";
    // MacBinary holds both dates in its header, so they are compared here as stored, besides the
    // host file's own time.
    got = FromMacBinary(ReadFile(dated));
    EXPECT_EQ(got.type, expected.type);
    EXPECT_EQ(got.creator, expected.creator);
    EXPECT_EQ(got.flags, expected.flags);
    EXPECT_EQ(got.created, expected.created);
    EXPECT_EQ(got.modified, expected.modified);
  } else {
    dated = host + ".as";
    // lsar's own reading of our AppleSingle: the forks' lengths.
    const std::string as = ReadFile(dated);
    // The AppleSingle magic number. A failure returns from this helper alone, and the caller's
    // loop goes on with the next file.
    ASSERT_EQ(Be32(as, 0), 0x00051600u);
    // The low byte of the 16-bit count at 24, enough for up to 255 entries. The table starts at 26
    // with 12 bytes an entry, for id, offset and length, so the second entry has its id at 38.
    const std::uint32_t entries = static_cast<std::uint8_t>(as[25]);
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint32_t id = Be32(as, 26 + 12 * i), at = Be32(as, 30 + 12 * i),
                          length = Be32(as, 34 + 12 * i);
      // Id 1 is the data fork, 2 the resource fork and 9 the Finder info, taken in whatever order
      // they stand. A fork without an entry stays empty in `got`, and so matches only a fork that
      // is empty in `expected`.
      if (id == 1) got.data = as.substr(at, length);
      if (id == 2) got.resource = as.substr(at, length);
      if (id == 9) {
        EXPECT_EQ(as.substr(at, 4), expected.type);
        EXPECT_EQ(as.substr(at + 4, 4), expected.creator);
      }
    }
  }
  // Reached by all four forms, since each branch has filled both forks of `got` by now.
  EXPECT_EQ(got.data, expected.data);
  EXPECT_EQ(got.resource, expected.resource);
  // Mac dates are local times without a zone. Files runs the program with TZ set to UTC, so the
  // host time must be the stored date less the constant offset. Widening first keeps dates before
  // 1970 negative.
  EXPECT_EQ(MtimeOf(dated), std::int64_t{expected.modified} - kMacEpochToUnix);
  // The manifest: type, creator, flags and both dates as hcopy gives them.
  const std::string manifest =
      ReadFile(dir + "/" + mac_path.substr(0, mac_path.find(':')) + ".manifest.csv");
  // The manifest stands beside the volume's folder and is named after the text before the first
  // colon. The newline before the path and the comma after it anchor the whole field, so "Both"
  // can't match a longer name. A path that the CSV puts in quotes would not be found this way.
  const std::size_t row = manifest.find("\n" + mac_path + ",");
  ASSERT_NE(row, std::string::npos);
  char flags[8];
  std::snprintf(flags, sizeof flags, "%04X", expected.flags);
  // From the character after the newline up to the next newline, neither included.
  const std::string line = manifest.substr(row + 1, manifest.find('\n', row + 1) - row - 1);
  // One string with its commas checks the columns' order as well as their values: kind, type,
  // creator, flags as four hex digits, created, modified.
  EXPECT_NE(line.find(",file," + expected.type + "," + expected.creator + "," + flags + "," +
                      IsoOf(expected.created) + "," + IsoOf(expected.modified) + ","),
            std::string::npos)
      << line;
}

// The sample volume, mounted by hfsutils for hcopy.
class FilesSample : public ::testing::Test {
 protected:
  // The image has to exist before hmount can take it. Mounting makes it the volume that later
  // hcopy commands work on, which Hcopy needs.
  void SetUp() override {
    sample_ = hfs::test::MakeSampleVolume(maker_);
    image_ = maker_.Path("sample.img");
    maker_.Tool("hmount", {image_});
  }
  // GoogleTest calls this even after a fatal failure in the test's body, so a failed case doesn't
  // leave its volume mounted for the next one.
  void TearDown() override { maker_.Unmount(); }

  // Drops the volume's name, since the path is relative to the root of the mounted volume: "Sample
  // Disk:Docs:Both" becomes ":Docs:Both". A path without a colon would make substr throw.
  MacFile Hcopy(const std::string& path) {
    const std::string mac = path.substr(path.find(':'));
    const std::string out = maker_.Path("hcopy.bin");
    // The same output name serves every call. Without the removal, an hcopy that wrote nothing
    // could leave the file before it to be read as this one.
    std::filesystem::remove(out);
    maker_.Tool("hcopy", {"-m", mac, out});
    return FromMacBinary(ReadFile(out));
  }

  hfs::test::VolumeMaker maker_;
  // What was put on the volume, with a copy of the image's bytes. Several cases take files.back()
  // to be "Big", the 100,000-byte file they damage.
  hfs::test::SampleVolume sample_;
  std::string image_;
  // For cases that extract once into it. Loops over the forms make a fresh folder each time,
  // because a second extraction into the same place would go to "Sample Disk-2".
  TempDir out_;
};

// Runs one extraction per form, then asks hcopy for each file of the volume and compares. The byte
// total in the end line counts both forks of the 8 files, and on an undamaged volume that line is
// all that standard error may hold.
TEST_F(FilesSample, EveryFormGivesBackWhatHcopyGives) {
  for (const std::string form : {"appledouble", "macbinary", "applesingle", "data"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    const RunResult run = Files({"extract", "-C", dir.path(), "--forks=" + form, image_});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "Extracted 8 files (109760 bytes) of 'Sample Disk' into " + dir.path() +
                           "/Sample Disk: 8 intact, 0 damaged\n");
    for (const hfs::test::SampleFile& sample : sample_.files) {
      SCOPED_TRACE(sample.path);
      const MacFile expected = Hcopy(sample.path);
      ExpectExtractedAsHcopyGave(form, dir.path(), sample.path, expected);
    }
    // Folders are dated too: by the manifest's date, stored as UTC here.
    const std::string manifest = ReadFile(dir / "Sample Disk.manifest.csv");
    const std::size_t row = manifest.find("Sample Disk:Docs,");
    ASSERT_NE(row, std::string::npos);
    // Skips to the row's modification date. ",folder,,," is 10 characters with the empty type and
    // creator, then come 4 of flags, a comma, 19 of the creation date and a comma, 35 in all; the
    // date itself is 19 long.
    const std::string stored = manifest.substr(manifest.find(",folder,,,", row) + 35, 19);
    EXPECT_EQ(MtimeOf(dir / "Sample Disk/Docs"), UnixTimeOf(stored)) << stored;
  }
}

TEST_F(FilesSample, UnarMergesOurAppleDoubleAndReadsOurAppleSingle) {
  // No --forks is given, and the sidecar copied below shows that AppleDouble is the default form.
  ASSERT_EQ(Files({"extract", "-C", out_.path(), image_}).exit_code, 0);
  const std::string docs = out_ / "Sample Disk/Docs";
  // A zip as macOS's Archive Utility makes it: NAME and __MACOSX/._NAME.
  TempDir zip_dir;
  std::filesystem::create_directories(zip_dir / "__MACOSX");
  std::filesystem::copy_file(docs + "/Both", zip_dir / "Both");
  std::filesystem::copy_file(docs + "/._Both", zip_dir / "__MACOSX/._Both");
  // Run inside zip_dir with relative names, so that "Both" and "__MACOSX" are at the top of the
  // archive, where unpackers look for the pair.
  ASSERT_EQ(Tool("zip", {"-q", "-r", "both.zip", "Both", "__MACOSX"}, zip_dir.path()).exit_code, 0);
  // The type and creator are only in the sidecar, so finding them in the listing shows that lsar
  // has parsed our AppleDouble and tied it to a file.
  const RunResult listed = Tool("lsar", {"-L", zip_dir / "both.zip"});
  EXPECT_NE(listed.out.find("Is a Mac OS resource fork"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("TEXT"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("ttxt"), std::string::npos) << listed.out;
  TempDir unpacked;
  ASSERT_EQ(
      Tool("unar", {"-q", "-k", "hidden", "-o", unpacked.path(), zip_dir / "both.zip"}).exit_code,
      0);
  const MacFile expected = Hcopy("Sample Disk:Docs:Both");
  EXPECT_EQ(ReadFile(unpacked / "Both"), expected.data);
  // unar has written its own sidecar, and the first 82 bytes of header and Finder info are passed
  // over to get at the fork.
  EXPECT_EQ(ReadFile(unpacked / "._Both").substr(82), expected.resource);

  TempDir single;
  ASSERT_EQ(Files({"extract", "-C", single.path(), "--forks=applesingle", image_}).exit_code, 0);
  const RunResult as = Tool("lsar", {"-L", single / "Sample Disk/Docs/Both.as"});
  EXPECT_NE(as.out.find("TEXT"), std::string::npos) << as.out;
  EXPECT_NE(as.out.find("700"), std::string::npos) << as.out;  // the resource fork's length
}

TEST_F(FilesSample, MacunpackReadsOurMacBinary) {
  ASSERT_EQ(Files({"extract", "-C", out_.path(), "--forks=macbinary", image_}).exit_code, 0);
  TempDir unpacked;
  const std::string bin = ReadFile(out_ / "Sample Disk/Docs/Both.bin");
  // A lambda called on the spot lets `run` stay const. Tool can't be used here because macunpack
  // gets the file on standard input.
  const RunResult run = [&] {
    testing_support::RunOptions options;
    options.input = bin;
    options.cwd = unpacked.path();
    return RunProgram(testing_support::FindTool("macunpack"), {"-3"}, options);
  }();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const MacFile expected = Hcopy("Sample Disk:Docs:Both");
  // With -3, macunpack writes the data fork, the resource fork and the header as three files. Type
  // and creator are the 8 bytes at 65 of the header, the place FromMacBinary reads them from.
  EXPECT_EQ(ReadFile(unpacked / "Both.data"), expected.data);
  EXPECT_EQ(ReadFile(unpacked / "Both.rsrc"), expected.resource);
  EXPECT_EQ(ReadFile(unpacked / "Both.info").substr(65, 8), "TEXTttxt");
}

TEST_F(FilesSample, DfxmlIsWellFormedAndItsByteRunsGiveEachFork) {
  const RunResult run = Files({"manifest", "--format=dfxml", image_});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  WriteFile(out_ / "sample.dfxml", run.out);
  // The script joins each fork from the image bytes that its byte runs name, in document order,
  // and checks length and SHA-256 against the same entry. Objects without a size are passed over.
  // A failed assert ends Python with a non-zero code and its message on standard error, which the
  // check below prints.
  const std::string check =
      "import hashlib, sys, xml.etree.ElementTree as ET\n"
      "ns = {'d': 'http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML'}\n"
      "image = open(sys.argv[2], 'rb').read()\n"
      "count = 0\n"
      "for f in ET.parse(sys.argv[1]).getroot().iter('{%s}fileobject' % ns['d']):\n"
      "    size = f.find('d:filesize', ns)\n"
      "    if size is None: continue\n"
      "    data = b''.join(image[int(r.get('img_offset')):int(r.get('img_offset')) + "
      "int(r.get('len'))]\n"
      "                    for r in f.iter('{%s}byte_run' % ns['d']))\n"
      "    assert len(data) == int(size.text), f.find('d:filename', ns).text\n"
      "    assert hashlib.sha256(data).hexdigest() == f.find('d:hashdigest', ns).text\n"
      "    count += 1\n"
      "print(count)\n";
  WriteFile(out_ / "check.py", check);
  const RunResult checked = Tool("python3", {out_ / "check.py", out_ / "sample.dfxml", image_});
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  // Pins the count too: with no file objects at all, the script would have no assertion to fail
  // and would still end with 0.
  EXPECT_EQ(checked.out, "16\n");  // 8 files, two forks each
}

TEST_F(FilesSample, AnExistingFolderOrALinkInDirIsNeverWrittenThrough) {
  TempDir outside;
  // Both "Sample Disk" and "Sample Disk-2" are taken before the run, the second by a link to a
  // folder elsewhere. The link counts as taken even though it leads to an empty folder, so the
  // files must go to "-3".
  std::filesystem::create_directory(out_ / "Sample Disk");
  WriteFile(out_ / "Sample Disk/mine", "mine");
  ::symlink(outside.path().c_str(), (out_ / "Sample Disk-2").c_str());
  const RunResult run = Files({"extract", "-C", out_.path(), image_});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("into " + out_.path() + "/Sample Disk-3:"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(out_ / "Sample Disk/mine"), "mine");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_TRUE(FileExists(out_ / "Sample Disk-3/Docs/Both"));
  // The manifest takes the same suffix as the folder, so the two still belong together.
  EXPECT_TRUE(FileExists(out_ / "Sample Disk-3.manifest.csv"));
}

TEST_F(FilesSample, AFileOnAMarkedSectorComesOutDamagedOrIsSkipped) {
  // The image file is about to be rewritten, so hfsutils must not have it mounted meanwhile. It is
  // mounted again afterwards, because TearDown unmounts it.
  maker_.Unmount();
  // The second 512 bytes of "Big" lie on a sector the rescue could not read.
  const hfs::test::SampleFile& big = sample_.files.back();
  ASSERT_EQ(big.path, "Sample Disk:Big");
  std::string image = ReadFile(image_);
  // Looks the sector up by 64 bytes of the file's content at fork offset 512. The assertion stops
  // the case if no sector past 0 was found, before the number is used to work out a byte offset.
  const long sector = hfs::test::FindSector(sample_.image, big.data.substr(512, 64));
  ASSERT_GT(sector, 0);
  // The marker is made from the number of the sector it fills, so each damaged sector needs its
  // own. It is 512 bytes long, and so the replacement moves nothing after it.
  const auto marker = rescue::UnreadMarker(static_cast<int>(sector));
  image.replace(static_cast<std::size_t>(sector) * 512, 512,
                std::string(marker.begin(), marker.end()));
  WriteFile(image_, image);
  maker_.Tool("hmount", {image_});

  const RunResult kept = Files({"extract", "-C", out_.path(), image_});
  // Exit code 1 although every file was written: damage found is reported through the code, and
  // wrong usage gets 2, as the command-line case shows.
  EXPECT_EQ(kept.exit_code, 1);
  // Ranges in reports are fork offsets with both ends included. One bad sector at the fork's
  // second 512 bytes is therefore 512-1023.
  EXPECT_EQ(kept.err, "Extracted 8 files (109760 bytes) of 'Sample Disk' into " + out_.path() +
                          "/Sample Disk: 7 intact, 1 damaged\n"
                          "damaged: Sample Disk/Big: data fork bytes 512-1023\n");
  const std::string got = ReadFile(out_ / "Sample Disk/Big");
  // The damaged file is kept whole with the marker in its place, so that the bytes after it stay
  // at their right offsets.
  EXPECT_EQ(got.substr(512, 512), std::string(marker.begin(), marker.end()));
  EXPECT_EQ(got.substr(1024), big.data.substr(1024));
  const std::string manifest = ReadFile(out_ / "Sample Disk.manifest.csv");
  // The last columns of a row: the state, the data fork's damaged range and the resource fork's,
  // empty here.
  EXPECT_NE(manifest.find(",damaged,512-1023,\n"), std::string::npos) << manifest;

  TempDir skipped;
  const RunResult skip = Files({"extract", "-C", skipped.path(), "--damaged=skip", image_});
  EXPECT_EQ(skip.exit_code, 1);
  // 109760 bytes less the 100000 of "Big" leave 9760. A skipped file is not counted among those
  // extracted, but the run still ends with 1.
  EXPECT_NE(skip.err.find("7 files (9760 bytes)"), std::string::npos) << skip.err;
  EXPECT_NE(skip.err.find("skipped: Sample Disk/Big: data fork bytes 512-1023\n"),
            std::string::npos);
  EXPECT_FALSE(FileExists(skipped / "Sample Disk/Big"));

  // list ends with trakkel-rescue's own report of the same image.
  const RunResult listed = Files({"list", image_});
  EXPECT_EQ(listed.exit_code, 1);
  const RunResult rescue =
      RunProgram(testing_support::ProgramPath("trakkel-rescue"), {"--list", image_});
  // The rescue tool prints other lines first, so its output is cut at the volume's heading. The
  // listing must end with exactly that text.
  const std::string report = rescue.out.substr(rescue.out.find("HFS volume Sample Disk"));
  EXPECT_TRUE(listed.out.ends_with(report)) << listed.out << "\n----\n" << report;
}

// The byte where an HFS image's catalog file starts: its first extent from
// the master directory block, in allocation blocks from the first one.
std::size_t CatalogStart(const std::string& image) {
  // Two bytes, high byte first, through unsigned casts so that values of 0x80 and over don't turn
  // negative.
  const auto be16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(image[at])) << 8 |
           static_cast<std::uint8_t>(image[at + 1]);
  };
  // The master directory block starts at byte 1024. It gives the allocation block size at 20, the
  // sector of the first allocation block at 28 and the first block of the catalog's first extent
  // at 150. With sector 16, block 20 and blocks of 512 bytes, the catalog starts at 16 * 512 + 20
  // * 512 = 18432.
  const std::uint32_t block_size = Be32(image, 1024 + 20);
  return be16(1024 + 28) * 512 + std::size_t{be16(1024 + 150)} * block_size;
}

// The sector as trakkel-rescue leaves one it could not read.
void MarkUnread(std::string& image, std::size_t sector) {
  // `sector` counts from the start of the image and goes into the marker itself, so a number
  // relative to the catalog would give the wrong text as well as the wrong place.
  const auto marker = rescue::UnreadMarker(static_cast<int>(sector));
  image.replace(sector * 512, 512, std::string(marker.begin(), marker.end()));
}

TEST(FilesDamage, ALostCatalogLeafLeavesEveryOtherFileAndNamesTheGap) {
  hfs::test::VolumeMaker maker;
  maker.Format("many.img", "Many");
  // Forty small files are enough to fill more than one catalog leaf. Names sort as text, so "File
  // 29" is followed by "File 3", "File 30", "File 31" and then "File 32".
  for (int i = 1; i <= 40; ++i)
    maker.CopyIn(":File " + std::to_string(i), "file " + std::to_string(i));
  maker.Unmount();
  std::string image = ReadFile(maker.Path("many.img"));
  // Catalog node 2, a leaf on hformat's volume: the MDB's catalog extent.
  const std::size_t sector = CatalogStart(image) / 512 + 2;
  // Byte 8 of a B-tree node is its kind, and 0xFF marks a leaf. Nodes are 512 bytes, one to a
  // sector, so node 2 lies two sectors after the catalog's start. The check stops the case if the
  // volume was laid out otherwise.
  ASSERT_EQ(image[sector * 512 + 8], '\xFF');  // a leaf
  MarkUnread(image, sector);
  WriteFile(maker.Path("many.img"), image);
  TempDir out;
  const RunResult run = Files({"extract", "-C", out.path(), maker.Path("many.img")});
  EXPECT_EQ(run.exit_code, 1);
  // The lost leaf held "File 3", "File 30" and "File 31", so 37 of 40 files are left. All forty
  // hold 9 * 6 + 31 * 7 = 271 bytes, and 271 - 6 - 7 - 7 = 251. The gap is named by the last entry
  // before it and the first after it.
  EXPECT_EQ(run.err,
            "Extracted 37 files (251 bytes) of 'Many' into " + out.path() +
                "/Many: 37 intact, 0 damaged\n"
                "catalog unreadable at node 2: it lies on unread sector " +
                std::to_string(sector) +
                "\n"
                "may be missing: entries after \"File 29\" and before \"File 32\" in Many\n");
  EXPECT_EQ(ReadFile(out / "Many/File 29"), "file 29");
  EXPECT_FALSE(FileExists(out / "Many/File 30"));
}

// The first catalog leaf holds the root's records and the threads of the
// folders: without it the files of :Sub have no path, and come out in a
// folder of their own that no entry of the volume makes.
TEST(FilesDamage, FilesThatLostTheirFolderComeOutInTheUnknownFolder) {
  hfs::test::VolumeMaker maker;
  maker.Format("lost.img", "Lost");
  maker.Tool("hmkdir", {":Sub"});
  for (int i = 1; i <= 40; ++i)
    maker.CopyIn(":Sub:File " + std::to_string(i), "file " + std::to_string(i));
  maker.Unmount();
  std::string image = ReadFile(maker.Path("lost.img"));
  const std::size_t catalog = CatalogStart(image);
  // Node 0 is the B-tree's header node. After its 14-byte descriptor comes the header record, with
  // the number of the first leaf at byte 10, so the leaf is found from the volume and not assumed.
  const std::size_t sector = catalog / 512 + Be32(image, catalog + 14 + 10);  // first leaf
  MarkUnread(image, sector);
  WriteFile(maker.Path("lost.img"), image);
  TempDir out;
  const RunResult run = Files({"extract", "-C", out.path(), maker.Path("lost.img")});
  EXPECT_EQ(run.exit_code, 1);
  // The files' own records lie in later leaves, so all 40 come out with their 271 bytes. What is
  // lost is the name and place of folder 16, the first ID that HFS gives to an entry made by the
  // user.
  EXPECT_EQ(run.err, "Extracted 40 files (271 bytes) of 'Lost' into " + out.path() +
                         "/Lost: 40 intact, 0 damaged\n"
                         "catalog unreadable at node 1: it lies on unread sector " +
                         std::to_string(sector) +
                         "\n"
                         "may be missing: all entries in Lost\n"
                         "may be missing: entries before \"File 1\" in <unknown folder 16>\n");
  EXPECT_EQ(ReadFile(out / "Lost/(unknown folder)/File 1"), "file 1");
  EXPECT_EQ(ReadFile(out / "Lost/(unknown folder)/File 40"), "file 40");
}

// A catalog that declares a fork of 400 MB on a volume of 800 KiB, its
// one block placed: the file comes out at the declared length, zeros past
// its block and listed damaged, and the zeros take no room on the disk.
TEST(FilesDamage, AForkFarLongerThanItsExtentsComesOutAtItsLengthDamaged) {
  hfs::test::VolumeMaker maker;
  maker.Format("long.img", "Long", 819200);
  maker.CopyIn(":Letter", "Dear Anna,\r");
  maker.Unmount();
  std::string image = ReadFile(maker.Path("long.img"));
  // The file's catalog record: its key's name, then the record (at an even
  // offset), whose data fork's logical length is at byte 26.
  const std::size_t name = image.find("\x06Letter");
  ASSERT_NE(name, std::string::npos);
  // An HFS catalog key is a length byte, a reserved byte, 4 bytes of parent ID, then the name's
  // length and the name. The key thus starts 6 bytes before the name's length byte, and the record
  // follows the key. A key length of 12 at an even offset gives 13 bytes on, which the next line
  // rounds up to 14.
  std::size_t record = name - 6 + 1 + static_cast<std::uint8_t>(image[name - 6]);
  record += record % 2;
  ASSERT_EQ(image[record], 2);  // a file record
  const std::uint32_t length = 400'000'000;
  // Writes the length high byte first, with shifts of 24, 16, 8 and 0: 400,000,000 is 0x17D78400,
  // stored as 17 D7 84 00. The extents are left alone, so the record still places a single block.
  for (int i = 0; i < 4; ++i) image[record + 26 + i] = static_cast<char>(length >> (24 - 8 * i));
  WriteFile(maker.Path("long.img"), image);

  TempDir out;
  const RunResult run = Files({"extract", "-C", out.path(), maker.Path("long.img")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // The one placed block is 512 bytes, so everything from byte 512 to the last, 399999999, is both
  // damaged and unplaced.
  EXPECT_EQ(run.err, "Extracted 1 file (400000000 bytes) of 'Long' into " + out.path() +
                         "/Long: 0 intact, 1 damaged\n"
                         "damaged: Long/Letter: data fork bytes 512-399999999\n"
                         "unplaced: data fork bytes 512-399999999 of Long:Letter\n");
  struct stat info;
  ASSERT_EQ(::stat((out / "Long/Letter").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, length);
#ifndef _WIN32  // no st_blocks there; the case makes its volume with hfsutils
  EXPECT_LT(info.st_blocks * 512, 1 << 20);  // the zeros are a hole
#endif
  const int fd = ::open((out / "Long/Letter").c_str(), O_RDONLY);
  char start[16];
  // Reads just the first 16 bytes, so that the 400 MB file is never loaded into memory.
  ASSERT_EQ(::read(fd, start, sizeof start), 16);
  ::close(fd);
  // The text is 11 bytes long and the 5 after it are zeros from the rest of its block, which the
  // greater declared length now makes part of the file.
  EXPECT_EQ(std::string(start, 16), std::string("Dear Anna,\r") + std::string(5, '\0'));
  EXPECT_NE(ReadFile(out / "Long.manifest.csv").find(",400000000,0,"), std::string::npos);
  EXPECT_NE(ReadFile(out / "Long.manifest.csv").find(",damaged,512-399999999,\n"),
            std::string::npos);
}

// A volume of 40 MB (allocation blocks of 1024 bytes) holding forks of
// several megabytes, larger than the piece extraction reads at a time and
// not a multiple of it, so that every form is written across pieces.
class FilesLarge : public ::testing::Test {
 protected:
  // The commands after Format work on the volume it made, so no hmount is needed here. The volume
  // stays mounted for Hcopy until TearDown or a case unmounts it.
  void SetUp() override {
    maker_.Format("large.img", "Large", 40 << 20);
    maker_.CopyInForks(":Movie", "MooV", "TVOD", data_, resource_);
    maker_.Tool("hmkdir", {":Deep"});
    maker_.CopyIn(":Deep:Plain", plain_);
    image_ = maker_.Path("large.img");
  }
  void TearDown() override { maker_.Unmount(); }

  // Takes a path that already starts with a colon, unlike the sample fixture's Hcopy, which cuts
  // the volume's name off.
  MacFile Hcopy(const std::string& mac_path) {
    const std::string out = maker_.Path("hcopy.bin");
    std::filesystem::remove(out);
    maker_.Tool("hcopy", {"-m", mac_path, out});
    return FromMacBinary(ReadFile(out));
  }

  hfs::test::VolumeMaker maker_;
  // Set with the object, before SetUp uses them. The sizes are 3146728, 2097485 and 1048577 bytes,
  // none of them a multiple of 512 or 128, so padding and a part-filled last block come into play.
  const std::string data_ = testing_support::PatternBytes((3 << 20) + 1000, 31);
  const std::string resource_ = testing_support::PatternBytes((2 << 20) + 333, 32);
  const std::string plain_ = testing_support::PatternBytes((1 << 20) + 1, 33);
  std::string image_;
};

TEST_F(FilesLarge, ForksOfSeveralMegabytesComeOutInEveryFormAsHcopyGivesThem) {
  const MacFile expected = Hcopy(":Movie");
  // First shows that hcopy gives back what was put in. Only then is its reading used to judge the
  // four forms.
  ASSERT_EQ(expected.data, data_);
  ASSERT_EQ(expected.resource, resource_);
  for (const std::string form : {"appledouble", "macbinary", "applesingle", "data"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    const RunResult run = Files({"extract", "-C", dir.path(), "--forks=" + form, image_});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string host = dir / "Large/Movie";
    MacFile got;
    std::string dated = host;
    if (form == "appledouble") {
      got.data = ReadFile(host);
      ReadAppleDouble(ReadFile(dir / "Large/._Movie"), got);
    } else if (form == "data") {
      got.data = ReadFile(host);
      got.resource = ReadFile(host + ".rsrc");
      // This form carries no type or creator, so they are filled in from `expected` for the shared
      // check below, which proves nothing about them here.
      got.type = expected.type;
      got.creator = expected.creator;
    } else if (form == "macbinary") {
      dated = host + ".bin";
      got = FromMacBinary(ReadFile(dated));
      EXPECT_EQ(got.created, expected.created);
      // Both forks must be padded, the last one too: 128 + 3146752 + 2097536 = 5244416 bytes.
      EXPECT_EQ(ReadFile(dated).size(),
                128 + (data_.size() + 127) / 128 * 128 + (resource_.size() + 127) / 128 * 128);
    } else {
      dated = host + ".as";
      const std::string as = ReadFile(dated);
      for (std::uint32_t i = 0; i < static_cast<std::uint8_t>(as[25]); ++i) {
        const std::uint32_t id = Be32(as, 26 + 12 * i), at = Be32(as, 30 + 12 * i),
                            length = Be32(as, 34 + 12 * i);
        if (id == 1) got.data = as.substr(at, length);
        if (id == 2) got.resource = as.substr(at, length);
        if (id == 9) got.type = as.substr(at, 4), got.creator = as.substr(at + 4, 4);
      }
    }
    // Compared with == inside EXPECT_TRUE, so that a failure prints a size and not megabytes of
    // binary.
    EXPECT_TRUE(got.data == expected.data) << got.data.size();
    EXPECT_TRUE(got.resource == expected.resource) << got.resource.size();
    EXPECT_EQ(got.type + got.creator, "MooVTVOD");
    EXPECT_EQ(MtimeOf(dated), std::int64_t{expected.modified} - kMacEpochToUnix);
    const std::string plain = dir / "Large/Deep/Plain";
    // In the other two forms this file has a container around it, so its bytes can't be compared
    // directly.
    if (form == "appledouble" || form == "data") {
      EXPECT_TRUE(ReadFile(plain) == plain_);
    }
    // The manifest's digests are those of the forks as hcopy gives them.
    const std::string manifest = ReadFile(dir / "Large.manifest.csv");
    WriteFile(dir / "data", expected.data);
    WriteFile(dir / "rsrc", expected.resource);
    for (const std::string fork : {"data", "rsrc"}) {
      const RunResult sum = Tool("sha256sum", {dir / fork});
      // sha256sum prints 64 hex digits, then the file's name; the digits alone are looked for
      // anywhere in the manifest.
      EXPECT_NE(manifest.find(sum.out.substr(0, 64)), std::string::npos) << fork;
    }
  }
}

TEST_F(FilesLarge, AMarkerPastTheFirstDisketteMarksItsFileDamaged) {
  maker_.Unmount();
  std::string image = ReadFile(image_);
  // FindSector takes a vector of bytes, while the editing below works on the string, hence two
  // copies.
  const std::vector<std::uint8_t> bytes(image.begin(), image.end());
  // The sector holding the data fork's bytes from 2 MiB on, far past the
  // 2880 sectors of a diskette.
  const long sector = hfs::test::FindSector(bytes, data_.substr(2 << 20, 64));
  ASSERT_GT(sector, 2880);
  const auto marker = rescue::UnreadMarker(static_cast<int>(sector));
  image.replace(static_cast<std::size_t>(sector) * 512, 512,
                std::string(marker.begin(), marker.end()));
  WriteFile(image_, image);
  maker_.Tool("hmount", {image_});
  TempDir out;
  const RunResult run = Files({"extract", "-C", out.path(), image_});
  EXPECT_EQ(run.exit_code, 1);
  // The total is 3146728 + 2097485 + 1048577 = 6292790. The bad sector starts at 2 MiB, 2097152,
  // and ends 511 bytes later.
  EXPECT_EQ(run.err, "Extracted 2 files (6292790 bytes) of 'Large' into " + out.path() +
                         "/Large: 1 intact, 1 damaged\n"
                         "damaged: Large/Movie: data fork bytes 2097152-2097663\n");
  const std::string got = ReadFile(out / "Large/Movie");
  EXPECT_EQ(got.substr(2 << 20, 512), std::string(marker.begin(), marker.end()));
  EXPECT_TRUE(got.substr((2 << 20) + 512) == data_.substr((2 << 20) + 512));
}

// An 800K volume and ddrescue's map of its 819,200 bytes (not a 1.44 MB
// diskette's): the sector the map lists as bad is the file's damage.
TEST(FilesMaps, AMapOfAn800KDiskNamesTheFilesUnreadBytes) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker, 819200);
  const hfs::test::SampleFile& big = sample.files.back();
  const long sector = hfs::test::FindSector(sample.image, big.data.substr(1024, 64));
  ASSERT_GT(sector, 0);
  char map[256];
  // The map has three ranges that together cover the disk: read up to the sector, 0x200 bytes bad,
  // read from there to byte 819200. For sector 100 the bad range would start at 0x0000C800.
  std::snprintf(map, sizeof map,
                "# Mapfile. Created by GNU ddrescue\n0x00000000 + 1\n0x00000000 0x%08lX +\n"
                "0x%08lX 0x00000200 -\n0x%08lX 0x%08lX +\n",
                sector * 512, sector * 512, (sector + 1) * 512, 819200 - (sector + 1) * 512);
  const std::string image = maker.Path("sample.img");
  WriteFile(image + ".map", map);
  TempDir out;
  // No option names the map: it is found because it is called like the image with ".map" added.
  const RunResult run = Files({"extract", "-C", out.path(), image});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "Extracted 8 files (109760 bytes) of 'Sample Disk' into " + out.path() +
                         "/Sample Disk: 7 intact, 1 damaged\n"
                         "damaged: Sample Disk/Big: data fork bytes 1024-1535\n");
  const RunResult listed = Files({"list", image});
  EXPECT_EQ(listed.exit_code, 1);
  EXPECT_NE(listed.out.find("damaged: data fork bytes 1024-1535 of Sample Disk:Big\n"),
            std::string::npos)
      << listed.out;
  // A map of a disk far larger than the volume (ddrescue's of the whole
  // hard disk an 800K volume was cut from), all read: nothing is damaged.
  WriteFile(image + ".map", "# Mapfile\n0x00000000 + 1\n0x00000000 0x80000000 +\n");
  // The map's one range is 0x80000000 bytes, 2 GiB, against a volume of 819200. Its size alone
  // must not make it refused or count as damage.
  const RunResult whole = Files({"list", image});
  EXPECT_EQ(whole.exit_code, 0) << whole.out;
  EXPECT_EQ(whole.out.find("damaged"), std::string::npos) << whole.out;
  // A map that ends before the image's volume does: the rest is unread.
  std::snprintf(map, sizeof map, "# Mapfile\n0x00000000 + 1\n0x00000000 0x%08lX +\n",
                sector * 512 + 1024);
  WriteFile(image + ".map", map);
  TempDir short_map;
  const RunResult cut = Files({"extract", "-C", short_map.path(), image});
  EXPECT_EQ(cut.exit_code, 1);
  // `sector` holds the file's bytes from 1024 on, so a map ending 1024 bytes after its start
  // covers the fork up to 2048. All the rest, up to the last byte 99999, is unread.
  EXPECT_NE(cut.err.find("damaged: Sample Disk/Big: data fork bytes 2048-99999\n"),
            std::string::npos)
      << cut.err;
  // An image that ends early (here inside a sector) beside a map of the
  // whole disk: what it lacks is unread, whatever the map says, and reads
  // as zeros.
  std::snprintf(map, sizeof map, "# Mapfile\n0x00000000 + 1\n0x00000000 0x000C8000 +\n");
  // 0x000C8000 is 819200, so this map calls the whole disk read while the image is about to lose
  // its end.
  WriteFile(image + ".map", map);
  const long first = hfs::test::FindSector(sample.image, big.data.substr(0, 64));
  ASSERT_GT(first, 0);
  // Keeps four whole sectors of the file and 100 bytes of a fifth. A sector only partly there
  // counts as unread, so the damage starts at 2048 and not at 2148.
  std::filesystem::resize_file(image, static_cast<std::size_t>(first) * 512 + 2048 + 100);
  TempDir short_image;
  const RunResult shorter = Files({"extract", "-C", short_image.path(), image});
  EXPECT_EQ(shorter.exit_code, 1);
  EXPECT_NE(shorter.err.find("damaged: Sample Disk/Big: data fork bytes 2048-99999\n"),
            std::string::npos)
      << shorter.err;
  const std::string got = ReadFile(short_image / "Sample Disk/Big");
  EXPECT_EQ(got.substr(0, 2048), big.data.substr(0, 2048));
  // From 2148 on, the image holds nothing and the file is filled with zeros up to its length of
  // 100000. The 100 bytes before that are left unchecked.
  EXPECT_EQ(got.substr(2048 + 100), std::string(100000 - 2148, '\0'));
}

// An image that ends early and has no map: what its volume claims past
// the image's end was never read, and every command says so as it does
// for the same image beside a map of the whole disk.
TEST(FilesMaps, AnImageCutShortWithoutAMapTellsItsFileDamaged) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker, 819200);
  const hfs::test::SampleFile& big = sample.files.back();
  const long first = hfs::test::FindSector(sample.image, big.data.substr(0, 64));
  ASSERT_GT(first, 0);
  const std::string image = maker.Path("sample.img");
  // The same cut as in the case with a map, so the same range 2048-99999 is expected from list,
  // extract and manifest alike, each with exit code 1.
  std::filesystem::resize_file(image, static_cast<std::size_t>(first) * 512 + 2048 + 100);
  const RunResult listed = Files({"list", image});
  EXPECT_EQ(listed.exit_code, 1);
  EXPECT_NE(listed.out.find("damaged: data fork bytes 2048-99999 of Sample Disk:Big\n"),
            std::string::npos)
      << listed.out;
  TempDir out;
  const RunResult extracted = Files({"extract", "-C", out.path(), image});
  EXPECT_EQ(extracted.exit_code, 1);
  EXPECT_NE(extracted.err.find("damaged: Sample Disk/Big: data fork bytes 2048-99999\n"),
            std::string::npos)
      << extracted.err;
  EXPECT_EQ(ReadFile(out / "Sample Disk/Big").substr(0, 2048), big.data.substr(0, 2048));
  const RunResult manifest = Files({"manifest", image});
  EXPECT_EQ(manifest.exit_code, 1);
  EXPECT_NE(manifest.out.find(",damaged,2048-99999,"), std::string::npos) << manifest.out;
}

// The files' forks are in more pieces than a catalog record has room for, so their content comes
// out right only if the extents overflow file is followed too.
TEST(FilesFragments, ForksInOverflowExtentsComeOutWhole) {
  hfs::test::VolumeMaker maker;
  const hfs::test::FragVolume frag = hfs::test::MakeFragVolume(maker);
  TempDir out;
  const RunResult run = Files({"extract", "-C", out.path(), maker.Path("frag.img")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const hfs::test::SampleFile& file : frag.files) {
    std::string host = file.path;
    for (char& c : host) c = c == ':' ? '/' : c;
    EXPECT_EQ(ReadFile(out / host), file.data) << file.path;
  }
}

TEST_F(FilesSample, TheMapOfTheRawImageServesItsDiskCopyAndIsFoundBesideIt) {
  // The map of sample.img lists the sector holding the second 512 bytes of
  // "Big" as bad; the DiskCopy image sample.dc42 holds the same disk.
  const hfs::test::SampleFile& big = sample_.files.back();
  const long sector = hfs::test::FindSector(sample_.image, big.data.substr(512, 64));
  ASSERT_GT(sector, 0);
  char map[256];
  // The last range ends at 1474560 bytes, the 2880 sectors of this diskette. Offsets count from
  // the start of the disk, not of the image file, and so the map fits the DiskCopy image despite
  // its header of 84 bytes.
  std::snprintf(map, sizeof map,
                "# Mapfile\n0x00000000 + 1\n0x00000000 0x%08lX +\n0x%08lX 0x00000200 -\n"
                "0x%08lX 0x%08lX +\n",
                sector * 512, sector * 512, (sector + 1) * 512, 1474560 - (sector + 1) * 512);
  const std::string raw = ReadFile(image_);
  std::string dc42(84, '\0');
  dc42[0] = 11;
  dc42.replace(1, 11, "Sample Disk");
  // The DiskCopy header gives the size of the disk's data at 64, high byte first: 0x00168000 is
  // 1474560. The tag size after it stays 0, as no tags follow the sectors.
  dc42.replace(64, 4, std::string("\x00\x16\x80\x00", 4));
  dc42[80] = 3;
  dc42[81] = 2;
  dc42[82] = 1;
  WriteFile(out_ / "sample.dc42", dc42 + raw);
  WriteFile(out_ / "sample.img.map", map);
  // Only sample.dc42 is in this folder, not sample.img, and yet "sample.img.map" is found and
  // applied to it.
  const RunResult beside = Files({"list", out_ / "sample.dc42"});
  EXPECT_EQ(beside.exit_code, 1);
  EXPECT_NE(beside.out.find("damaged: data fork bytes 512-1023 of Sample Disk:Big\n"),
            std::string::npos)
      << beside.out;
  // Named with -m, the map serves any image of that disk.
  WriteFile(out_ / "elsewhere.map", map);
  TempDir into;
  const RunResult named =
      Files({"extract", "-C", into.path(), "-m", out_ / "elsewhere.map", image_});
  EXPECT_EQ(named.exit_code, 1);
  EXPECT_NE(named.err.find("damaged: Sample Disk/Big: data fork bytes 512-1023\n"),
            std::string::npos)
      << named.err;
  // A map named by the user but not there is reported with its path and the system's reason, not
  // silently left out.
  EXPECT_EQ(Files({"list", "-m", out_ / "missing.map", image_}).err,
            "trakkel-files: " + out_ / "missing.map" + ": can't open: No such file or directory\n");
}

TEST(FilesNames, HostileNamesStayInsideDirAndMapReversibly) {
  hfs::test::VolumeMaker maker;
  maker.Format("names.img", "Names");
  for (const std::string name : {"..", ".", "a/b", "._x", "CON", "100%", "Icon\r", "x.rsrc", "x"}) {
    maker.CopyIn(":" + name, "content of " + name);
  }
  // Copies to ":x" again after the loop made a plain one. The file ends up with these two forks,
  // and its resource fork then wants the host name that the real "x.rsrc" would take.
  maker.CopyInForks(":x", "TEXT", "ttxt", "x data", "x resource");
  maker.Unmount();
  TempDir out;
  const RunResult run =
      Files({"extract", "-C", out.path(), "--forks=data", maker.Path("names.img")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string top = out / "Names";
  // A name of dots alone would mean a folder above or the same one, so its dots become %2E. For
  // the device name "CON", escaping the first letter is enough. The percent sign itself becomes
  // %25, so an escaped name can be told from one that held such text already.
  EXPECT_EQ(ReadFile(top + "/%2E%2E"), "content of ..");
  EXPECT_EQ(ReadFile(top + "/%2E"), "content of .");
  EXPECT_EQ(ReadFile(top + "/a%2Fb"), "content of a/b");
  EXPECT_EQ(ReadFile(top + "/%2E_x"), "content of ._x");
  EXPECT_EQ(ReadFile(top + "/%43ON"), "content of CON");
  EXPECT_EQ(ReadFile(top + "/100%25"), "content of 100%");
  EXPECT_EQ(ReadFile(top + "/Icon%0D"), "content of Icon\r");
  // x's resource fork takes x.rsrc; the real "x.rsrc" then gets "-2".
  EXPECT_EQ(ReadFile(top + "/x"), "x data");
  EXPECT_EQ(ReadFile(top + "/x.rsrc"), "x resource");
  EXPECT_EQ(ReadFile(top + "/x.rsrc-2"), "content of x.rsrc");
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out.path())) {
    entries += 1;
    EXPECT_TRUE(e.is_regular_file() || e.is_directory()) << e.path();
  }
  // Nine Mac files give ten host files, as x has a second one for its resource fork. The count
  // shows that nothing else was made in the folder.
  EXPECT_EQ(entries, 12u);  // the folder, its manifest and 10 files
  const std::string manifest = ReadFile(out / "Names.manifest.csv");
  // The Mac path keeps its "/" while the host path has the escaped one, so the row ties each name
  // to its other form.
  EXPECT_NE(manifest.find("Names:a/b,Names/a%2Fb,file"), std::string::npos) << manifest;
}

TEST(FilesImages, WrappedImagesOpenAndOthersAreRefusedByContent) {
  hfs::test::VolumeMaker maker;
  maker.Format("w.img", "Wrapped");
  maker.CopyIn(":File", "hello");
  maker.Unmount();
  const std::string raw = ReadFile(maker.Path("w.img"));
  TempDir dir;
  // DiskCopy 4.2 with tag data after the sectors, and MacBinary around it.
  std::string dc42(84, '\0');
  dc42[0] = 7;
  std::memcpy(dc42.data() + 1, "Wrapped", 7);
  // Twelve tag bytes belong to each 512-byte sector: 1474560 / 512 * 12 = 34560, the figure that
  // the message on the truncated image repeats.
  const std::uint32_t data = static_cast<std::uint32_t>(raw.size()), tags = data / 512 * 12;
  for (int i = 0; i < 4; ++i) {
    dc42[64 + i] = static_cast<char>(data >> (24 - 8 * i));
    dc42[68 + i] = static_cast<char>(tags >> (24 - 8 * i));
  }
  dc42[80] = 3;
  dc42[81] = 0x22;
  dc42[82] = 1;
  dc42 += raw + std::string(tags, 'T');
  WriteFile(dir / "w.dc42", dc42);
  WriteFile(dir / "w.bin", hfs::test::MacBinary("w.dc42", "dImg", "dCpy", dc42, ""));
  // Cut to 100000 bytes, of which 84 are the header, so 99916 are left for the disk. The header
  // still claims the full size, and this mismatch is what the message tells.
  WriteFile(dir / "short.dc42", dc42.substr(0, 100000));
  WriteFile(dir / "text.img", std::string(4096, 'x'));
  // Five images in one run, good and bad mixed: a refused one doesn't keep the later ones from
  // being listed, but it makes the exit code 1.
  const RunResult run = Files({"list", dir / "text.img", dir / "w.dc42", dir / "short.dc42",
                               dir / "w.bin", dir / "missing.img"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "trakkel-files: " + dir / "text.img" +
                ": not a Mac volume (no HFS or MFS signature at byte 1024)\n"
                "trakkel-files: " +
                dir / "short.dc42" +
                ": not a Mac volume (a truncated DiskCopy 4.2 image: its header gives 1474560 "
                "bytes of disk and 34560 of tags, the file holds 99916)\n"
                "trakkel-files: " +
                dir / "missing.img" +
                ": not a Mac volume (can't open: No such file or directory)\n");
  const std::string listing =
      "kind type/creator          data   resource  name\n"
      "d    -                        -          -  Wrapped\n"
      "f    \?\?\?\?/UNIX                5          0    File\n";
  // Both the DiskCopy image and the MacBinary around it are listed.
  const std::size_t first = run.out.find(listing);
  ASSERT_NE(first, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(listing, first + 1), std::string::npos) << run.out;
}

// An Apple partition map as a hard disk carries one: a driver descriptor
// block, the map's own entry and one entry a volume.
std::string PartitionMap(const std::vector<std::string>& volumes) {
  // Stores a 32-bit number high byte first, the order of every number in the partition map.
  const auto put32 = [](std::string& block, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  // The volumes start at block 64. Block 0 is the driver descriptor and block 1 the map's own
  // entry, so there is room for 62 volumes before the entries would run into the first one.
  const std::uint32_t first = 64;
  std::string disk(first * 512, '\0');
  // The driver descriptor's signature "ER" and the block size 0x0200, 512 bytes.
  disk.replace(0, 4, std::string("ER\x02\x00", 4));
  // Fills one 512-byte entry: the signature, the number of entries at 4, the start at 8 and the
  // length in blocks at 12, the name at 16 and the type at 48. Each entry repeats the full count,
  // the map's own included. Names must keep to the 32 bytes before the type.
  const auto entry = [&](int index, std::uint32_t start, std::uint32_t blocks,
                         const std::string& name, const std::string& type) {
    std::string block(512, '\0');
    block.replace(0, 2, "PM");
    put32(block, 4, static_cast<std::uint32_t>(volumes.size() + 1));
    put32(block, 8, start);
    put32(block, 12, blocks);
    block.replace(16, name.size(), name);
    block.replace(48, type.size(), type);
    put32(block, 84, blocks);
    put32(block, 88, 0x37);
    disk.replace(static_cast<std::size_t>(index) * 512, 512, block);
  };
  entry(1, 1, static_cast<std::uint32_t>(volumes.size() + 1), "Apple", "Apple_partition_map");
  std::uint32_t at = first;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    // A volume must be a whole number of 512-byte blocks, or the next one would not lie where its
    // entry says. 819200 bytes make 1600 blocks, so a second volume of that size follows at block
    // 1664.
    const auto blocks = static_cast<std::uint32_t>(volumes[i].size() / 512);
    entry(static_cast<int>(i) + 2, at, blocks, "Volume " + std::to_string(i + 1), "Apple_HFS");
    at += blocks;
  }
  for (const std::string& volume : volumes) disk += volume;
  return disk;
}

TEST(FilesImages, EveryHfsPartitionOfAPartitionMapIsAVolume) {
  hfs::test::VolumeMaker maker;
  std::vector<std::string> volumes;
  for (const std::string name : {"First", "Second"}) {
    maker.Format(name + ".img", name, 819200);
    maker.CopyIn(":In " + name, "bytes of " + name);
    maker.Unmount();
    volumes.push_back(ReadFile(maker.Path(name + ".img")));
  }
  TempDir out;
  WriteFile(out / "disk.img", PartitionMap(volumes));
  // The folder "files" doesn't exist yet; the run has to make it.
  const RunResult run = Files({"extract", "-C", out / "files", out / "disk.img"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(out / "files/First/In First"), "bytes of First");
  EXPECT_EQ(ReadFile(out / "files/Second/In Second"), "bytes of Second");
  // DFXML's image offsets count from the image file: the second volume's
  // file lies past the first volume.
  const RunResult dfxml = Files({"manifest", "--format=dfxml", out / "disk.img"});
  ASSERT_EQ(dfxml.exit_code, 0) << dfxml.err;
  // The first volume is at 64 * 512 = 32768 and the second 819200 bytes later, at 851968.
  EXPECT_NE(dfxml.out.find("<volume offset=\"32768\">"), std::string::npos) << dfxml.out;
  EXPECT_NE(dfxml.out.find("<volume offset=\"851968\">"), std::string::npos) << dfxml.out;
  // The image cut inside the second volume (a copy broken off): the first
  // comes out, and every command says which partition it could not read.
  WriteFile(out / "cut.img", ReadFile(out / "disk.img").substr(0, 851968 + 4096));
  // The cut image has (851968 + 4096) / 512 = 1672 blocks, while the second volume needs 1664 up
  // to 3264. It is partition 3 because the map itself is the first.
  const std::string unread = "trakkel-files: " + out / "cut.img" +
                             ": partition 3 ('Volume 2', Apple_HFS): blocks 1664 to 3264 lie past "
                             "the image's end of 1672 blocks, not read\n";
  // The first row is spelled out as a vector so that the type of the list can be deduced from it;
  // the others follow.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list"}, {"manifest"}, {"extract", "-C", out / "cut"}}) {
    std::vector<std::string> args = command;
    args.push_back(out / "cut.img");
    const RunResult cut = Files(args);
    EXPECT_EQ(cut.exit_code, 1) << command[0];
    // Only the start is compared, because extract adds its own end line to standard error. The
    // surviving volume is then looked for in both outputs, as the commands differ in where they
    // name it.
    EXPECT_TRUE(cut.err.starts_with(unread)) << command[0] << ":\n" << cut.err;
    EXPECT_NE((cut.out + cut.err).find("First"), std::string::npos) << command[0];
  }
  EXPECT_EQ(ReadFile(out / "cut/First/In First"), "bytes of First");
}

TEST(FilesFixtures, ARealDisketteComesOutAsHcopyGivesIt) {
  const std::string image =
      std::string(TRAKKEL_SHARED_FIXTURES) + "/mac-volumes/word-documents.img";
  if (!FileExists(image)) GTEST_SKIP() << image;
  hfs::test::VolumeMaker maker;
  const std::string copy = maker.Path("words.img");
  // hfsutils mounts a copy, so nothing it might write reaches the shared fixture. The program
  // itself reads the fixture in place.
  WriteFile(copy, ReadFile(image));
  maker.Tool("hmount", {copy});
  TempDir out;
  const RunResult run = Files({"extract", "-C", out.path(), image});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("Extracted 19 files (588126 bytes) of 'john in WP 5.1'"),
            std::string::npos);
  const std::string top = out / "john in WP 5.1";
  for (const std::string name : {"Desktop", "JOHN1.DOC 2", "CHAPTER.15B 2"}) {
    SCOPED_TRACE(name);
    maker.Tool("hcopy", {"-m", ":" + name, maker.Path("x.bin")});
    const MacFile expected = FromMacBinary(ReadFile(maker.Path("x.bin")));
    // Removed before the next round, so that a failed hcopy can't hand this file's bytes to the
    // next name.
    std::filesystem::remove(maker.Path("x.bin"));
    MacFile got;
    got.data = ReadFile(top + "/" + name);
    ReadAppleDouble(ReadFile(top + "/._" + name), got);
    EXPECT_EQ(got.data, expected.data);
    EXPECT_EQ(got.resource, expected.resource);
    EXPECT_EQ(got.type + got.creator, expected.type + expected.creator);
    EXPECT_EQ(got.flags, expected.flags);
    EXPECT_EQ(MtimeOf(top + "/" + name), std::int64_t{expected.modified} - kMacEpochToUnix);
  }
  maker.Unmount();
}

TEST(FilesFinderInfo, FlagsAndLockTravelAndHcopyTakesOurMacBinaryBack) {
  hfs::test::VolumeMaker maker;
  maker.Format("flags.img", "Flags");
  maker.CopyInForks(":Hidden", "APPL", "WILD", "code", "resources");
  // Sets the file invisible and locked. The first shows as 4000 in the listing's flags, the second
  // as "L" beside them.
  maker.Tool("hattrib", {"+i", "+l", ":Hidden"});
  maker.Unmount();
  const std::string image = maker.Path("flags.img");
  const RunResult listed = Files({"list", "-l", image});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("4000 L    Hidden\n"), std::string::npos) << listed.out;

  TempDir out;
  ASSERT_EQ(Files({"extract", "-C", out.path(), image}).exit_code, 0);
  MacFile got;
  ReadAppleDouble(ReadFile(out / "Flags/._Hidden"), got);
  EXPECT_EQ(got.type + got.creator, "APPLWILD");
  // Masked to the invisible bit, so other Finder flags that may be set don't matter to this check.
  EXPECT_EQ(got.flags & 0x4000, 0x4000);

  // Our MacBinary, copied into a fresh volume by hcopy -m and out again.
  TempDir bin;
  ASSERT_EQ(Files({"extract", "-C", bin.path(), "--forks=macbinary", image}).exit_code, 0);
  maker.Format("fresh.img", "Fresh");
  // hcopy reads our MacBinary into an empty volume and writes it out again, so whatever it did not
  // understand would be lost on the way.
  maker.Tool("hcopy", {"-m", bin / "Flags/Hidden.bin", ":Hidden"});
  maker.Tool("hcopy", {"-m", ":Hidden", maker.Path("back.bin")});
  maker.Unmount();
  const MacFile back = FromMacBinary(ReadFile(maker.Path("back.bin")));
  const MacFile ours = FromMacBinary(ReadFile(bin / "Flags/Hidden.bin"));
  EXPECT_EQ(back.data, "code");
  EXPECT_EQ(back.resource, "resources");
  EXPECT_EQ(back.type + back.creator, "APPLWILD");
  // The dates come from the time the test ran, so they are compared with those in our own file and
  // not with fixed values.
  EXPECT_EQ(back.modified, ours.modified);
  EXPECT_EQ(back.created, ours.created);
}

TEST(FilesManifest, SeveralImagesMakeOneTableWithTheImageNamed) {
  hfs::test::VolumeMaker maker;
  for (const std::string name : {"One", "Two"}) {
    maker.Format(name + ".img", name);
    maker.CopyIn(":File", "in " + name);
    maker.Unmount();
  }
  const RunResult run = Files({"manifest", maker.Path("One.img"), maker.Path("Two.img")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines;
  // The loop moves on by itself past each newline. The assertion demands that the last line ends
  // with one too, and keeps npos from being used as a length.
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t end = run.out.find("\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(run.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].starts_with("image,volume,path,extracted_to,kind,type,creator,"));
  EXPECT_TRUE(lines[2].starts_with(maker.Path("One.img") + ",One,One:File,One/File,file,"));
  EXPECT_TRUE(lines[4].starts_with(maker.Path("Two.img") + ",Two,Two:File,Two/File,file,"));
  EXPECT_NE(lines[2].find(",intact,,"), std::string::npos);
}

// A volume whose name is lost (length 0 in its master directory block)
// still puts the separator before the paths below it, as it always did.
TEST(FilesManifest, AVolumeWithoutANameKeepsTheSeparatorOfItsPaths) {
  hfs::test::VolumeMaker maker;
  maker.Format("nameless.img", "Gone");
  maker.CopyIn(":File", "in it");
  maker.Unmount();
  std::string image = ReadFile(maker.Path("nameless.img"));
  image[1024 + 36] = '\0';  // drVN's length
  WriteFile(maker.Path("nameless.img"), image);
  const RunResult run = Files({"manifest", maker.Path("nameless.img")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The volume column is empty. The Mac path is then "File" with no colon before it, while the
  // host path keeps its "/" in front.
  EXPECT_NE(run.out.find("\n" + maker.Path("nameless.img") + ",,File,/File,file,"),
            std::string::npos)
      << run.out;
}

TEST(FilesFixtures, The400KMfsDiskInDiskCopyInMacBinaryComesOut) {
  const std::string image =
      std::string(TRAKKEL_SHARED_FIXTURES) + "/mac-volumes/mfs-400k-user-group-disk.bin";
  if (!FileExists(image)) GTEST_SKIP() << image;
  TempDir out;
  const RunResult run = Files({"extract", "-C", out.path(), image});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The image is a diskette in DiskCopy form inside MacBinary, given as it is: the wrappers are
  // recognised without any option. The volume's own apostrophe is printed as it stands inside the
  // quotes.
  EXPECT_EQ(run.err, "Extracted 19 files (383097 bytes) of 'MCUS' Free Software Disk' into " +
                         out.path() + kSeparator +
                         "MCUS' Free Software Disk: 19 intact, 0 damaged\n");
  MacFile desktop;
  ReadAppleDouble(ReadFile(out / "MCUS' Free Software Disk/._DeskTop"), desktop);
  EXPECT_EQ(desktop.type + desktop.creator, "FNDRERIK");
  EXPECT_EQ(desktop.resource.size(), 14881u);
  EXPECT_EQ(desktop.flags, 0x4000);
}

// DIR as the user wrote it, in the end line and as the place the files go:
// on Windows "\\" joins it to the volume's folder, and none is added after
// one already there or after a bare drive ("Z:" is that drive's current
// folder, here the run's own, not its root).
TEST(FilesFixtures, TheEndLineNamesTheFolderWhereTheFilesWent) {
  const std::string image =
      std::string(TRAKKEL_SHARED_FIXTURES) + "/mac-volumes/mfs-400k-user-group-disk.bin";
  if (!FileExists(image)) GTEST_SKIP() << image;
  const std::string volume = "MCUS' Free Software Disk";
  // One way to write the folder, with the text expected in the end line and the place where the
  // files must be.
  struct FolderCase {
    std::string given;  // "@" stands for the run's folder
    std::string shown;
    std::string made;  // where the volume's folder is, in the run's folder
  };
  // Outside Windows a backslash is an ordinary character of a name, so "/" still follows it; after
  // a "/" already there none is added.
  const FolderCase cases[] = {
#ifdef _WIN32
      {"@\\dir with blanks\\out dir", "@\\dir with blanks\\out dir\\" + volume,
       "dir with blanks/out dir/" + volume},
      {"out2\\", "out2\\" + volume, "out2/" + volume},
      {"out3/", "out3/" + volume, "out3/" + volume},
      {"Z:", "Z:" + volume, volume},
#else
      {"@/dir with blanks/out dir", "@/dir with blanks/out dir/" + volume,
       "dir with blanks/out dir/" + volume},
      {"out2\\", "out2\\/" + volume, "out2\\/" + volume},
      {"out3/", "out3/" + volume, "out3/" + volume},
#endif
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.given);
    TempDir dir;
    // Puts the run's folder in place of a leading "@" and leaves other texts alone. It serves both
    // the argument and the expected line, so the two can't differ by it.
    const auto in_run = [&](std::string text) {
      if (text.starts_with("@")) text = dir.path() + text.substr(1);
      return text;
    };
    // Makes the parent alone; the last part of the path is left for the extraction to create.
    if (c.given.starts_with("@")) ::mkdir((dir / "dir with blanks").c_str(), 0777);
    const RunResult run = Files({"extract", "-C", in_run(c.given), image}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "Extracted 19 files (383097 bytes) of '" + volume + "' into " +
                           in_run(c.shown) + ": 19 intact, 0 damaged\n");
    EXPECT_TRUE(FileExists(dir / c.made + "/._DeskTop")) << c.made;
    EXPECT_TRUE(FileExists(dir / c.made + ".manifest.csv")) << c.made;
  }
}

// The cases that run where hfsutils can't be started (under Wine too): on
// the real diskettes of the shared fixtures and the volumes the build made
// with hfsutils, against hcopy's readings made with them
// (tests/make_files_volumes.sh) and the outputs recorded in tests/expected/,
// which Linux and Windows must give byte for byte (the manifest, whose
// paths extracted to take the system's separator, has a Windows record).
class FilesOnBuiltVolumes : public ::testing::Test {
 protected:
  // A skip here also keeps the test's body from running, so the cases below may take the built
  // volumes for granted.
  void SetUp() override {
    if (!FileExists(built_ + "/hostile-names.img"))
      GTEST_SKIP() << "no " << built_ << " (hfsutils)";
  }

  // Names go through UTF-8 on every system, so that Windows' wide names compare equal to the
  // literals. A set is used because a folder is listed in no fixed order.
  static std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace(name.begin(), name.end());
    }
    return names;
  }

  const std::string built_ = TRAKKEL_FILES_VOLUMES;
  const std::string diskettes_ = std::string(TRAKKEL_SHARED_FIXTURES) + "/mac-volumes";
};

// The manifest's path extracted to is written as the system writes paths:
// "\\" between the names on Windows.
#ifdef _WIN32
constexpr const char* kRecordedManifest = "real-diskettes.windows.manifest.csv";
#else
constexpr const char* kRecordedManifest = "real-diskettes.manifest.csv";
#endif

TEST_F(FilesOnBuiltVolumes, ListingsAndManifestsOfRealDiskettesAreTheRecordedBytes) {
  const struct {
    std::vector<std::string> args;
    std::string recorded;
  } rows[] = {
      {{"list", "word-documents.img"}, "word-documents.list"},
      {{"list", "-l", "word-documents.img", "hello-world.img", "mfs-400k-user-group-disk.bin"},
       "real-diskettes.list-l"},
      {{"manifest", "word-documents.img", "mfs-400k-user-group-disk.bin"}, kRecordedManifest},
      {{"manifest", "--format=dfxml", "word-documents.img"}, "word-documents.dfxml"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.recorded);
    // Relative names, so that the image column is the same everywhere.
    const RunResult run = Files(row.args, diskettes_);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    std::string recorded = ReadFile(std::string(TRAKKEL_EXPECTED) + "/" + row.recorded);
    const std::string version = "<version>VERSION<";
    // The recorded DFXML has the word VERSION where the program prints its own, so a new release
    // needs no new record. Records without that text are compared as they are.
    if (const std::size_t at = recorded.find(version); at != std::string::npos)
      recorded.replace(at, version.size(), "<version>" TRAKKEL_VERSION "<");
    EXPECT_TRUE(run.out == recorded) << run.out;
  }
}

TEST_F(FilesOnBuiltVolumes, EveryFormOfARealDisketteGivesBackWhatHcopyGave) {
  const std::string image = diskettes_ + "/word-documents.img";
  std::set<std::string> recorded = NamesIn(built_ + "/word-documents");
  // Makes sure the recorded folder is complete; an empty one would let the loop below pass without
  // a comparison.
  ASSERT_EQ(recorded.size(), 19u);
  for (const std::string form : {"appledouble", "macbinary", "applesingle", "data"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    const RunResult run = Files({"extract", "-C", dir.path(), "--forks=" + form, image});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "Extracted 19 files (588126 bytes) of 'john in WP 5.1' into " + dir.path() +
                           kSeparator + "john in WP 5.1: 19 intact, 0 damaged\n");
    for (const std::string& bin : recorded) {
      // The records are named like the Mac files with ".bin" added, and the last 4 characters are
      // dropped to get the name back.
      const std::string name = bin.substr(0, bin.size() - 4);
      SCOPED_TRACE(name);
      const MacFile expected = FromMacBinary(ReadFile(built_ + "/word-documents/" + bin));
      ExpectExtractedAsHcopyGave(form, dir.path(), "john in WP 5.1:" + name, expected);
    }
  }
}

// Mac dates before 1970 (the epoch is 1904) are a negative time: the files
// of every form take them as they are.
TEST_F(FilesOnBuiltVolumes, DatesBefore1970AreKeptOnTheFiles) {
  const std::string image = diskettes_ + "/mfs-400k-user-group-disk.bin";
  // This date is 24081 days before 1970, and with its time of day it comes to -2080551999 seconds.
  const std::int64_t modified = UnixTimeOf("1904-01-27T12:53:21");
  for (const std::string form : {"appledouble", "macbinary", "applesingle"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    ASSERT_EQ(Files({"extract", "-C", dir.path(), "--forks=" + form, image}).exit_code, 0);
    const std::string file = dir / "MCUS' Free Software Disk/Tiger (MCUS #7)";
    if (form == "appledouble") {
      EXPECT_EQ(MtimeOf(file), modified);
      // The sidecar gets the date as well as the data file; the other two forms have one file to
      // check.
      EXPECT_EQ(MtimeOf(dir / "MCUS' Free Software Disk/._Tiger (MCUS #7)"), modified);
    } else {
      EXPECT_EQ(MtimeOf(file + (form == "macbinary" ? ".bin" : ".as")), modified);
    }
  }
}

TEST_F(FilesOnBuiltVolumes, NamesWindowsForbidsComeOutEscapedWithTheirContent) {
  TempDir out;
  const RunResult run =
      Files({"extract", "-C", out.path(), "--forks=data", built_ + "/hostile-names.img"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const struct {
    std::string mac, host;
  } names[] = {
      {"a*b", "a%2Ab"},
      {"what?", "what%3F"},
      {"say \"hi\"", "say %22hi%22"},
      {"<tag>", "%3Ctag%3E"},
      {"pipe|line", "pipe%7Cline"},
      {"back\\slash", "back%5Cslash"},
      {"a/b", "a%2Fb"},
      {"dot.", "dot%2E"},
      {"blank ", "blank%20"},
      {"CON", "%43ON"},
      {"nul.txt", "%6Eul.txt"},
      {"com1", "%63om1"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"._x", "%2E_x"},
      {"100%", "100%25"},
  };
  // Collects every name that should be in the folder, beginning with the one subfolder. The
  // comparison of whole sets after the loop then fails on an extra file as well as on a lost one.
  std::set<std::string> expected = {"Folder%2E"};
  const std::string top = out / "Names";
  for (const auto& name : names) {
    SCOPED_TRACE(name.mac);
    expected.insert(name.host);
    EXPECT_EQ(ReadFile(top + "/" + name.host), "content of " + name.mac);
  }
  EXPECT_EQ(NamesIn(top), expected);
  EXPECT_EQ(NamesIn(top + "/Folder%2E"), std::set<std::string>{"Inner"});
  EXPECT_EQ(ReadFile(top + "/Folder%2E/Inner"), "inner");
  const std::string manifest = ReadFile(out / "Names.manifest.csv");
  const std::string in_names = "Names" + kSeparator;
  // A field with quotes in it is put in quotes, with each inner one doubled. The host path next to
  // it needs none, because its quotes are already %22.
  for (const std::string& row :
       {"\nNames:a*b," + in_names + "a%2Ab,file,", "\nNames:dot.," + in_names + "dot%2E,file,",
        "\nNames:Folder.:Inner," + in_names + "Folder%2E" + kSeparator + "Inner,file,",
        "\n\"Names:say \"\"hi\"\"\"," + in_names + "say %22hi%22,file,"}) {
    EXPECT_NE(manifest.find(row), std::string::npos) << row << "\n" << manifest;
  }
}

TEST(FilesCommandLine, HelpVersionAndRefusals) {
  EXPECT_EQ(Files({"--help"}).exit_code, 0);
  EXPECT_EQ(Files({"--version"}).out, "trakkel-files (Trakkel tools) " TRAKKEL_VERSION "\n");
  // Each row is a command line that must be refused before any image is opened: "x" and "d" don't
  // have to exist. Options given in their short form are named by the long one in the message.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{}, "missing command: list, extract or manifest"},
      {{"copy", "x"}, "unknown command 'copy': list, extract or manifest"},
      {{"list"}, "missing IMAGE"},
      {{"extract", "--forks=zip", "x"},
       "invalid fork form 'zip': appledouble, macbinary, applesingle or data"},
      {{"list", "-C", "d", "x"}, "option '--directory' is for extract"},
      {{"list", "--bogus", "x"}, "unrecognized option '--bogus'"},
      {{"list", "-m", "a.map", "x", "y"}, "--map names the map of one IMAGE, and 2 are given"},
  };
  for (const auto& refusal : refusals) {
    const RunResult run = Files(refusal.args);
    // Code 2 is for wrong usage, apart from the 1 that damaged or unreadable images give. The
    // usage lines after the message are the same for every refusal.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "trakkel-files: " + refusal.message +
                           "\nUsage: trakkel-files list|extract|manifest [OPTION]... IMAGE...\n"
                           "Try 'trakkel-files --help' for more information.\n");
  }
}

}  // namespace
