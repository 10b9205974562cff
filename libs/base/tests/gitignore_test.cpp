/*
 * Checks Gitignore against hand-written verdicts and against git itself. For the second part a
 * scratch repository holds a fixed tree of files and folders. Each rule set becomes its
 * .gitignore, is parsed by Gitignore and is put to git check-ignore, and the two verdicts are
 * compared path by path. Since matched judges one path without its parents, verdict_with_parents
 * adds git's rule about ignored folders before the comparison.
 */
#include "base/gitignore.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"

namespace {

using vyr::Gitignore;
using vyr::IgnoreMatch;
using vyr::testing::run_process;
using vyr::testing::TempDir;

constexpr auto None = IgnoreMatch::None;
constexpr auto Ign = IgnoreMatch::Ignored;
constexpr auto White = IgnoreMatch::Whitelisted;

// `path` is relative to the folder the rules belong to. Nothing exists on disk for these cases, so
// `is_dir` has to say whether the path is a folder.
struct Case {
  std::string_view rules;
  std::string_view path;
  bool is_dir;
  IgnoreMatch expected;
};

TEST(Gitignore, MatchesPathsAsGitDefinesPatterns) {
  // Backslashes are doubled for C++: "\\#*#" is the rule \#*#, which matches names that start and
  // end with "#", while an unescaped "#" at the start makes the line a comment.
  const Case cases[] = {
      // basename patterns match at any depth
      {"*.log", "a.log", false, Ign},
      {"*.log", "deep/er/a.log", false, Ign},
      {"*.log", "a.log.txt", false, None},
      {"build", "src/build", true, Ign},
      // last matching rule wins; negation re-includes
      {"*.log\n!keep.log", "keep.log", false, White},
      {"!keep.log\n*.log", "keep.log", false, Ign},
      // trailing slash: folders only
      {"out/", "out", true, Ign},
      {"out/", "out", false, None},
      {"out/", "a/out", true, Ign},
      // a leading or middle slash anchors to the file's folder
      {"/out", "out", false, Ign},
      {"/out", "a/out", false, None},
      {"doc/*.txt", "doc/a.txt", false, Ign},
      {"doc/*.txt", "x/doc/a.txt", false, None},
      {"doc/*.txt", "doc/sub/a.txt", false, None},
      // "**" leading, trailing and in the middle
      {"**/foo", "foo", false, Ign},
      {"**/foo", "a/b/foo", false, Ign},
      {"foo/**", "foo/a/b", false, Ign},
      {"foo/**", "foo", true, None},
      {"a/**/b", "a/b", false, Ign},
      {"a/**/b", "a/x/y/b", false, Ign},
      {"a/**/b", "a/xb", false, None},
      {"a**b", "a/x/b", false, None},  // not a whole component: stays inside one
      {"a/**b", "a/x/b", false, None},
      // "*", "?" and classes never match "/"
      {"a*c", "abbc", false, Ign},
      {"x/a*c", "x/a/c", false, None},
      {"?.txt", "a.txt", false, Ign},
      {"?.txt", "ab.txt", false, None},
      {"x/a?c", "x/a/c", false, None},
      {"[a-c]x", "bx", false, Ign},
      {"[a-c]x", "dx", false, None},
      {"[!a-c]x", "dx", false, Ign},
      {"[^a-c]x", "ax", false, None},
      {"[]]x", "]x", false, Ign},
      {"[[:digit:]]*", "9lives", false, Ign},
      {"[[:digit:]]*", "lives", false, None},
      {"x[", "x[", false, None},  // unterminated class never matches
      // leading, trailing and inner literals with wildcards around them
      {"*.c.[012]*.*", "dev.c.0r.x", false, Ign},
      {"*.c.[012]*.*", "dev.c", false, None},
      {"*.c.[012]*.*", "dev.c.9.x", false, None},
      {"\\#*#", "#draft#", false, Ign},
      {"\\#*#", "#draft", false, None},
      {"ab*ab", "abab", false, Ign},
      {"ab*ab", "ab", false, None},  // prefix and suffix may not share bytes
      {"ab*ab", "aab", false, None},
      {"a?*", "a", false, None},
      {"a?*", "ab", false, Ign},
      {"*.asn1.[ch]", "x.asn1.c", false, Ign},
      {"*.asn1.[ch]", "x.asn1", false, None},
      // escapes, comments, trailing spaces
      {"\\#hash", "#hash", false, Ign},
      {"#hash", "#hash", false, None},
      {"\\!bang", "!bang", false, Ign},
      {"trail\\ ", "trail ", false, Ign},
      {"sp   ", "sp", false, Ign},
      {"\\*", "*", false, Ign},
      {"\\*", "a", false, None},
      {"end\\", "end\\", false, None},  // a trailing backslash never matches
      {"crlf\r\n", "crlf", false, Ign},
      {"\xEF\xBB\xBF"
       "bom",
       "bom", false, Ign},
      {"", "anything", false, None},
  };
  for (const auto& c : cases) {
    const Gitignore g = Gitignore::parse("/r", c.rules);
    EXPECT_EQ(g.matched(c.path, c.is_dir), c.expected) << "rules '" << c.rules << "' path " << c.path;
  }
}

TEST(Gitignore, FallsBackToTheNearestMatchingParent) {
  // For "build/a/b.o" neither the path nor "build/a" matches a rule, so the verdict comes from
  // "build". For "logs/deep/x" the parent "logs/deep" is whitelisted before the ignored "logs" is
  // reached.
  const Gitignore g = Gitignore::parse("/r", "build/\n!build/keep.txt\nlogs/\n!logs/deep/\n");
  EXPECT_EQ(g.matched_path_or_any_parents("build/a/b.o", false), Ign);
  EXPECT_EQ(g.matched_path_or_any_parents("build/keep.txt", false), White);  // the path itself first
  EXPECT_EQ(g.matched_path_or_any_parents("logs/deep/x", false), White);     // nearest parent wins
  EXPECT_EQ(g.matched_path_or_any_parents("src/main.c", false), None);
  // The same path as in the first check, without the climb to its parents: "build/" names only the
  // folder itself.
  EXPECT_EQ(g.matched("build/a/b.o", false), None);
}

TEST(Gitignore, LoadReadsAFileAndTreatsAMissingOneAsEmpty) {
  TempDir dir;
  dir.write(".gitignore", "*.o\n");
  auto loaded = Gitignore::load(dir.path(), dir / ".gitignore");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->matched("x.o", false), Ign);
  auto missing = Gitignore::load(dir.path(), dir / "nope");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
  // A folder in place of the file must be an error, not an empty rule set as for a missing file,
  // and the message has to name the path.
  std::filesystem::create_directory(dir / "folder");
  auto unreadable = Gitignore::load(dir.path(), dir / "folder");
  ASSERT_FALSE(unreadable);
  EXPECT_NE(unreadable.error().find("folder"), std::string::npos);
}

// --- the real git as the reference ---

const std::vector<std::string> kPatternPool = {
    "*.log",
    "!important.log",
    "build/",
    "/build",
    "doc/*.txt",
    "doc/**/*.pdf",
    "**/foo",
    "foo/**",
    "a/**/b",
    "**/bar/",
    "!foo/keep",
    "*",
    "!*/",
    "!*.c",
    "?.txt",
    "[a-c]*",
    "[!a-c]*.md",
    "\\#hash",
    "\\!bang",
    "trail\\ ",
    "sp  ",
    "x[",
    "a**b",
    "a**/b",
    "**",
    "dir/",
    "!dir/sub/",
    "*/sub",
    "sub/",
    "/*.md",
    "lib*",
    "[[:digit:]]*",
    "[]]x",
    "-[a-]",
    "src/**",
    "!src/main.c",
    "deep/",
    "!*.pdf",
    "*/*/b",
    "a/x",
    "!a/x/y",
    "doc/sub",
    "[a-",
    "# comment",
    // the same texts again with other kinds and signs, as literal, suffix, prefix and path tables keep them
    "build",
    "!build",
    "*.md/",
    "b*",
    "!lib*",
    "a.log",
    "!*.log",
    "doc/a.txt",
    "!doc/a.txt",
    ".*",
    "!.keep",
    "src/foo/",
    "*b",
    "!a*",
};

// Folders are listed apart from files because Gitignore is told the kind of a path while git sees
// it on disk. "build.md" is a folder with a file-like name, so that "*.md/" has something to
// match.
const std::vector<std::string> kDirs = {
    "build", "src", "src/build", "doc",     "doc/sub", "doc/sub/deep", "foo",      "foo/bar", "a", "a/x",
    "a/x/y", "sub", "dir",       "dir/sub", "x",       "x/sub",        "build.md",
};

const std::vector<std::string> kFiles = {
    "a.log",       "important.log",
    "build/out.o", "src/build/x.o",
    "src/main.c",  "src/foo",
    "doc/a.txt",   "doc/sub/b.txt",
    "doc/a.pdf",   "doc/sub/deep/c.pdf",
    "foo/keep",    "foo/bar/baz",
    "a/b",         "a/x/b",
    "a/x/y/b",     "1.txt",
    "b.md",        "zz.md",
    "#hash",       "!bang",
    "trail ",      "sp",
    "x[",          "ab",
    "axb",         "]x",
    "-",           "-a",
    "dir/sub/f",   "x/sub/f",
    "README.md",   "lib1.so",
    "9lives",      "doc/sub/deep/d.txt",
    ".keep",       "src/.keep",
    "build.md/f",
};

// Moves git's home and configuration folders into the temp folder and turns the system
// configuration off, so that a developer's own global ignore rules cannot change the verdicts.
std::map<std::string, std::string> git_env(const TempDir& dir) {
  return {{"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", (dir / "xdg").string()}, {"GIT_CONFIG_NOSYSTEM", "1"}};
}

// git's verdict per path: "-v -n -z" prints source, line, pattern and path for every path.
std::map<std::string, IgnoreMatch> git_verdicts(const TempDir& dir, const std::vector<std::string>& paths) {
  std::string input;
  // With -z the paths are separated by NUL and printed without quoting, so names such as "trail "
  // and "#hash" pass unchanged both ways.
  for (const auto& p : paths) input += p + '\0';
  const auto result = run_process({"git", "check-ignore", "--no-index", "-v", "-n", "-z", "--stdin"}, dir / "repo",
                                  git_env(dir), input);
  // git check-ignore exits with 0 when some path is ignored and with 1 when none is, so both are
  // normal answers; a fatal error gives 128.
  EXPECT_LE(result.exit_code, 1) << "git check-ignore failed";
  std::vector<std::string> fields;
  for (std::size_t start = 0, end; (end = result.out.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(result.out.substr(start, end - start));
  std::map<std::string, IgnoreMatch> verdicts;
  // Four fields make one record, for example ".gitignore", "1", "!*.c", "src/main.c", which yields
  // White. The bound i + 3 skips an incomplete record at the end.
  for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
    const std::string& source = fields[i];
    const std::string& pattern = fields[i + 2];
    // With -n a path that no rule matches is still listed, with an empty source. An escaped rule
    // such as "\!bang" starts with the backslash, so it is not taken for a negation.
    verdicts[fields[i + 3]] = source.empty() ? None : pattern.starts_with('!') ? White : Ign;
  }
  return verdicts;
}

// git's rule for one file: a path inside an ignored folder is ignored whatever it says.
IgnoreMatch verdict_with_parents(const Gitignore& g, const std::string& path, bool is_dir) {
  // Goes from the outermost folder inwards: "doc/sub/b.txt" tests "doc", then "doc/sub", then the
  // path itself. The first ignored folder decides, so "build/" beats "!build/keep.txt" here,
  // whereas matched_path_or_any_parents lets the nearest match win.
  for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (g.matched(std::string_view(path).substr(0, slash), true) == Ign) return Ign;
  return g.matched(path, is_dir);
}

TEST(Gitignore, AgreesWithGitCheckIgnoreOnGeneratedRuleSets) {
  TempDir dir;
  // The repository is a subfolder, so that git's home and configuration folders lie outside the
  // tree under test.
  const auto repo = dir / "repo";
  std::filesystem::create_directories(repo);
  ASSERT_EQ(run_process({"git", "init", "-q"}, repo, git_env(dir)).exit_code, 0);
  for (const auto& d : kDirs) std::filesystem::create_directories(repo / d);
  for (const auto& f : kFiles) dir.write("repo/" + f, "x");
  std::vector<std::string> paths = kDirs;
  paths.insert(paths.end(), kFiles.begin(), kFiles.end());
  const std::set<std::string> dirs(kDirs.begin(), kDirs.end());

  // The fixed seed gives the same rule sets on each run, so a failure can be repeated. The
  // generator's sequence is set by the C++ standard, and taking remainders avoids the library's
  // distributions, whose results may differ between implementations.
  std::mt19937 rng(9);
  std::vector<std::string> rule_sets;
  for (const auto& p : kPatternPool) rule_sets.push_back(p + "\n");  // each pattern alone
  for (int round = 0; round < 40; ++round) {
    std::string rules;
    // Between 2 and 6 rules, as the remainder is 0 to 4. A pattern may be drawn twice, and the
    // order matters because later rules override earlier ones.
    const int count = 2 + static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) rules += kPatternPool[rng() % kPatternPool.size()] + "\n";
    rule_sets.push_back(rules);
  }
  for (const auto& rules : rule_sets) {
    // Overwrites the previous rule set, so the file git reads and the text parsed next are the
    // same.
    dir.write("repo/.gitignore", rules);
    const Gitignore mine = Gitignore::parse(repo, rules);
    // One git process answers for all paths of a rule set, which keeps the number of processes at
    // one per set.
    const auto expected = git_verdicts(dir, paths);
    // Stops here when git left out a path; otherwise the lookup with at() below would throw
    // without showing the rules.
    ASSERT_EQ(expected.size(), paths.size()) << rules;
    for (const auto& path : paths) {
      EXPECT_EQ(verdict_with_parents(mine, path, dirs.contains(path)), expected.at(path)) << "rules:\n"
                                                                                          << rules << "path: " << path;
    }
  }
}

}  // namespace
