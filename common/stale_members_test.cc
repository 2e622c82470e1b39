#include "common/stale_members.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace common {
namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A set SET of five parts: this run wrote the info file and parts 0 and 1;
// parts 2 to 4 are whatever an earlier run left under those names.
class StaleMembersTest : public ::testing::Test {
 protected:
  StaleMembersTest() {
    WriteFile(dir_ / "SET.CHK", "Number_of_disks = 5\n");
    WriteFile(dir_ / "SET.ZLB", "this run's part 0");
    WriteFile(dir_ / "SET.Z01", "this run's part 1, cut short");
    WriteFile(dir_ / "keep", "an input of the run");
    kept_.AddPath(Kept::kInput, "keep", dir_ / "keep");
  }
  void Claim() {
    members_.Claim(dir_ / "SET", dir_ / "SET.CHK", *IdentityOfPath(dir_ / "SET.CHK"), 5, kept_);
    members_.Created(0, *IdentityOfPath(dir_ / "SET.ZLB"));
    members_.Created(1, *IdentityOfPath(dir_ / "SET.Z01"));
  }

  TempDir dir_;
  KeptFiles kept_;
  StaleMembers members_;
};

TEST_F(StaleMembersTest, RemovesThePartsNotReachedThatAreLeftOver) {
  WriteFile(dir_ / "SET.Z02", "another disk's part 2");
  WriteFile(dir_ / "SET.Z04", "another disk's part 4");
  WriteFile(dir_ / "SET.Z05", "beyond the count: never joined");
  Claim();
  EXPECT_EQ(members_.Remove(), (std::vector<std::string>{dir_ / "SET.Z02", dir_ / "SET.Z04"}));
  EXPECT_FALSE(FileExists(dir_ / "SET.Z02"));
  EXPECT_FALSE(FileExists(dir_ / "SET.Z04"));
  EXPECT_EQ(ReadFile(dir_ / "SET.Z05"), "beyond the count: never joined");
  EXPECT_EQ(ReadFile(dir_ / "SET.Z01"), "this run's part 1, cut short");
  EXPECT_EQ(ReadFile(dir_ / "SET.CHK"), "Number_of_disks = 5\n");
  EXPECT_TRUE(members_.Remove().empty()) << "the claim is over";
}

// Only plain files that are nothing the run keeps: a link, a directory, a
// kept file under a member's name, a part this run wrote stay.
TEST_F(StaleMembersTest, KeepsWhatIsNotProvenStale) {
#ifdef _WIN32
  // No symbolic link is made without a privilege there: a file that is
  // read-only is as little this run's to remove.
  WriteFile(dir_ / "SET.Z02", "another disk's part 2, read-only");
  std::filesystem::permissions(dir_ / "SET.Z02", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
#else
  ASSERT_EQ(symlink("keep", (dir_ / "SET.Z02").c_str()), 0);
#endif
  ASSERT_EQ(mkdir((dir_ / "SET.Z03").c_str(), 0777), 0);
  ASSERT_EQ(link((dir_ / "keep").c_str(), (dir_ / "SET.Z04").c_str()), 0);
  Claim();
  EXPECT_TRUE(members_.Remove().empty());
#ifdef _WIN32
  EXPECT_EQ(ReadFile(dir_ / "SET.Z02"), "another disk's part 2, read-only");
  std::filesystem::permissions(dir_ / "SET.Z02", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
#else
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "SET.Z02"));
#endif
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "SET.Z03"));
  EXPECT_EQ(ReadFile(dir_ / "SET.Z04"), "an input of the run");

  StaleMembers again;
  std::filesystem::remove(dir_ / "SET.Z02");
  ASSERT_EQ(link((dir_ / "SET.ZLB").c_str(), (dir_ / "SET.Z02").c_str()), 0);
  again.Claim(dir_ / "SET", dir_ / "SET.CHK", *IdentityOfPath(dir_ / "SET.CHK"), 5, kept_);
  again.Created(0, *IdentityOfPath(dir_ / "SET.ZLB"));
  again.Created(1, *IdentityOfPath(dir_ / "SET.Z01"));
  EXPECT_TRUE(again.Remove().empty()) << "a second name of this run's part 0";
}

// Another info file at the name (another diskette in the drive, say): its
// set is not this run's, and nothing of it is touched.
TEST_F(StaleMembersTest, NothingGoesWhenTheInfoFileIsNoLongerThisRuns) {
  WriteFile(dir_ / "SET.Z02", "another disk's part 2");
  Claim();
  std::filesystem::rename(dir_ / "SET.CHK", dir_ / "ELSEWHERE");
  WriteFile(dir_ / "SET.CHK", "Number_of_disks = 5\n");
  EXPECT_TRUE(members_.Remove().empty());
  EXPECT_TRUE(FileExists(dir_ / "SET.Z02"));
}

TEST_F(StaleMembersTest, NothingGoesWithoutAClaim) {
  WriteFile(dir_ / "SET.Z02", "another disk's part 2");
  EXPECT_TRUE(members_.Remove().empty());
  EXPECT_TRUE(FileExists(dir_ / "SET.Z02"));
}

}  // namespace
}  // namespace common
