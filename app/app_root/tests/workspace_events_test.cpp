// The workspace event loop's decisions: which changed paths start a rescan.

#include <gtest/gtest.h>

#include "app_root/workspace_events.hpp"
#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

TEST(ChangedPathRules, AppliedInOrder) {
  const fs::path root = "/w/target/proj";  // a root below a "target" folder still counts
  // Two of these open tabs also lie under ".git" or "target", so they show which rule is asked
  // first.
  const std::vector<std::string> keys = {"src/main.rs", "target/debug/open.txt", ".git/config", "/elsewhere/x.txt"};
  // Several paths meet two rules, and the order decides. The open .git/config is skipped, so
  // ".git" goes before tabs; the open file below target is rescanned, so tabs go before "target";
  // target/.gitignore is skipped, so "target" goes before ".gitignore". What no rule settles is
  // left to the ignore files.
  const std::pair<fs::path, ChangeVerdict> cases[] = {
      {"/w/other/a.txt", ChangeVerdict::Rescan},                      // outside the root
      {"/w/target/projx/a.txt", ChangeVerdict::Rescan},               // a prefix by text only
      {"/w/target/proj/.git/index", ChangeVerdict::Skip},
      {"/w/target/proj/.git/config", ChangeVerdict::Skip},            // ".git" before open tabs
      {"/w/target/proj/sub/.git/HEAD", ChangeVerdict::Skip},
      {"/w/target/proj/src/main.rs", ChangeVerdict::Rescan},          // open in a tab
      {"/w/target/proj//src/./main.rs", ChangeVerdict::Rescan},       // compared by components
      {"/w/target/proj/target/debug/open.txt", ChangeVerdict::Rescan},  // open tabs before "target"
      {"/w/target/proj/target/debug/app", ChangeVerdict::Skip},
      {"/w/target/proj/crates/x/target/y.o", ChangeVerdict::Skip},
      {"/w/target/proj/targets/y.o", ChangeVerdict::AskIgnoreFiles},
      {"/w/target/proj/.gitignore", ChangeVerdict::Rescan},
      {"/w/target/proj/sub/.gitignore", ChangeVerdict::Rescan},
      {"/w/target/proj/target/.gitignore", ChangeVerdict::Skip},
      {"/w/target/proj/src/lib.rs", ChangeVerdict::AskIgnoreFiles},
      {"/w/target/proj", ChangeVerdict::AskIgnoreFiles},
  };
  for (const auto& [path, verdict] : cases) EXPECT_EQ(classify_changed_path(path, root, keys), verdict) << path;
}

TEST(ChangedPathRules, RescanNeededForABatch) {
  const fs::path root = "/w/proj";
  const std::vector<std::string> keys = {"open.log"};
  // Puts the paths into one watcher event; a batch may hold several events and errors.
  auto event = [](std::vector<fs::path> paths) { return WatchItem(WatchEvent{WatchKind::Modify, std::move(paths)}); };
  // Plays the ignore files' part: names ending in ".log" are ignored, the rest count.
  auto ignored_logs = [](const fs::path& p) { return p.extension() == ".log"; };
  struct Case {
    std::string name;
    std::vector<WatchItem> items;
    bool rescan;
  };
  // One counting path or one error is enough for a rescan. An event without paths doesn't say what
  // changed, so it counts too. open.log matches the ignore rule but is open in a tab, and that is
  // decided before the ignore files are asked.
  const std::vector<Case> cases = {
      {"nothing queued", {}, false},
      {"watcher error", {std::unexpected(WatchError{"overflow"})}, true},
      {"event without paths", {event({})}, true},
      {"only ignored paths", {event({"/w/proj/.git/index", "/w/proj/target/x", "/w/proj/a.log"})}, false},
      {"one counting path among ignored", {event({"/w/proj/a.log"}), event({"/w/proj/b.txt"})}, true},
      {"git-ignored file open in a tab", {event({"/w/proj/open.log"})}, true},
      {"error after ignored events", {event({"/w/proj/a.log"}), std::unexpected(WatchError{"x"})}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(rescan_needed(c.items, root, keys, ignored_logs), c.rescan) << c.name;
}

TEST(GitignoreChainTest, DeepestFileWithAVerdictWins) {
  testing::TempDir temp;
  // "build/" matches folders only, while "out" without a slash matches files as well.
  temp.write("p/.gitignore", "*.log\nbuild/\nout\n");
  temp.write("p/keep/.gitignore", "!important.log\n");
  temp.write("p/keep/deeper/.gitignore", "other.txt\n");
  temp.write("p/build/x.o", "");
  temp.write("p/out/y", "");
  // The folder must exist on disk, since the path "dirlike/build" alone doesn't tell a folder from
  // a file.
  std::filesystem::create_directories(temp / "p/dirlike/build");
  temp.write("p/src/build", "a file named build");
  // This file and .ignore hold patterns that would match two of the cases below, which shows that
  // neither is consulted.
  temp.write("p/.git/info/exclude", "excluded.txt\n");
  temp.write("p/.ignore", "dot-ignored.txt\n");
  GitignoreChain chain(temp / "p");
  // For keep/deeper/important.log the nearest file lists only other.txt and has no say; the next
  // one up, in keep, re-includes the name, and the root's "*.log" is no longer asked. For
  // keep/x.log neither deeper file matches, so the root decides.
  const std::pair<std::string, bool> cases[] = {
      {"a.log", true},
      {"src/a.log", true},
      {"keep/important.log", false},        // re-included deeper
      {"keep/deeper/important.log", false}, // the deeper file has no verdict on it
      {"keep/deeper/other.txt", true},
      {"keep/x.log", true},
      {"build/x.o", true},                  // through its ignored parent
      {"dirlike/build", true},              // a folder on disk
      {"src/build", false},                 // "build/" names folders only
      {"out/y", true},
      {"excluded.txt", false},              // only ".gitignore" files are read here
      {"dot-ignored.txt", false},
      {"src/main.rs", false},
  };
  // One chain answers the whole list, so an answer for one folder must not leak into the next.
  for (const auto& [relative, ignored] : cases) EXPECT_EQ(chain.ignores(temp / "p" / relative), ignored) << relative;
}

}  // namespace
}  // namespace vyr
