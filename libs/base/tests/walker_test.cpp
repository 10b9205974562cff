/*
 * Runs the folder walker over small trees built in a temporary directory and compares what it
 * reports with fixed lists, with its own single-path answers and with the real git. Most walks go
 * through a helper that turns each reported item into one text line, so a whole walk compares as a
 * vector of strings. The parallel walk does the same in a forked child and sends its lines back
 * through a pipe. HOME and XDG_CONFIG_HOME are redirected where global excludes matter, so the
 * machine's own git settings can't change the outcome. The last tests cover how the global
 * excludes file is found and how its setting is parsed.
 */
#include "base/walker.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "base/git_config.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::EntryKind;
using vyr::WalkEntry;
using vyr::Walker;
using vyr::WalkError;
using vyr::WalkOptions;
using vyr::WalkStep;
using vyr::testing::ScopedEnv;
using vyr::testing::TempDir;

struct Walked {
  std::vector<std::string> entries;  // rel path, "/" for folders, "@" for links, "!" when ignored
  std::vector<std::string> errors;
};

// The marks are added in a fixed order, so an ignored folder reads "build/!" and an ignored file
// "x.log!".
std::string entry_line(const WalkEntry& e) {
  std::string line(e.rel_path);
  if (e.kind == EntryKind::Dir) line += '/';
  if (e.kind == EntryKind::Symlink) line += '@';
  if (e.ignored) line += '!';
  return line;
}

// Folders named in `skipped` are neither listed nor entered.
Walked walk(const fs::path& root, WalkOptions options, std::set<std::string_view> skipped = {".git"}) {
  Walked out;
  Walker::open(root, options).walk([&](const vyr::WalkItem& item) {
    if (!item) {
      out.errors.push_back(item.error().message);
      return WalkStep::Continue;
    }
    // Skip is returned before the entry is recorded, so the folder's own line is missing from the
    // result as well as its contents.
    if (item->kind == EntryKind::Dir && skipped.contains(item->name)) return WalkStep::Skip;
    out.entries.push_back(entry_line(*item));
    return WalkStep::Continue;
  });
  return out;
}

WalkOptions sorted(bool report_ignored = false) {
  WalkOptions options;
  options.sorted = true;
  options.report_ignored = report_ignored;
  return options;
}

// A repository below a folder whose own .gitignore must not count (it is above the top).
class RepoFixture : public ::testing::Test {
 protected:
  RepoFixture() : env_({{"HOME", (dir_ / "home").string()}, {"XDG_CONFIG_HOME", (dir_ / "xdg").string()}}) {
    // The value is quoted, holds a space, starts with "~" and is followed by a comment. "y.global"
    // is ignored only if all of that is parsed and the path is expanded against HOME.
    dir_.write("home/.gitconfig", "[core]\n\texcludesFile = \"~/global excludes\" # ours\n");
    dir_.write("home/global excludes", "*.global\n");
    dir_.write("ws/.gitignore", "fromparent.txt\n");
    dir_.write("ws/proj/.git/info/exclude", "excluded.txt\n");
    dir_.write("ws/proj/.git/HEAD", "ref: refs/heads/main\n");
    // The last matching pattern decides, so "!keep.log" has to follow "*.log" to bring keep.log
    // back.
    dir_.write("ws/proj/.gitignore", "*.log\nbuild/\n!keep.log\n");
    dir_.write("ws/proj/.ignore", "secret\n");
    // A deeper ignore file overrules the one above it: sub/sub.log comes back, while sub/other.log
    // still falls to the "*.log" of the root.
    dir_.write("ws/proj/sub/.gitignore", "!sub.log\n");
    for (const char* f : {".hidden", "a/b", "a-b", "build/out.o", "keep.log", "x.log", "sub/sub.log", "sub/other.log",
                          "secret", "excluded.txt", "y.global", "fromparent.txt"})
      dir_.write(std::string("ws/proj/") + f, "x");
    // The link points at its own folder, so a walk that followed it would find the same tree again
    // below "loop".
    fs::create_directory_symlink(".", root() / "loop");
  }
  fs::path root() const { return dir_ / "ws/proj"; }

  // Must stay declared before env_, whose initializer builds its paths from dir_; members are
  // initialized in declaration order.
  TempDir dir_;
  ScopedEnv env_;
};

TEST_F(RepoFixture, HonoursEveryIgnoreSourceAndListsInPathOrder) {
  const Walked w = walk(root(), sorted());
  EXPECT_TRUE(w.errors.empty());
  // A folder's contents come straight after the folder, so "a/b" precedes "a-b" although '-' sorts
  // before '/' as a character. "fromparent.txt" is listed because the pattern naming it lies above
  // the repository.
  const std::vector<std::string> expected = {".gitignore", ".hidden", ".ignore",        "a/",
                                             "a/b",        "a-b",     "fromparent.txt", "keep.log",
                                             "loop@",      "sub/",    "sub/.gitignore", "sub/sub.log"};
  EXPECT_EQ(w.entries, expected);
}

TEST_F(RepoFixture, ReportsIgnoredEntriesWithoutEnteringThem) {
  const Walked w = walk(root(), sorted(true));
  // "build/!" is reported but "build/out.o" is not: an ignored folder gets one line and is never
  // opened.
  const std::vector<std::string> expected = {
      ".gitignore", ".hidden",        ".ignore",        "a/",          "a/b",    "a-b",
      "build/!",    "excluded.txt!",  "fromparent.txt", "keep.log",    "loop@",  "secret!",
      "sub/",       "sub/.gitignore", "sub/other.log!", "sub/sub.log", "x.log!", "y.global!"};
  EXPECT_EQ(w.entries, expected);
}

TEST_F(RepoFixture, AnswersSinglePathsAsTheWalkDecides) {
  const Walker walker = Walker::open(root());
  // The answer comes from the rules and the given path: "new/dir/file.log" was never created,
  // which is also why the caller has to say whether the path is a folder.
  const struct {
    const char* path;
    bool is_dir;
    bool ignored;
  } cases[] = {
      {"x.log", false, true},           {"keep.log", false, false},        {"build", true, true},
      {"build/out.o", false, true},     {"build/keep.log", false, true},  // no re-including below an ignored folder
      {"sub/sub.log", false, false},    {"sub/other.log", false, true},    {"secret", false, true},
      {"excluded.txt", false, true},    {"y.global", false, true},         {"a/b", false, false},
      {"fromparent.txt", false, false}, {"new/dir/file.log", false, true},
  };
  for (const auto& c : cases) EXPECT_EQ(walker.is_ignored(root() / c.path, c.is_dir), c.ignored) << c.path;
  // "*.log" would match this name, but the rules of the root don't reach a path beside it.
  EXPECT_FALSE(walker.is_ignored(dir_ / "ws/x.log", false));  // outside the root
}

TEST_F(RepoFixture, WithoutIgnoreFilesListsEverythingAndSkippedFoldersAreNotEntered) {
  WalkOptions options = sorted();
  options.use_ignore_files = false;
  const Walked w = walk(root(), options, {".git", "sub"});
  // The 15 are the 12 files directly in the root or in "a" and "build", the folders "a" and
  // "build", and the link "loop"; ".git" and "sub" are left out by the callback.
  EXPECT_EQ(w.entries.size(), 15u);
  EXPECT_NE(std::find(w.entries.begin(), w.entries.end(), "build/out.o"), w.entries.end());
  EXPECT_EQ(std::find(w.entries.begin(), w.entries.end(), "sub/sub.log"), w.entries.end());
}

TEST_F(RepoFixture, QuitEndsTheWalk) {
  std::vector<std::string> seen;
  // This callback skips nothing, so the walk enters ".git" first. That shows that leaving ".git"
  // out is the caller's decision, not the walker's.
  Walker::open(root(), sorted()).walk([&](const vyr::WalkItem& item) {
    seen.push_back(entry_line(*item));
    // Quit is returned for the fourth entry itself, so that entry is still seen and nothing
    // follows it.
    return seen.size() == 4 ? WalkStep::Quit : WalkStep::Continue;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{".git/", ".git/HEAD", ".git/info/", ".git/info/exclude"}));
}

// What `threads` threads together visit, entries in path order. Errors are recorded like
// entries. The walk runs in a child process: an exception on one of its threads would end the
// whole test program, and here it fails this test with the child's end instead.
std::optional<Walked> walk_in_parallel(const fs::path& root, WalkOptions options, std::size_t threads) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return std::nullopt;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The visitors made by the factory below all append to one string from several threads, so
    // each holds this lock while it writes its line.
    std::mutex mutex;
    std::string lines;  // "+entry" or "!error", one a line
    Walker::open(root, options).walk_parallel(threads, [&] {
      return [&](const vyr::WalkItem& item) {
        std::lock_guard lock(mutex);
        if (!item) {
          lines += "!" + item.error().message + "\n";
          return WalkStep::Continue;
        }
        if (item->kind == EntryKind::Dir && item->name == ".git") return WalkStep::Skip;
        lines += "+" + entry_line(*item) + "\n";
        return WalkStep::Continue;
      };
    });
    // The result is sent once, after the walk has ended. _exit then leaves without running the
    // exit handlers or flushing the stdio buffers that the child inherited from the test program.
    const bool written = ::write(pipe_fds[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string lines;
  char chunk[4096];
  // The pipe is drained before waitpid: a child with more output than the pipe holds blocks in
  // write until someone reads, so waiting first could hang both. read returns 0 only when no write
  // end is open, which is why the parent closes its own copy beforehand.
  for (ssize_t n = 0; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) lines.append(chunk, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exception that escapes a thread calls std::terminate, which by default aborts, so it shows
  // up here as an end by signal.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the parallel walk ended its process "
                  << (WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status)) : "with a failure");
    return std::nullopt;
  }
  Walked out;
  // Each record ends in a newline and starts with its mark. For "+a/b\n", start is 0 and end is 4,
  // so the three characters from index 1 give "a/b".
  for (std::size_t start = 0, end = 0; start < lines.size(); start = end + 1) {
    end = lines.find('\n', start);
    (lines[start] == '+' ? out.entries : out.errors).push_back(lines.substr(start + 1, end - start - 1));
  }
  // Threads append in whatever order they run, so only a sorted list can be compared.
  std::ranges::sort(out.entries);
  return out;
}

// Threads share the folders out; together they visit what one thread visits, each entry once,
// whether each folder's entries come by name (a limited search) or as listed (an unlimited one).
TEST_F(RepoFixture, AParallelWalkVisitsWhatOneThreadVisits) {
  // Spreads 40 files over the folders f0 to f7, five in each, so that there are several folders
  // for the threads to share.
  for (int i = 0; i < 40; ++i) dir_.write("ws/proj/many/f" + std::to_string(i % 8) + "/" + std::to_string(i), "x");
  for (const bool by_name : {true, false}) {
    SCOPED_TRACE(by_name ? "sorted" : "unsorted");
    WalkOptions options = sorted(true);
    options.sorted = by_name;
    Walked one = walk(root(), options);
    // Needed even after a sorted walk, since plain string order puts "a-b" before "a/b" and the
    // walk does the opposite.
    std::ranges::sort(one.entries);
    // Keeps two empty or nearly empty lists from passing as equal.
    ASSERT_GT(one.entries.size(), 40u);
    const auto together = walk_in_parallel(root(), options, 4);
    // The helper has already recorded the failure, so the other ordering still gets its turn.
    if (!together) continue;
    EXPECT_EQ(together->errors, one.errors);
    EXPECT_EQ(together->entries, one.entries);
  }

  std::atomic<int> visits = 0;
  Walker::open(root()).walk_parallel(
      4, [&] { return [&](const vyr::WalkItem&) { return ++visits >= 3 ? WalkStep::Quit : WalkStep::Continue; }; });
  // The third visit asks to quit; the other three of the four threads may each be inside one more
  // callback by then.
  EXPECT_LE(visits.load(), 3 + 3);  // each thread may finish the entry it holds
}

TEST(Walker, UsesParentIgnoreFilesAndXdgExcludesOutsideARepository) {
  TempDir dir;
  ScopedEnv env({{"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", (dir / "xdg").string()}});
  dir.write("xdg/git/ignore", "*.xdg\n");
  // With no repository around the root, the ignore files of the parent count. "/anchored" is tied
  // to the folder of its own file, so it matches outer/anchored and not outer/inner/anchored.
  dir.write("outer/.gitignore", "fromparent.txt\n/anchored\n");
  dir.write("outer/.ignore", "dotparent\n");
  for (const char* f : {"fromparent.txt", "dotparent", "anchored", "keep.txt", "a.xdg"})
    dir.write(std::string("outer/inner/") + f, "x");
  const Walked w = walk(dir / "outer/inner", sorted());
  EXPECT_EQ(w.entries, (std::vector<std::string>{"anchored", "keep.txt"}));
}

TEST(Walker, ReportsErrorsAndGoesOn) {
  TempDir dir;
  fs::create_directories(dir / "a/.gitignore");  // a folder where a file is expected
  dir.write("a/file", "x");
  dir.write("b", "x");
  // The unreadable ignore file costs one error, yet the folder holding it is still listed in full,
  // and so is the folder that bears its name.
  const Walked w = walk(dir.path(), sorted());
  ASSERT_EQ(w.errors.size(), 1u);
  EXPECT_NE(w.errors[0].find("a/.gitignore"), std::string::npos);
  EXPECT_EQ(w.entries, (std::vector<std::string>{"a/", "a/.gitignore/", "a/file", "b"}));

  // A root that doesn't exist arrives as an error item in the callback, so opening the walker
  // needs no check of its own here.
  const Walked missing = walk(dir / "nope", {});
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_NE(missing.errors[0].find("nope"), std::string::npos);
}

// The real git as the reference: what `git ls-files --others --exclude-standard` lists in a
// repository without commits is exactly the files the walk reports.
TEST(Walker, ListsWhatGitListsAsUntrackedAndNotIgnored) {
  TempDir dir;
  // The same variables go to the git processes and, through ScopedEnv, to the walker in this
  // process, so both read the same global excludes. GIT_CONFIG_NOSYSTEM keeps the machine's
  // system-wide config out of git's answer.
  const std::map<std::string, std::string> env = {
      {"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", (dir / "xdg").string()}, {"GIT_CONFIG_NOSYSTEM", "1"}};
  ScopedEnv scoped(env);
  const fs::path repo = dir / "repo";
  fs::create_directories(repo);
  ASSERT_EQ(vyr::testing::run_process({"git", "init", "-q"}, repo, env).exit_code, 0);
  dir.write("xdg/git/ignore", "*.global\n!keep.global\n");
  dir.write("repo/.git/info/exclude", "/local/\n*.excl\n");
  // "/top-only" is anchored, so src/top-only stays listed. "**" also matches no folder at all, so
  // the docs pattern catches docs/draft2 as well as docs/a/b/draft1.
  dir.write("repo/.gitignore", "*.o\nbuild/\n/top-only\ndocs/**/draft*\n!important.o\n");
  dir.write("repo/src/.gitignore", "!*.o\ngen/\n*.excl\n!x.excl\n");
  dir.write("repo/src/deep/.gitignore", "*\n!*/\n!*.c\n");
  for (const char* f : {"a.o",
                        "important.o",
                        "build/x",
                        "src/build/y",
                        "top-only",
                        "src/top-only",
                        "docs/a/b/draft1",
                        "docs/draft2",
                        "docs/keep.md",
                        "src/b.o",
                        "src/gen/z",
                        "src/y.excl",
                        "src/x.excl",
                        "c.excl",
                        "local/l",
                        "src/local/l",
                        "w.global",
                        "keep.global",
                        "src/deep/m.c",
                        "src/deep/m.h",
                        "src/deep/sub/n.c",
                        "src/deep/sub/n.txt",
                        ".hidden/h",
                        "a/b",
                        "a-b"})
    dir.write(std::string("repo/") + f, "x");
  fs::create_symlink("../a.o", repo / "src/link");

  // With -z git ends each path with a NUL and doesn't quote unusual names, so the output can be
  // split without unescaping.
  const auto listed = vyr::testing::run_process({"git", "ls-files", "--others", "--exclude-standard", "-z"}, repo, env);
  ASSERT_EQ(listed.exit_code, 0);
  std::set<std::string> expected;
  for (std::size_t start = 0, end; (end = listed.out.find('\0', start)) != std::string::npos; start = end + 1)
    expected.insert(listed.out.substr(start, end - start));

  std::set<std::string> walked;
  const Walker walker = Walker::open(repo, sorted());
  walker.walk([&](const vyr::WalkItem& item) {
    if (!item) {
      ADD_FAILURE() << item.error().message;
      return WalkStep::Continue;
    }
    const WalkEntry& e = *item;
    if (e.kind == EntryKind::Dir && e.name == ".git") return WalkStep::Skip;
    // Depth counts path components: "a.o" is at 1 and "src/deep/m.c", with two slashes, at 3.
    EXPECT_EQ(e.depth, static_cast<std::size_t>(std::count(e.rel_path.begin(), e.rel_path.end(), '/')) + 1);
    if (e.kind == EntryKind::File) walked.insert(std::string(e.rel_path));
    return WalkStep::Continue;
  });
  // erase returns the number removed, so this also checks that git did list the link.
  EXPECT_TRUE(expected.erase("src/link"));  // git lists links as files; the walker does not
  EXPECT_EQ(walked, expected);
  EXPECT_TRUE(expected.contains("src/b.o"));  // re-included below; guards against an empty listing

  // Asking about one path must give the same verdict as the walk, including for files below an
  // ignored folder such as build/x.
  for (const auto& path : expected) EXPECT_FALSE(walker.is_ignored(repo / path, false)) << path;
  for (const char* ignored : {"a.o", "build/x", "src/gen/z", "src/deep/m.h", "local/l", "w.global"})
    EXPECT_TRUE(walker.is_ignored(repo / ignored, false)) << ignored;
}

TEST(GitConfig, FindsTheGlobalExcludesFile) {
  TempDir dir;
  const std::string home = (dir / "home").string();
  const std::string xdg = (dir / "xdg").string();
  using vyr::global_excludes_file;
  // Neither config file exists yet, so the default location applies: below the XDG folder, or
  // below ~/.config when that is empty.
  EXPECT_EQ(global_excludes_file({home, xdg}), fs::path(xdg) / "git/ignore");
  EXPECT_EQ(global_excludes_file({home, ""}), fs::path(home) / ".config/git/ignore");
  dir.write("xdg/git/config", "[core]\nexcludesfile = /from/xdg\n");
  EXPECT_EQ(global_excludes_file({home, xdg}), fs::path("/from/xdg"));
  dir.write("home/.gitconfig", "[Core]\n  ExcludesFile = ~/mine\n");  // read later, so it wins
  // "~" expands against the home passed in; this test doesn't touch the environment.
  EXPECT_EQ(global_excludes_file({home, xdg}), fs::path(home) / "mine");
}

TEST(GitConfig, ReadsExcludesFileValuesAsGitDoes) {
  // The value comes back unexpanded, with "~" still in place. The last assignment wins, a
  // subsection of core doesn't count as core, a key without "=" gives no value, and a backslash at
  // the end of a line joins it to the next.
  const struct {
    std::string_view text;
    std::optional<std::string> value;
  } cases[] = {
      {"[core]\n\texcludesFile = ~/.gitignore_global\n", "~/.gitignore_global"},
      {"[core] excludesfile = \"a b\" ; note\n", "a b"},
      {"[core]\nexcludesfile = a\\\\b # note\n", "a\\b"},
      {"[core]\nexcludesfile = first\nexcludesfile = second\n", "second"},
      {"[core \"sub\"]\nexcludesfile = no\n", std::nullopt},
      {"[user]\nexcludesfile = no\n", std::nullopt},
      {"[core]\nexcludesfile\n", std::nullopt},
      {"[core]\r\nexcludesfile = long\\\nname\r\n", "longname"},
  };
  for (const auto& c : cases) EXPECT_EQ(vyr::excludes_file_setting(c.text), c.value) << c.text;
}

}  // namespace
