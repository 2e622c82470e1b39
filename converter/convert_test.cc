/*
 * Runs the conversions on real files in a temporary directory and compares the destination's bytes
 * or the failure text. The fixture opens both files and sets the size as the driver would; the
 * tests then call DoBin, DoRaw or SuperRW directly. Some tests overwrite the recorded size, so
 * that it disagrees with the file and reaches cases that are hard to build on disk.
 */
#include "converter/convert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "images/container.h"
#include "tests/support/files.h"

namespace converter {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Templates(const auto& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The message of a step that failed and ends the run with status 1.
std::string FailureOf(const Outcome& outcome) {
  EXPECT_EQ(outcome.status, common::kExitFailed);
  return outcome.message;
}

// A run over a source holding `source` and a fresh destination, sized as the
// driver sizes it.
class ConvertTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this function; the test that called it still goes on.
  void Open(const std::string& source) {
    WriteFile(dir_ / "src", source);
    ASSERT_TRUE(run_->in.Open(dir_ / "src"));
    ASSERT_EQ(run_->out.Create(dir_ / "dest", {}), common::OutputStatus::kOpen);
    run_->filesize = run_->in.Size();
  }
  // Closes the destination before reading it back, so a test can call this only once its
  // conversion is over.
  std::string Destination() {
    EXPECT_TRUE(run_->out.Close());
    return ReadFile(dir_ / "dest");
  }

  TempDir dir_;
  // Held by pointer so that a test can replace it with a fresh Run; that also keeps the 32768-byte
  // buffer off the stack.
  std::unique_ptr<converter::Run> run_ = std::make_unique<converter::Run>();
};

TEST_F(ConvertTest, DoBinFramesTheDiskWithTheTemplates) {
  const std::string disk = testing_support::PatternDisk(3);
  Open(disk);
  EXPECT_TRUE(DoBin(*run_).ok());
  EXPECT_EQ(Destination(), Templates(images::Header) + disk + Templates(images::Tail));
}

TEST_F(ConvertTest, DoRawKeepsOnlyTheDiskBytes) {
  const std::string disk = testing_support::PatternDisk(5);
  // Template bytes that are not the templates: nothing of them is examined.
  Open(std::string(212, 'h') + disk + std::string(428, 't'));
  EXPECT_TRUE(DoRaw(*run_).ok());
  EXPECT_EQ(Destination(), disk);
}

// The sizes lie one byte either side of each valid length, and also include the other form's
// length and an empty file.
TEST_F(ConvertTest, WrongSizesAreRefusedWithoutWriting) {
  struct Case {
    std::size_t size;
    Outcome (*convert)(converter::Run&);
    const char* message;
  };
  const char* not_raw = "\nCan't convert, file is not a raw file\n";
  const char* not_container = "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n";
  const Case cases[] = {
      {1474560 - 1, DoBin, not_raw},       {1474560 + 1, DoBin, not_raw},
      {1475200, DoBin, not_raw},           {0, DoBin, not_raw},
      {1475200 - 1, DoRaw, not_container}, {1475200 + 1, DoRaw, not_container},
      {1474560, DoRaw, not_container},     {0, DoRaw, not_container},
  };
  for (const Case& c : cases) {
    // Each case needs new file objects and a zero size, as the last Run has its files opened and
    // closed already.
    run_ = std::make_unique<converter::Run>();
    Open(std::string(c.size, 'x'));
    EXPECT_EQ(FailureOf(c.convert(*run_)), c.message) << c.size;
    EXPECT_EQ(Destination(), "") << c.size;
  }
}

// The low 32 bits of these sizes are exactly 1474560 and 1475200, so a comparison cut to 32 bits
// would accept them.
TEST_F(ConvertTest, ASizeThatWrapsIn32BitsIsNoImage) {
  Open(testing_support::PatternDisk());
  run_->filesize = (std::int64_t{1} << 32) + 1474560;
  EXPECT_EQ(FailureOf(DoBin(*run_)), "\nCan't convert, file is not a raw file\n");
  run_->filesize = (std::int64_t{1} << 32) + 1475200;
  EXPECT_EQ(FailureOf(DoRaw(*run_)),
            "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n");
  run_->filesize = -1;  // could not be measured
  EXPECT_EQ(FailureOf(DoBin(*run_)), "\nCan't convert, file is not a raw file\n");
  EXPECT_EQ(Destination(), "");
}

TEST_F(ConvertTest, ASourceThatEndsDuringTheCopyIsReportedWithItsName) {
  // The size was taken before the file shrank.
  Open(std::string(100000, 'x'));
  // Lets DoBin past its size check. Three blocks of 32768 bytes take 98304 of the 100000, and the
  // fourth read finds only 1696.
  run_->filesize = 1474560;
  EXPECT_EQ(FailureOf(DoBin(*run_)),
            "\nRead error on " + (dir_ / "src") + ": the file ends early\n");
}

TEST_F(ConvertTest, AFailingReadIsReportedWithItsName) {
  // A regular file to fstat, whose first bytes (the process's memory at
  // address 0) can't be read.
  ASSERT_TRUE(run_->in.Open("/proc/self/mem"));
  ASSERT_EQ(run_->out.Create(dir_ / "dest", {}), common::OutputStatus::kOpen);
  // SuperRW is called directly because filesize is still 0 here and DoBin would refuse that before
  // reading anything.
  EXPECT_EQ(FailureOf(SuperRW(*run_)), "\nRead error on /proc/self/mem: Input/output error\n");
}

TEST_F(ConvertTest, AFullDestinationIsReportedWithItsName) {
  WriteFile(dir_ / "src", testing_support::PatternDisk());
  ASSERT_TRUE(run_->in.Open(dir_ / "src"));
  // Linux's /dev/full opens normally but fails each write with ENOSPC, so the error comes from
  // writing and not from opening.
  ASSERT_EQ(run_->out.Create("/dev/full", {}), common::OutputStatus::kOpen);
  run_->filesize = run_->in.Size();
  EXPECT_EQ(FailureOf(DoBin(*run_)), "\nWrite error on /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace converter
