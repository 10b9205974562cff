/*
 * Tests the atomic file writers on a real file system, looking at content, mode, owner, inode,
 * links and the names left in the folder. Each test works in its own TempDir, and many list it
 * afterwards because a forgotten temporary file would show up there. Permission cases go through
 * as_unprivileged, which forks and drops root when the tests run as root. Interrupted saves go
 * through killed_while_saving, where a file-size limit ends a child in mid-write. A forked child
 * answers through its wait status alone, since a gtest failure recorded there would not reach the
 * parent.
 */
#include "base/atomic_write.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using vyr::testing::read_file;
using vyr::testing::TempDir;

namespace {

// Follows symbolic links, as stat does. The mask drops the file type and keeps the permission,
// set-id and sticky bits, so 0100644 becomes 0644.
mode_t mode_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Hidden entries count too, so a temporary whose name starts with a dot is noticed.
size_t entries_in(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(AtomicWrite, NewFileGetsDefaultModeLessUmaskAndContentOfAllChunks) {
  TempDir dir;
  // The umask belongs to the whole process, so it is pinned for a known result and put back before
  // an assertion can leave the test. 0666 less 022 gives 0644.
  mode_t old_umask = ::umask(022);
  // The empty chunk must add nothing and must not end the write early.
  std::array<std::string_view, 3> chunks{"one\r\n", "", "two"};
  auto result = vyr::write_file_atomic(dir / "new.txt", chunks);
  ::umask(old_umask);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(dir / "new.txt"), "one\r\ntwo");
  EXPECT_EQ(mode_of(dir / "new.txt"), 0644u);
  EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file may be left behind";
}

TEST(AtomicWrite, ReplacingKeepsTheExistingMode) {
  TempDir dir;
  // The old text is longer than the new one, so a tail that was not cut off would show in the
  // comparison.
  auto file = dir.write("script.sh", "old content that is longer");
  ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
  ASSERT_TRUE(vyr::write_file_atomic(file, "new"));
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(mode_of(file), 0751u);
}

TEST(AtomicWrite, WritesThroughSymlinksToTheirTarget) {
  TempDir dir;
  auto target = dir.write("real/target.txt", "before");
  // The chain runs from link2 to link1 to real/target.txt. This link is relative, so it has to be
  // resolved against its own folder and not against the working directory.
  fs::create_symlink("real/target.txt", dir / "link1");
  fs::create_symlink(dir / "link1", dir / "link2");
  ASSERT_TRUE(vyr::write_file_atomic(dir / "link2", "after"));
  EXPECT_TRUE(fs::is_symlink(dir / "link1"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2"));
  EXPECT_EQ(read_file(target), "after");
}

// Unlike write_file_atomic, replace_file_atomic acts on the name itself: the link goes, its target
// keeps the old text, and the mode is the 0755 passed in, not the target's 0600.
TEST(AtomicWrite, ReplacingPutsANewFileInPlaceOfALinkWithTheGivenMode) {
  TempDir dir;
  auto target = dir.write("real/target.txt", "before");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink(target, dir / "link");
  ASSERT_TRUE(vyr::replace_file_atomic(dir / "link", "after", 0755));
  EXPECT_EQ(read_file(target), "before");
  EXPECT_FALSE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(read_file(dir / "link"), "after");
  EXPECT_EQ(mode_of(dir / "link"), 0755u);
  EXPECT_FALSE(vyr::replace_file_atomic(dir / "missing/file", "x", 0644));
  EXPECT_FALSE(vyr::replace_file_atomic(dir / "real", "x", 0644)) << "a folder is not replaced";
  EXPECT_EQ(entries_in(dir.path()), 2u) << "no temporary file may be left behind";
  EXPECT_EQ(entries_in(dir / "real"), 1u);
}

TEST(AtomicWrite, FailuresAreReportedAndLeaveNothingBehind) {
  TempDir dir;
  auto missing_folder = vyr::write_file_atomic(dir / "no-such-folder" / "file.txt", "x");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error(), "No such file or directory");

  fs::create_directory(dir / "folder");
  auto onto_folder = vyr::write_file_atomic(dir / "folder", "x");
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error(), "Is a directory");

  // A link to itself never resolves to a file, so the write has to fail. The two entries counted
  // below are "folder" and "loop".
  fs::create_symlink("loop", dir / "loop");
  EXPECT_FALSE(vyr::write_file_atomic(dir / "loop", "x"));
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

// A path that turned into a pipe or a device is refused without waiting for a reader and
// without replacing it.
TEST(AtomicWrite, AnythingButARegularFileIsRefused) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "to-device");
  for (const char* name : {"fifo", "to-device"}) {
    auto written = vyr::write_file_atomic(dir / name, "x");
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error(), "not a regular file") << name;
  }
  EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

namespace {

constexpr uid_t kNobody = 65534;

struct Owner {
  uid_t uid;
  gid_t gid;
  friend bool operator==(const Owner&, const Owner&) = default;
};

Owner owner_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0);
  return {info.st_uid, info.st_gid};
}

// Directory iteration has no defined order; sorting lets callers compare whole lists and pick
// entries by index.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
  std::ranges::sort(out);
  return out;
}

// Runs `step` in a child process as the unprivileged user "nobody", so that permissions bind
// even when the tests run as root; its answer is the child's exit status. `folder` is handed
// to that user. Unprivileged runs run `step` in this process as themselves.
bool as_unprivileged(const fs::path& folder, const std::function<bool()>& step) {
  if (::geteuid() != 0) return step();
  // The parent is a TempDir made by mkdtemp with mode 0700, which would keep the other user out.
  // Search permission for others lets the child reach `folder` without listing what lies beside
  // it.
  fs::permissions(folder.parent_path(), fs::perms::owner_all | fs::perms::others_exec);
  EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // The order matters: groups and group id go first, because once the user id is dropped the
    // process may no longer change them. If one call fails, `step` does not run and the child
    // reports failure.
    bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                   ::setresuid(kNobody, kNobody, kNobody) == 0;
    ::_exit(dropped && step() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal counts as a failure, just like a nonzero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(AtomicWrite, FileNamesUpToTheLimitSave) {
  TempDir dir;
  // 255 bytes is the usual limit for one file name, so at that length a temporary name cannot be
  // the file's name with something added. ".txt" takes four bytes, which leaves stems of 231 and
  // 251.
  for (size_t length : {size_t{235}, size_t{255}}) {
    auto file = dir / (std::string(length - 4, 'n') + ".txt");
    auto written = vyr::write_file_atomic(file, "long name");
    ASSERT_TRUE(written) << length << ": " << written.error();
    EXPECT_EQ(read_file(file), "long name");
  }
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

// The folder is writable for the user, so creating a temporary and renaming it over the file would
// succeed. The refusal therefore has to come from the file's own mode, 0444.
TEST(AtomicWrite, FilesTheUserMayNotWriteAreNeverReplaced) {
  TempDir dir;
  fs::create_directory(dir / "own");
  auto file = dir.write("own/read-only.txt", "kept");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  }
  EXPECT_TRUE(as_unprivileged(dir / "own", [&] {
    auto written = vyr::write_file_atomic(file, "replaced");
    return !written && written.error() == "Permission denied";
  }));
  EXPECT_EQ(read_file(file), "kept");
  EXPECT_EQ(names_in(dir / "own"), std::vector<std::string>{"read-only.txt"});
}

TEST(AtomicWrite, AnotherUsersWritableFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  TempDir dir;
  fs::create_directory(dir / "mine");
  auto file = dir.write("mine/shared.txt", "before");
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  // The child may write the file through mode 0666 but cannot give a new file to root. Owner 0:0
  // afterwards shows that the existing file was written and not replaced.
  EXPECT_TRUE(as_unprivileged(dir / "mine", [&] { return vyr::write_file_atomic(file, "after").has_value(); }));
  EXPECT_EQ(read_file(file), "after");
  EXPECT_EQ(owner_of(file), (Owner{0, 0}));

  // With the right to, a replacement keeps owner and group.
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  ASSERT_TRUE(vyr::write_file_atomic(file, "by root"));
  EXPECT_EQ(read_file(file), "by root");
  EXPECT_EQ(owner_of(file), (Owner{kNobody, kNobody}));
}

TEST(AtomicWrite, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  TempDir dir;
  fs::create_directory(dir / "locked");
  auto file = dir.write("locked/notes.txt", "a longer text than the new one");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  }
  EXPECT_TRUE(as_unprivileged(dir / "locked", [&] {
    // The step owns the folder, so it can lock it itself. With mode 0555 no temporary can be
    // created there, which leaves writing the file directly.
    bool locked = ::chmod((dir / "locked").c_str(), 0555) == 0;
    bool written = locked && vyr::write_file_atomic(file, "short").has_value();
    // The mode is restored even when the write failed, so that an unprivileged TempDir can delete
    // the folder's content.
    return ::chmod((dir / "locked").c_str(), 0755) == 0 && written;
  }));
  EXPECT_EQ(read_file(file), "short");
  EXPECT_EQ(names_in(dir / "locked"), std::vector<std::string>{"notes.txt"});
}

namespace {

// Saves 1 MiB into `file` in a child that the file-size limit kills halfway, as kill -9 would.
bool killed_while_saving(const fs::path& file) {
  pid_t child = ::fork();
  if (child == 0) {
    // The limit is 64 KiB, so the 1 MiB write runs past it and raises SIGXFSZ, which by default
    // ends the process at once. No destructor or error path gets to clean up.
    rlimit limit{1 << 16, 1 << 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    [[maybe_unused]] auto written = vyr::write_file_atomic(file, std::string(1 << 20, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that finished its save exits with 0 and yields false, so callers notice when the kill
  // did not happen.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

}  // namespace

// A save killed halfway leaves its temporary file, named after the file; the next save of that
// file removes it and leaves others' alone.
TEST(AtomicWrite, TemporariesOfAKilledSaveGoAtTheFilesNextSave) {
  TempDir dir;
  auto a = dir.write("a.txt", "a");
  auto b = dir.write("b.txt", "b");
  ASSERT_TRUE(killed_while_saving(a));
  ASSERT_TRUE(killed_while_saving(b));
  auto left = names_in(dir.path());
  // Two files and one temporary for each. A dot sorts before letters, so the temporaries come
  // first, in the order of their files.
  ASSERT_EQ(left.size(), 4u);
  EXPECT_TRUE(left[0].starts_with(".a.txt.vyr-")) << left[0];
  EXPECT_TRUE(left[1].starts_with(".b.txt.vyr-")) << left[1];

  ASSERT_TRUE(vyr::write_file_atomic(a, "saved"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{left[1], "a.txt", "b.txt"}));
  EXPECT_EQ(read_file(a), "saved");
}

namespace {

// Tells a file written in place from a replaced one: a new file renamed over the name would have
// another inode and a link count of 1.
struct Identity {
  ino_t inode;
  nlink_t links;
  friend bool operator==(const Identity&, const Identity&) = default;
};

Identity identity_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0);
  return {info.st_ino, info.st_nlink};
}

}  // namespace

// Every name of a hard-linked file shows the saved text: the file's own inode is written, by
// any of its names or through a symbolic link to one, and nothing is left beside it.
TEST(AtomicWrite, HardLinkedFilesKeepTheirLinks) {
  TempDir dir;
  auto first = dir.write("a/first.txt", "the old text, longer than the new one");
  fs::create_directory(dir / "b");
  fs::create_hard_link(first, dir / "b/second.txt");
  fs::create_symlink(dir / "b/second.txt", dir / "link");
  ASSERT_EQ(::chmod(first.c_str(), 0640), 0);
  const Identity before = identity_of(first);
  // The two hard links count; the symbolic link does not.
  ASSERT_EQ(before.links, 2u);
  // Each round saves through one name and reads through both hard links, so a write that reached
  // only one of them fails the comparison.
  for (const fs::path& name : {first, dir / "b/second.txt", dir / "link"}) {
    const std::string text = "saved through " + name.filename().string();
    auto written = vyr::write_file_atomic(name, text);
    ASSERT_TRUE(written) << name << ": " << written.error();
    EXPECT_EQ(read_file(first), text);
    EXPECT_EQ(read_file(dir / "b/second.txt"), text);
    EXPECT_EQ(identity_of(first), before) << name;
    EXPECT_EQ(written->inode, before.inode);
  }
  EXPECT_EQ(mode_of(first), 0640u);
  EXPECT_EQ(names_in(dir / "a"), std::vector<std::string>{"first.txt"});
  EXPECT_EQ(names_in(dir / "b"), std::vector<std::string>{"second.txt"});

  // A save killed halfway leaves the file as it was.
  ASSERT_TRUE(killed_while_saving(first));
  // The last round of the loop saved through "link", so its text is the one that must survive.
  EXPECT_EQ(read_file(dir / "b/second.txt"), "saved through link");
  EXPECT_EQ(identity_of(first), before);
}
