/*
 * Checks the names PlanExtraction gives a small volume whose entries clash, contain a slash or
 * have lost their folder. Paths flattens a plan into "PATH" or "PATH + COMPANION" strings, so that
 * order and names are compared together, and Hosts gives the expected paths the system's
 * separator. The same tree is planned under three forms, because the companion a form needs
 * changes which names clash.
 */
#include "files/extraction_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace files {
namespace {

using Kind = volumes::FileEntry::Kind;

volumes::FileEntry Entry(Kind kind, std::vector<std::string> path, std::uint64_t resource = 0,
                         bool complete = true) {
  volumes::FileEntry entry;
  entry.kind = kind;
  entry.path = std::move(path);
  entry.resource.length = resource;
  // False stands for a path that does not reach the root: such entries are expected below
  // kUnknownFolder.
  entry.path_complete = complete;
  return entry;
}

// A '/'-separated path of the tables as the system writes it.
std::string Host(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

std::vector<std::string> Hosts(std::vector<std::string> paths) {
  std::transform(paths.begin(), paths.end(), paths.begin(), Host);
  return paths;
}

std::vector<std::string> Paths(const volumes::FileTree& tree, ForkForm form) {
  std::vector<std::string> paths;
  for (const PlannedEntry& planned : PlanExtraction(tree, form)) {
    paths.push_back(RelativePath(planned) +
                    (planned.companion.empty() ? "" : " + " + planned.companion));
  }
  return paths;
}

TEST(PlanExtraction, FoldersFirstNamesMappedClashesNumbered) {
  volumes::FileTree tree;
  tree.entries = {
      Entry(Kind::kFolder, {"Disk"}),
      Entry(Kind::kFile, {"Disk", "Docs", "x.rsrc"}),
      Entry(Kind::kFile, {"Disk", "Docs", "x"}, 10),
      Entry(Kind::kFile, {"Disk", "Docs", "X"}),  // free: x became x-2
      Entry(Kind::kFolder, {"Disk", "Docs"}),
      Entry(Kind::kFile, {"Disk", "a/b"}),
      Entry(Kind::kFile, {"Disk", "Caf\x83"}),  // E-acute
      Entry(Kind::kFile, {"Disk", "Caf\x8E"}),  // e-acute: the same on a case-folding disk
      Entry(Kind::kFile, {"Lost", "File"}, 0, false),
      Entry(Kind::kFolder, {"Lost"}, 0, false),
  };
  // Lost is last in the tree yet expected before Docs and every file. For x, only x.rsrc is taken,
  // but the number goes into both of its names so that they still match.
  EXPECT_EQ(
      Paths(tree, ForkForm::kData),
      Hosts({"", "(unknown folder)/Lost", "Docs", "Docs/x.rsrc", "Docs/x-2 + x-2.rsrc", "Docs/X",
             "a%2Fb", "Caf\xC3\x89", "Caf\xC3\xA9-2", "(unknown folder)/Lost/File"}));
  // Where no companion needs x.rsrc, x keeps its name; X then clashes.
  const std::vector<std::string> double_paths = Paths(tree, ForkForm::kAppleDouble);
  EXPECT_EQ(double_paths[4], Host("Docs/x + ._x"));
  EXPECT_EQ(double_paths[5], Host("Docs/X-2"));
  // The suffix follows the whole name, so the file x.rsrc keeps its own ending.
  EXPECT_EQ(Paths(tree, ForkForm::kMacBinary)[3], Host("Docs/x.rsrc.bin"));
}

}  // namespace
}  // namespace files
