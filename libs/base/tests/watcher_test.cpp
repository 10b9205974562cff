#include "base/watcher.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "base/testing/deadline.hpp"
#include "base/testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::DecodedBatch;
using vyr::RawWatchRecord;
using vyr::Watcher;
using vyr::WatchEvent;
using vyr::WatchItem;
using vyr::WatchKind;
using vyr::testing::TempDir;

// Drains the watcher until `done` holds for what arrived so far, or a generous deadline
// passes (the deadline only stops a broken watcher from hanging the test).
std::vector<WatchItem> drain_until(Watcher& watcher, std::vector<WatchItem>& seen,
                                   const std::function<bool(const std::vector<WatchItem>&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + vyr::testing::kPatience;
  while (!done(seen) && std::chrono::steady_clock::now() < deadline) {
    for (auto& item : watcher.drain()) seen.push_back(std::move(item));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return seen;
}

bool has_event(const std::vector<WatchItem>& items, WatchKind kind, const fs::path& path) {
  for (const auto& item : items)
    if (item && item->kind == kind && std::find(item->paths.begin(), item->paths.end(), path) != item->paths.end())
      return true;
  return false;
}

TEST(Watcher, SeesChangesInNewSubfoldersAndDeletes) {
  TempDir dir;
  dir.write("old/file.txt", "x");
  auto watcher = Watcher::start(dir.path());
  ASSERT_TRUE(watcher) << watcher.error();
  std::vector<WatchItem> seen;

  // Made at once, before the watcher can watch "new": it must still be told about it.
  const auto early = dir.write("new/deeper/early.txt", "x");
  drain_until(*watcher, seen, [&](const auto& s) { return has_event(s, WatchKind::Create, early); });
  EXPECT_TRUE(has_event(seen, WatchKind::Create, dir / "new"));
  EXPECT_TRUE(has_event(seen, WatchKind::Create, early));

  // Now "new/deeper" is watched itself.
  const auto late = dir.write("new/deeper/late.txt", "x");
  drain_until(*watcher, seen, [&](const auto& s) { return has_event(s, WatchKind::Create, late); });
  EXPECT_TRUE(has_event(seen, WatchKind::Create, late));

  fs::remove(dir / "old/file.txt");
  drain_until(*watcher, seen, [&](const auto& s) { return has_event(s, WatchKind::Remove, dir / "old/file.txt"); });
  EXPECT_TRUE(has_event(seen, WatchKind::Remove, dir / "old/file.txt"));

  // A renamed folder keeps being watched under its new name.
  fs::rename(dir / "new", dir / "moved");
  drain_until(*watcher, seen, [&](const auto& s) { return has_event(s, WatchKind::Rename, dir / "moved"); });
  const auto after_move = dir.write("moved/deeper/after.txt", "x");
  drain_until(*watcher, seen, [&](const auto& s) { return has_event(s, WatchKind::Create, after_move); });
  EXPECT_TRUE(has_event(seen, WatchKind::Create, after_move));
}

// A skipped folder is not watched, nor what appears inside it later; the rest is.
TEST(Watcher, LeavesSkippedFoldersUnwatched) {
  TempDir dir;
  dir.write("objects/ab/old", "x");
  dir.write("refs/heads/main", "x");
  auto watcher = Watcher::start(dir.path(), {dir / "objects"});
  ASSERT_TRUE(watcher) << watcher.error();
  std::vector<WatchItem> seen;
  dir.write("objects/ab/new", "x");
  dir.write("objects/cd/newer", "x");
  const auto ref = dir.write("refs/heads/main", "y");
  drain_until(*watcher, seen, [&](const auto& s) { return has_event(s, WatchKind::Modify, ref); });
  EXPECT_TRUE(has_event(seen, WatchKind::Modify, ref));
  for (const auto& item : seen) {
    ASSERT_TRUE(item);
    for (const auto& path : item->paths) EXPECT_FALSE(path.string().starts_with((dir / "objects").string())) << path;
  }
}

// Set up along another walk: a folder told as entered is watched from then on, even before the
// watcher runs; one told as unread is walked and watched by start; one never told is not read.
TEST(Watcher, SetUpAlongAWalkWatchesWhatTheWalkTold) {
  TempDir dir;
  dir.write("read/f.txt", "x");
  dir.write("unread/deep/g.txt", "x");
  dir.write("untold/h.txt", "x");
  auto setup = Watcher::Setup::open(dir.path());
  ASSERT_TRUE(setup) << setup.error();
  setup->add_folder("read", true);
  setup->add_folder("unread", false);
  const auto early = dir.write("read/early.txt", "x");
  auto watcher = std::move(*setup).start(true);
  std::vector<WatchItem> seen;
  dir.write("untold/new.txt", "x");
  const auto deep = dir.write("unread/deep/new.txt", "x");
  const auto top = dir.write("top.txt", "x");
  drain_until(watcher, seen, [&](const auto& s) {
    return has_event(s, WatchKind::Create, early) && has_event(s, WatchKind::Create, deep) &&
           has_event(s, WatchKind::Create, top);
  });
  EXPECT_TRUE(has_event(seen, WatchKind::Create, early));
  EXPECT_TRUE(has_event(seen, WatchKind::Create, deep));
  EXPECT_TRUE(has_event(seen, WatchKind::Create, top));
  EXPECT_FALSE(has_event(seen, WatchKind::Create, dir / "untold/new.txt"));
}

// The watcher's thread waits for changes with no timeout, so only the wake sent by dropping the
// watcher can end it: a drop that does not wake it never returns, which the deadline turns into a
// failure instead of a hung test.
TEST(Watcher, DroppingWakesItsWaitingThreadAndAMissingRootIsRefused) {
  TempDir dir;
  std::promise<bool> started_all;
  auto dropped = started_all.get_future();
  std::thread([root = dir.path(), started_all = std::move(started_all)]() mutable {
    bool ok = true;
    for (int i = 0; i < 20 && ok; ++i) ok = Watcher::start(root).has_value();
    started_all.set_value(ok);
  }).detach();  // left behind only when a drop hangs, and then the test has failed
  ASSERT_EQ(dropped.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "dropping a watcher hangs";
  EXPECT_TRUE(dropped.get());

  const auto missing = Watcher::start(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("missing"), std::string::npos);
}

struct Record {
  int wd;
  std::uint32_t mask;
  std::uint32_t cookie;
  const char* name;
};

DecodedBatch decode(std::initializer_list<Record> list) {
  const std::unordered_map<int, fs::path> dirs = {{1, "/w"}, {2, "/w/sub"}};
  std::vector<RawWatchRecord> records;
  for (const auto& r : list) records.push_back({r.wd, r.mask, r.cookie, r.name});
  return vyr::decode_watch_records(records, dirs);
}

TEST(WatchEvents, OverflowBecomesAnErrorThatForcesARescan) {
  const auto batch = decode({{1, IN_MODIFY, 0, "a"}, {-1, IN_Q_OVERFLOW, 0, ""}});
  ASSERT_EQ(batch.items.size(), 2u);
  EXPECT_TRUE(batch.items[0]);
  EXPECT_FALSE(batch.items[1]);
  EXPECT_TRUE(batch.overflowed);
  EXPECT_NE(vyr::watch_add_error(ENOSPC, "/w").message.find("limit"), std::string::npos);
}

TEST(WatchEvents, PairsRenamesMergesBurstsAndTracksFolders) {
  const auto batch = decode({
      {1, IN_CREATE | IN_ISDIR, 0, "d"},
      {2, IN_MODIFY, 0, "x"},
      {2, IN_CLOSE_WRITE, 0, "x"},
      {2, IN_MODIFY, 0, "y"},
      {1, IN_MOVED_FROM | IN_ISDIR, 7, "old"},
      {2, IN_MOVED_TO | IN_ISDIR, 7, "new"},
      {2, IN_MOVED_FROM, 8, "gone"},
      {1, IN_DELETE, 0, "f"},
      {2, IN_IGNORED, 0, ""},
      {9, IN_MODIFY, 0, "unknown-watch"},
  });
  auto kinds_and_paths = [](const WatchItem& item) {
    std::string out = std::to_string(static_cast<int>(item->kind));
    for (const auto& p : item->paths) out += " " + p.string();
    return out;
  };
  std::vector<std::string> got;
  for (const auto& item : batch.items) got.push_back(kinds_and_paths(item));
  const auto k = [](WatchKind kind) { return std::to_string(static_cast<int>(kind)); };
  EXPECT_EQ(got, (std::vector<std::string>{
                     k(WatchKind::Create) + " /w/d",
                     k(WatchKind::Modify) + " /w/sub/x /w/sub/y",
                     k(WatchKind::Rename) + " /w/old /w/sub/new",
                     k(WatchKind::Remove) + " /w/sub/gone /w/f",
                 }));
  EXPECT_EQ(batch.new_dirs, (std::vector<fs::path>{"/w/d"}));
  ASSERT_EQ(batch.moved_dirs.size(), 1u);
  EXPECT_EQ(batch.moved_dirs[0].second, fs::path("/w/sub/new"));
  EXPECT_EQ(batch.dropped_wds, (std::vector<int>{2}));
  EXPECT_FALSE(batch.overflowed);
}

}  // namespace
