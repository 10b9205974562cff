/*
 * Exercises the per-workspace lists of recently used files, newest first, and the recent.toml that
 * holds them. The fixture's ConfigEnv gives each test its own config folder, so read() and
 * record() meet only what that test put there. Many tests compare an object in memory with a fresh
 * read(), because record() has to change both, while note() changes memory alone.
 */
#include "settings/recent_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "config_env.hpp"

namespace fs = std::filesystem;
using vyr::RecentFiles;
using vyr::testing::ConfigEnv;
using vyr::testing::read_file;
using Files = std::vector<std::string>;

namespace {

class RecentFilesFile : public ::testing::Test {
 protected:
  fs::path recent() const { return env_.config_folder() / "recent.toml"; }
  void write_recent(std::string_view content) const {
    fs::create_directories(env_.config_folder());
    std::ofstream(recent(), std::ios::binary) << content;
  }
  static Files files(const RecentFiles& r, std::string_view root) {
    auto list = r.files_for(root);
    return Files(list.begin(), list.end());
  }
  // Counts down with both ends included, which matches newest-first order: numbered(51, 2) gives
  // the 50 names f51 to f2.
  static Files numbered(int from, int down_to) {
    Files out;
    for (int i = from; i >= down_to; --i) out.push_back("f" + std::to_string(i));
    return out;
  }

  ConfigEnv env_;
};

}  // namespace

TEST_F(RecentFilesFile, UnusableFilesReadAsEmpty) {
  EXPECT_TRUE(RecentFiles::read().workspaces().empty()) << "missing";
  for (const char* content : {"workspaces = [", "workspaces = 3\n", "[workspaces]\n\"/w\" = [1, 2]\n",
                              "[workspaces]\n\"/w\" = \"a\"\n", "[workspaces]\n\"/w\" = [\"\xFF\"]\n"}) {
    write_recent(content);
    EXPECT_TRUE(RecentFiles::read().workspaces().empty()) << content;
  }
  write_recent("other = 1\n");
  EXPECT_TRUE(RecentFiles::read().workspaces().empty());

  // Neither waits for a writer nor reads without end.
  fs::remove(recent());
  ASSERT_EQ(::mkfifo(recent().c_str(), 0600), 0);
  EXPECT_TRUE(RecentFiles::read().workspaces().empty()) << "a pipe";
  fs::remove(recent());
  fs::create_symlink("/dev/zero", recent());
  EXPECT_TRUE(RecentFiles::read().workspaces().empty()) << "a link to /dev/zero";
}

TEST_F(RecentFilesFile, HandEditedListsLoadAsTheyAreAndAreTrimmedAtTheNextRecording) {
  std::string list;
  for (int i = 60; i >= 1; --i) list += "\"f" + std::to_string(i) + "\", ";
  // The list has 62 entries: f3, then f60 down to f1, then f3 again. Reading must keep the repeats
  // and the excess length.
  write_recent("[workspaces]\n\"/w\" = [\"f3\", " + list + "\"f3\"]\n\"/other\" = [\"x\", \"x\"]\n");

  RecentFiles r = RecentFiles::read();
  EXPECT_EQ(r.files_for("/w").size(), 62u);
  EXPECT_EQ(files(r, "/other"), (Files{"x", "x"}));

  // One recording moves f60 to the front, drops the repeats and cuts to 50. The result is f60, f3,
  // then f59 down to f12. The untouched /other keeps its double x, so only the recorded workspace
  // is trimmed.
  r.record("/w", {"f60"});
  Files expected = {"f60", "f3"};
  for (int i = 59; i >= 1 && expected.size() < 50; --i) {
    if (i != 3) expected.push_back("f" + std::to_string(i));
  }
  EXPECT_EQ(files(r, "/w"), expected);
  EXPECT_EQ(files(RecentFiles::read(), "/w"), expected);
  EXPECT_EQ(files(RecentFiles::read(), "/other"), (Files{"x", "x"}));
}

TEST_F(RecentFilesFile, FiftyNewestAreKeptAndReopeningMovesToTheFront) {
  RecentFiles r;
  // One more recording than the limit of 50, so f1, the oldest, drops out.
  for (int i = 1; i <= 51; ++i) r.record("/w", {"f" + std::to_string(i)});
  EXPECT_EQ(files(r, "/w"), numbered(51, 2));

  r.record("/w", {"f30"});
  // The second recording finds f30 already in front and must change nothing.
  r.record("/w", {"f30"});
  Files expected = numbered(51, 2);
  std::erase(expected, "f30");
  expected.insert(expected.begin(), "f30");
  EXPECT_EQ(files(r, "/w"), expected);
  EXPECT_EQ(files(RecentFiles::read(), "/w"), expected);
}

TEST_F(RecentFilesFile, WorkspacesAreWrittenInByteOrder) {
  RecentFiles r;
  r.record("/b", {"src/main.rs"});
  // The byte 0xC3 sorts after 'b' only when bytes compare as unsigned. '/' is 0x2F and 'C' is
  // 0x43, so the C: workspace comes last.
  r.record("/\xC3\xA9t\xC3\xA9", {"a"});
  r.record("/a", {"z.txt"});
  r.record("/b", {"/outside/x \"q\".txt"});
  // Backslashes in the workspace become slashes, while those in the file name stay and are merely
  // escaped in the TOML text.
  r.record("C:\\proj", {"lib\\mod.rs"});
  EXPECT_EQ(read_file(recent()),
            "[workspaces]\n"
            "\"/a\" = [\"z.txt\"]\n"
            "\"/b\" = [\"/outside/x \\\"q\\\".txt\", \"src/main.rs\"]\n"
            "\"/\xC3\xA9t\xC3\xA9\" = [\"a\"]\n"
            "\"C:/proj\" = [\"lib\\\\mod.rs\"]\n");
  EXPECT_EQ(RecentFiles::read().workspaces(), r.workspaces());
}

TEST_F(RecentFilesFile, TwoWindowsRecordingInTurnKeepBothEntries) {
  // Both objects are read before anything is written, so neither learns of the other's entries
  // except through the file. The lists survive only if record() merges with what is on disk, which
  // is also how first comes to know /v.
  RecentFiles first = RecentFiles::read();
  RecentFiles second = RecentFiles::read();
  first.record("/w", {"a.txt"});
  second.record("/w", {"b.txt"});
  second.record("/v", {"c.txt"});
  first.record("/w", {"d.txt"});

  RecentFiles on_disk = RecentFiles::read();
  EXPECT_EQ(files(on_disk, "/w"), (Files{"d.txt", "b.txt", "a.txt"}));
  EXPECT_EQ(files(on_disk, "/v"), (Files{"c.txt"}));
  EXPECT_EQ(first.workspaces(), on_disk.workspaces());
}

// A batch counts as its files recorded one after another; windows that record from several
// threads at once keep every entry.
TEST_F(RecentFilesFile, BatchesApplyInOrderAndThreadsRecordingAtOnceKeepEveryEntry) {
  RecentFiles r;
  // Traced one file at a time: a; then b, a; then a, b; then c, a, b.
  r.record("/w", {"a", "b", "a", "c"});
  EXPECT_EQ(files(r, "/w"), (Files{"c", "a", "b"}));
  EXPECT_EQ(files(RecentFiles::read(), "/w"), (Files{"c", "a", "b"}));
  // A default-built object does not load the file, so it lists just y and x although the disk
  // already holds c, a and b.
  RecentFiles noted;
  noted.note("/w", {"x", "y"});
  EXPECT_EQ(files(noted, "/w"), (Files{"y", "x"}));
  EXPECT_EQ(files(RecentFiles::read(), "/w"), (Files{"c", "a", "b"})) << "noting writes nothing";

  std::vector<std::thread> windows;
  for (int i = 0; i < 8; ++i) {
    windows.emplace_back([i] {
      // Each recording starts from an empty object, so earlier names live only in the file. 8
      // threads with 5 names each give 40, below the limit of 50, so a smaller count means a lost
      // update.
      for (int j = 0; j < 5; ++j) RecentFiles().record("/t", {"w" + std::to_string(i) + "-" + std::to_string(j)});
    });
  }
  for (auto& w : windows) w.join();
  EXPECT_EQ(files(RecentFiles::read(), "/t").size(), 40u);
}

TEST_F(RecentFilesFile, MalformedFileIsReplacedAtTheNextRecording) {
  write_recent("not toml at all [");
  RecentFiles r = RecentFiles::read();
  r.record("/w", {"a"});
  EXPECT_EQ(read_file(recent()), "[workspaces]\n\"/w\" = [\"a\"]\n");
}

TEST_F(RecentFilesFile, PathsThatAreNotUtf8StayReadable) {
  RecentFiles r;
  r.record("/w\xFF", {"bad\xC0name.txt"});
  const Files expected{"bad\xEF\xBF\xBDname.txt"};
  // The lookup still uses the raw bytes, although the stored key holds U+FFFD in place of 0xFF.
  // files_for must therefore treat its argument as record() treats the key.
  EXPECT_EQ(files(r, "/w\xFF"), expected);
  RecentFiles reread = RecentFiles::read();
  EXPECT_EQ(files(reread, "/w\xFF"), expected);
  EXPECT_EQ(reread.workspaces().begin()->first, "/w\xEF\xBF\xBD");
}

TEST_F(RecentFilesFile, UnwritableFolderKeepsTheChangeInMemory) {
  // A plain file where the parent folder should be stops the folder from being made even for root,
  // which permission bits would not.
  env_.dir().write("blocker", "");
  ConfigEnv::set("XDG_CONFIG_HOME", (env_.dir() / "blocker").string());
  RecentFiles r;
  r.record("/w", {"a"});
  r.record("/w", {"b"});
  EXPECT_EQ(files(r, "/w"), (Files{"b", "a"}));
}
