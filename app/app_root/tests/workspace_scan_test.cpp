// The workspace listing on real folders, the protected folders and the path order.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "app_root/workspace_scan.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "base/testing/unprivileged.hpp"
#include "base/unique_fd.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Carries the three facts of an entry that most listing checks compare. The defaulted equality
// lets whole vectors be compared at once, and the stream operator lets gtest print a mismatch as
// "a/b.txt file" or "build dir excluded".
struct Listed {
  std::string path;
  bool is_file;
  bool excluded;
  friend bool operator==(const Listed&, const Listed&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.path << (l.is_file ? " file" : " dir") << (l.excluded ? " excluded" : "");
  }
};

// Keeps the order of the scan, so comparing two results checks the path order too. Name and depth
// are dropped here and need checks of their own.
std::vector<Listed> listed(const WorkspaceScan& scan) {
  std::vector<Listed> out;
  for (const auto& e : scan.entries) out.push_back({e.path, e.is_file, e.excluded});
  return out;
}

// Leaves a socket file at the path: bind creates it, and it stays after the descriptor closes on
// return. The copy stops one byte short of sun_path, so the zeroed last byte still ends the
// string. The function returns void because ASSERT_EQ needs that, and a failure ends only this
// helper, not the calling test.
void make_socket(const fs::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

class WorkspaceScanTest : public ::testing::Test {
 protected:
  // Must stay declared before env, whose initializer builds its paths from it; members are
  // initialized in declaration order.
  testing::TempDir temp;
  // No global excludes file of the machine's user leaks into the fixtures.
  testing::ScopedEnv env{{{"HOME", (temp / "home").string()}, {"XDG_CONFIG_HOME", (temp / "config").string()}}};
};

TEST_F(WorkspaceScanTest, ListsByPathWithIgnoredEntriesExcludedAndNotEntered) {
  // The last matching rule wins, so keep.log is listed as a normal file although *.log matches it,
  // while x.log stays excluded.
  temp.write("p/.gitignore", "build/\n*.log\n!keep.log\n");
  // Rules in .ignore work beside those in .gitignore: secret.txt is named only here and still
  // comes out excluded.
  temp.write("p/.ignore", "secret.txt\n");
  temp.write("p/.hidden", "");
  temp.write("p/.git/HEAD", "ref: refs/heads/main\n");
  temp.write("p/a/b.txt", "");
  // Pins the order by path component. As bytes '-' sorts before '/', which would put a-b.txt ahead
  // of a/b.txt, but a folder's contents must directly follow the folder.
  temp.write("p/a-b.txt", "");
  temp.write("p/build/out.o", "");
  temp.write("p/keep.log", "");
  temp.write("p/x.log", "");
  temp.write("p/secret.txt", "");
  temp.write("p/sub/.gitignore", "*.tmp\n");
  temp.write("p/sub/t.tmp", "");
  temp.write("p/sub/deep/u.txt", "");
  // Neither the two symlinks nor the socket appear in the expected listing: links are not followed
  // or shown, whether they point to a folder or a file, and only regular files and folders count.
  fs::create_directory_symlink(temp / "p/a", temp / "p/link");
  fs::create_symlink(temp / "p/keep.log", temp / "p/file-link");
  make_socket(temp / "p/sock");

  auto scan = scan_workspace(temp / "p");
  ASSERT_TRUE(scan) << scan.error();
  // The build folder is listed as excluded, but build/out.o is missing because excluded folders
  // are not entered. The .git folder is missing altogether, while other dot files are listed.
  const std::vector<Listed> expected = {
      {"", false, false},           {".gitignore", true, false},     {".hidden", true, false},
      {".ignore", true, false},     {"a", false, false},             {"a/b.txt", true, false},
      {"a-b.txt", true, false},     {"build", false, true},          {"keep.log", true, false},
      {"secret.txt", true, true},   {"sub", false, false},           {"sub/.gitignore", true, false},
      {"sub/deep", false, false},   {"sub/deep/u.txt", true, false}, {"sub/t.tmp", true, true},
      {"x.log", true, true},
  };
  EXPECT_EQ(listed(*scan), expected);
  // Only files that are not excluded count: of the eleven files listed, secret.txt, sub/t.tmp and
  // x.log are left out, which gives 8.
  EXPECT_EQ(scan->file_count, 8u);
  EXPECT_EQ(scan->entries[0].name, "p");
  for (const auto& e : scan->entries) {
    // Depth is the number of path components: 0 for the root with its empty path, 1 for "a", and 3
    // for "sub/deep/u.txt" with its two slashes.
    uint64_t components = e.path.empty() ? 0 : static_cast<uint64_t>(std::ranges::count(e.path, '/')) + 1;
    EXPECT_EQ(e.depth, components) << e.path;
    EXPECT_EQ(e.name, e.path.empty() ? "p" : fs::path(e.path).filename().string());
  }
}

// The fixture creates no .git folder, and the rule sits one level above the scanned root, yet
// a.gen must still come out excluded.
TEST_F(WorkspaceScanTest, ParentIgnoreFilesCountOutsideARepository) {
  temp.write("outer/.gitignore", "*.gen\n");
  temp.write("outer/p/a.gen", "");
  temp.write("outer/p/a.txt", "");
  auto scan = scan_workspace(temp / "outer/p");
  ASSERT_TRUE(scan) << scan.error();
  EXPECT_EQ(listed(*scan), (std::vector<Listed>{{"", false, false}, {"a.gen", true, true}, {"a.txt", true, false}}));
}

TEST_F(WorkspaceScanTest, RootIsCanonicalAndAMissingRootIsAnError) {
  temp.write("real/f.txt", "");
  fs::create_directory_symlink(temp / "real", temp / "alias");
  // Reaches the folder through a symlink and a "." component, so both the stored root and the name
  // of the root entry have to come from the resolved path: "real", not "alias".
  auto scan = scan_workspace(temp / "alias/./");
  ASSERT_TRUE(scan) << scan.error();
  EXPECT_EQ(scan->root, fs::canonical(temp / "real"));
  EXPECT_EQ(scan->entries[0].name, "real");
  EXPECT_EQ(scan->file_count, 1u);

  auto missing = scan_workspace(temp / "nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// An unreadable folder or ignore file leaves out only itself: its readable siblings are listed.
TEST_F(WorkspaceScanTest, UnreadableEntriesAreLeftOutAndTheScanGoesOn) {
  // Permission bits do not stop the superuser, so the modes set below would have no effect in a
  // privileged process.
  VYR_RUN_UNPRIVILEGED();
  temp.write("p/a.txt", "");
  temp.write("p/closed/hidden.txt", "");
  // With mode 0 its rules cannot be read, but its name can, since listing a name needs access to
  // the folder and not to the file. It therefore stays in the listing and in the count.
  temp.write("p/open/.gitignore", "*.tmp\n");
  temp.write("p/open/b.txt", "");
  temp.write("p/z.txt", "");
  ::chmod((temp / "p/closed").c_str(), 0);
  ::chmod((temp / "p/open/.gitignore").c_str(), 0);
  auto scan = scan_workspace(temp / "p");
  ::chmod((temp / "p/closed").c_str(), 0700);
  // Checked only after "closed" has its mode back: a failed ASSERT returns at once, and a folder
  // left at mode 0 could not be emptied when the temporary directory is removed.
  ASSERT_TRUE(scan) << scan.error();
  EXPECT_EQ(listed(*scan), (std::vector<Listed>{{"", false, false},
                                                {"a.txt", true, false},
                                                {"closed", false, false},
                                                {"open", false, false},
                                                {"open/.gitignore", true, false},
                                                {"open/b.txt", true, false},
                                                {"z.txt", true, false}}));
  // Counts a.txt, open/.gitignore, open/b.txt and z.txt; closed/hidden.txt was never seen.
  EXPECT_EQ(scan->file_count, 4u);
}

// A tree with rules on several levels, names whose byte order differs from the path order ("a-b",
// "a.b" against "a/"), excluded folders with contents, and enough folders for every thread to read
// some.
void write_layered_tree(const testing::TempDir& temp) {
  temp.write("p/.gitignore", "*.o\nout/\n!keep.o\n");
  temp.write("p/.ignore", "private/\n");
  temp.write("p/.git/HEAD", "ref: refs/heads/main\n");
  temp.write("p/.git/refs/heads/main", "");
  temp.write("p/keep.o", "");
  temp.write("p/a-b", "");
  temp.write("p/a.b", "");
  temp.write("p/a/b", "");
  temp.write("p/private/secret.txt", "");
  // Spreads 24 folders over the parents m0 to m4 by remainder, so n7 lands in m2. Each gets the
  // same files, and the two conditions below vary the rules and the empty folders.
  for (int i = 0; i < 24; ++i) {
    const std::string top = "p/m" + std::to_string(i % 5) + "/n" + std::to_string(i);
    temp.write(top + "/x.c", "");
    temp.write(top + "/x.o", "");
    temp.write(top + "/out/gen.c", "");
    temp.write(top + "/deep/er/z.c", "");
    // Turns the outer rules around for every third folder: x.o is included again and z.c becomes
    // excluded. Folder n0 has this file and n1 does not, which is why the checks on the listing
    // use that pair.
    if (i % 3 == 0) temp.write(top + "/.gitignore", "!*.o\nz.c\n");
    if (i % 4 == 0) fs::create_directories(temp / (top + "/empty"));
  }
}

TEST_F(WorkspaceScanTest, ScanOnManyThreadsListsAsOneThreadDoes) {
  write_layered_tree(temp);
  // The listing of a single thread is the reference for the runs on more threads; its own content
  // is checked at the end of the test.
  auto one = scan_workspace(temp / "p", {.threads = 1, .on_folder = {}});
  ASSERT_TRUE(one) << one.error();
  // Guards against comparing two nearly empty listings. Each of the 24 folders yields at least
  // seven entries (itself, x.c, x.o, out, deep, deep/er and z.c), so 168 is the least to expect.
  ASSERT_GT(one->entries.size(), 150u);
  for (const std::size_t threads : {2, 3, 8}) {
    // Threads are scheduled differently from run to run, so a result that depends on their timing
    // may need several runs to show.
    for (int run = 0; run < 5; ++run) {
      auto many = scan_workspace(temp / "p", {.threads = threads, .on_folder = {}});
      ASSERT_TRUE(many) << many.error();
      ASSERT_EQ(listed(*many), listed(*one)) << threads << " threads";
      // Covers what the comparison above drops, such as name and depth; that one comes first
      // because its failures print readably.
      EXPECT_EQ(many->entries, one->entries);
      EXPECT_EQ(many->file_count, one->file_count);
    }
  }
  // The one-thread listing itself: re-included files listed, ignored ones excluded and nothing below
  // an excluded folder.
  const auto l = listed(*one);
  // Matches path, kind and excluded flag together. A claim that something is absent must therefore
  // try both flag values, as the check on out/gen.c does.
  const auto has = [&](const Listed& entry) { return std::ranges::find(l, entry) != l.end(); };
  EXPECT_TRUE(has({"keep.o", true, false}));
  EXPECT_TRUE(has({"m0/n0/x.o", true, false}));
  EXPECT_TRUE(has({"m1/n1/x.o", true, true}));
  EXPECT_TRUE(has({"m0/n0/deep/er/z.c", true, true}));
  EXPECT_TRUE(has({"m1/n1/out", false, true}));
  EXPECT_FALSE(has({"m1/n1/out/gen.c", true, false}) || has({"m1/n1/out/gen.c", true, true}));
  EXPECT_TRUE(has({"private", false, true}));
  EXPECT_TRUE(has({"m0/n0/empty", false, false}));
}

// The watcher is set up along the scan: every folder is told once, entered before it is read or
// left unread (excluded folders and ".git"), on whichever thread met it.
TEST_F(WorkspaceScanTest, TellsEveryFolderOnceAsEnteredOrUnread) {
  write_layered_tree(temp);
  // The callback runs on the scan's own threads, so the shared record needs a lock.
  std::mutex mutex;
  // A multiset keeps duplicates, so a folder told twice makes the comparison fail; a set would
  // hide it.
  std::multiset<std::pair<std::string, bool>> told;
  const ScanOptions options{.threads = 4, .on_folder = [&](std::string_view folder, bool entered) {
                              std::lock_guard lock(mutex);
                              told.emplace(std::string(folder), entered);
                            }};
  auto scan = scan_workspace(temp / "p", options);
  ASSERT_TRUE(scan) << scan.error();
  // The .git folder is told as unread but never listed, so it cannot come from the entries and is
  // added by hand. The root is skipped below because the callback is not expected to tell it.
  std::multiset<std::pair<std::string, bool>> expected = {{".git", false}};
  for (const auto& e : scan->entries) {
    if (!e.is_file && !e.path.empty()) expected.emplace(e.path, !e.excluded);
  }
  EXPECT_EQ(told, expected);
}

// A folder whose name the listing cannot hold is neither listed nor read, so nothing appears below
// a folder that is not there.
TEST_F(WorkspaceScanTest, FolderWithAnUnlistableNameIsNotRead) {
  // The byte 0xff cannot occur in valid UTF-8, though the file system accepts it in a name. The
  // escape ends at the slash, which is no hex digit.
  temp.write("p/bad\xff/inner.txt", "");
  temp.write("p/bad\xff/sub/more.txt", "");
  temp.write("p/good/f.txt", "");
  for (const std::size_t threads : {1, 4}) {
    auto scan = scan_workspace(temp / "p", {.threads = threads, .on_folder = {}});
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_EQ(listed(*scan),
              (std::vector<Listed>{{"", false, false}, {"good", false, false}, {"good/f.txt", true, false}}))
        << threads << " threads";
    EXPECT_EQ(scan->file_count, 1u);
  }
}

TEST(WorkspaceNames, DisplayNameIsTheLastValidComponent) {
  // A trailing slash does not hide the last name. Paths that end in no usable name, such as "/",
  // "/a/.." or one with invalid UTF-8, fall back to "workspace".
  const std::pair<fs::path, std::string> cases[] = {{"/home/u/proj", "proj"}, {"/home/u/proj/", "proj"},
                                                    {"/", "workspace"},       {"/tmp/bad\xff", "workspace"},
                                                    {"/a/..", "workspace"},   {"rel/dir", "dir"}};
  for (const auto& [root, name] : cases) EXPECT_EQ(workspace_display_name(root), name) << root;
}

TEST(WorkspaceNames, ExpandedFolderSetHoldsTheListedFolders) {
  // Fields are name, path, depth, is_file and excluded. Only the root and "a" belong in the set:
  // "a/f" and "x.log" are files, and "build" is an excluded folder.
  const std::vector<WorkspaceEntry> entries = {
      {"p", "", 0, false, false},    {"a", "a", 1, false, false},  {"f", "a/f", 2, true, false},
      {"b", "build", 1, false, true}, {"x", "x.log", 1, true, true},
  };
  EXPECT_EQ(expanded_folder_set(entries), (std::set<std::string>{"", "a"}));
}

TEST(ProtectedFolders, RootHomeAndSystemFoldersOnly) {
  testing::TempDir temp;
  const fs::path home = temp / "home";
  // The home folder is taken from HOME, so the cases do not depend on the account that runs the
  // test.
  testing::ScopedEnv env{{{"HOME", home.string()}}};
  // A path is protected only when it equals a protected folder once slashes, "." and ".." are
  // resolved: "/usr/local/.." is "/usr" and counts, while "/usr/local" and "/usrx" do not. The
  // home folder and its "proj" are never created here, so the answer must not depend on their
  // existence.
  const std::pair<fs::path, bool> cases[] = {
      {"/", true},           {"//", true},           {home, true},          {home / "", true},
      {home / "proj", false}, {"/usr", true},         {"/usr/local", false}, {"/var", true},
      {"/Users", true},      {"/etc", true},         {"/home", true},       {"/proc", true},
      {"/media", true},      {"/tmp", false},        {"/usrx", false},      {"/home/other", false},
      {"/usr/", true},       {"/usr//", true},       {"/usr/./", true},     {"//usr", true},
      {"/usr/local/..", true}, {"/usr/local/", false}, {home / ".", true},  {home / "proj/..", true},
  };
  for (const auto& [path, protected_folder] : cases) EXPECT_EQ(is_protected_folder(path), protected_folder) << path;
}

}  // namespace
}  // namespace vyr
