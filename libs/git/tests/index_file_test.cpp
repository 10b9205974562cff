#include "git/index_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "git/libgit2.hpp"
#include "git/tests/git_repo.hpp"
#include "git/walk_paths.hpp"

namespace vyr {
namespace {

using testing::GitRepo;

std::string index_bytes(const GitRepo& repo) {
  std::ifstream in(repo / ".git/index", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string tree_id_text(const CachedTree& tree) { return tree.id ? oid_text(&*tree.id) : "none"; }

std::string rev(const GitRepo& repo, const std::string& name) {
  std::string id = repo.git({"rev-parse", name});
  return id.substr(0, id.find('\n'));
}

const CachedTree* child(const CachedTree& tree, std::string_view name) {
  for (const CachedTree& c : tree.children)
    if (c.name == name) return &c;
  return nullptr;
}

// What git writes: the entry count in the header; after a commit every folder's tree is known; a staged change leaves
// the folders above it unknown and the others as they were; the index's version does not matter.
TEST(CachedTree, ReadsTheTreesGitWroteIntoTheIndex) {
  GitRepo repo;
  repo.write("a/one.txt", "1\n");
  repo.write("a/deep/two.txt", "2\n");
  repo.write("b/" + std::string(200, 'x') + ".txt", "3\n");
  repo.write("top.txt", "4\n");
  repo.commit("base");
  for (const char* version : {"2", "3", "4"}) {
    repo.git({"update-index", "--index-version", version});
    EXPECT_EQ(index_file_entry_count((repo / ".git/index").string()), 4u) << "version " << version;
    auto tree = parse_cached_tree(index_bytes(repo));
    ASSERT_TRUE(tree) << "version " << version;
    EXPECT_EQ(tree_id_text(*tree), rev(repo, "HEAD^{tree}")) << "version " << version;
    ASSERT_EQ(tree->children.size(), 2u);
    EXPECT_EQ(tree_id_text(*child(*tree, "a")), rev(repo, "HEAD:a"));
    EXPECT_EQ(tree_id_text(*child(*child(*tree, "a"), "deep")), rev(repo, "HEAD:a/deep"));
    EXPECT_EQ(tree_id_text(*child(*tree, "b")), rev(repo, "HEAD:b"));
  }
  repo.write("a/deep/two.txt", "changed\n");
  repo.git({"add", "a/deep/two.txt"});
  auto tree = parse_cached_tree(index_bytes(repo));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree_id_text(*tree), "none");
  EXPECT_EQ(tree_id_text(*child(*tree, "a")), "none");
  EXPECT_EQ(tree_id_text(*child(*child(*tree, "a"), "deep")), "none");
  EXPECT_EQ(tree_id_text(*child(*tree, "b")), rev(repo, "HEAD:b"));
}

TEST(CachedTree, AnIndexWithoutOneOrCutShortHasNone) {
  GitRepo repo;
  repo.write("a/one.txt", "1\n");
  repo.commit("base");
  const std::string bytes = index_bytes(repo);
  ASSERT_TRUE(parse_cached_tree(bytes));
  for (size_t cut : {size_t{0}, size_t{11}, bytes.size() / 2, bytes.size() - 21}) {
    EXPECT_FALSE(parse_cached_tree(std::string_view(bytes).substr(0, cut))) << cut;
  }
  // An index that git built entry by entry has no cached trees.
  std::filesystem::remove(repo / ".git/index");
  repo.git({"update-index", "--add", "a/one.txt"});
  EXPECT_FALSE(parse_cached_tree(index_bytes(repo)));
}

// Where the index may differ from HEAD: nothing after a commit, the changed folders' other
// entries after a staged change, everything HEAD moved away from after a soft reset.
TEST(CachedTree, PathsUnlikeHeadSkipFoldersWhoseTreeMatches) {
  GitRepo repo;
  for (const char* name : {"a/one.txt", "a/deep/two.txt", "a/other/three.txt", "b/four.txt", "top.txt"})
    repo.write(name, std::string(name) + "\n");
  repo.commit("base");
  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  auto unlike = [&](const std::string& head) -> std::optional<std::vector<std::string>> {
    git_index* raw = nullptr;
    EXPECT_EQ(git_index_open(&raw, (repo / ".git/index").c_str()), 0);
    GitIndex index(raw);
    git_oid tree;
    EXPECT_EQ(git_oid_fromstr(&tree, rev(repo, head + "^{tree}").c_str()), 0);
    return paths_unlike_head(opened->get(), index.get(), tree);
  };
  EXPECT_EQ(unlike("HEAD"), std::vector<std::string>{});
  repo.write("a/deep/two.txt", "changed\n");
  repo.git({"add", "a/deep/two.txt"});
  EXPECT_EQ(unlike("HEAD"), (std::vector<std::string>{"a/deep", "a/one.txt", "top.txt"}));
  repo.commit("second");
  EXPECT_EQ(unlike("HEAD"), std::vector<std::string>{});
  EXPECT_EQ(unlike("HEAD~1"), (std::vector<std::string>{"a/deep", "a/one.txt", "top.txt"}));
  repo.git({"update-index", "--add", "--cacheinfo", "100644," + rev(repo, "HEAD:top.txt") + ",c.txt"});
  EXPECT_EQ(unlike("HEAD"), (std::vector<std::string>{"c.txt", "top.txt"}));
}

// The paths and stages as git lists them, for comparing with what was read from the file.
std::vector<std::string> listed_paths(const GitRepo& repo, bool& conflicts) {
  std::vector<std::string> paths;
  conflicts = false;
  std::istringstream lines(repo.git({"ls-files", "--stage"}));
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    conflicts = conflicts || line[tab - 1] != '0';
    paths.push_back(line.substr(tab + 1));
  }
  return paths;
}

// Read without the library: every path in every version (version 4 tells each as a change to the
// one before), the extended flags of an intent-to-add entry, the stages of a conflict, the
// cached trees, and the checksum the library reads.
TEST(IndexFile, ReadsThePathsStagesTreesAndChecksumOfEveryVersion) {
  ensure_libgit2();
  GitRepo repo;
  for (const char* name : {"a/deep/one.txt", "a/deep/onetwo.txt", "a/other.txt", "b.txt", "c/" "long_name_x.txt"})
    repo.write(name, std::string(name) + "\n");
  repo.write(std::string(300, 'z') + ".txt", "long\n");
  repo.commit("base");
  ASSERT_TRUE(repo.merge_with_conflict_in("b.txt"));
  repo.write("new.txt", "new\n");
  repo.git({"add", "-N", "new.txt"});
  for (const char* version : {"2", "3", "4"}) {
    repo.git({"update-index", "--index-version", version});
    bool conflicts = false;
    const std::vector<std::string> expected = listed_paths(repo, conflicts);
    ASSERT_TRUE(conflicts);
    auto read = read_index_file((repo / ".git/index").string());
    ASSERT_TRUE(read) << "version " << version;
    EXPECT_EQ(std::vector<std::string>(read->paths.begin(), read->paths.end()), expected) << "version " << version;
    EXPECT_TRUE(read->conflicts) << "version " << version;
    git_index* raw = nullptr;
    ASSERT_EQ(git_index_open(&raw, (repo / ".git/index").c_str()), 0);
    GitIndex index(raw);
    EXPECT_TRUE(git_oid_equal(git_index_checksum(index.get()), &read->checksum)) << "version " << version;
  }
  repo.git({"reset", "-q", "--hard"});
  repo.git({"update-index", "--index-version", "4"});
  auto read = read_index_file((repo / ".git/index").string());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->conflicts);
  ASSERT_TRUE(read->cached_tree);
  EXPECT_EQ(tree_id_text(*read->cached_tree), rev(repo, "HEAD^{tree}"));
  EXPECT_FALSE(read_index_file((repo / "b.txt").string())) << "not an index";
}

// A walk planned from the index file follows the library's index only when the library read that
// same file and keeps the file's order: not once the file changed since, nor when it folds case.
TEST(IndexFile, TheLibrarysIndexFollowsOnlyTheFileItReadAndOnlyWithoutFoldingCase) {
  GitRepo repo;
  repo.write("B/x.txt", "x\n");
  repo.write("a/y.txt", "y\n");
  repo.commit("base");
  const std::string file = (repo / ".git/index").string();
  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  git_index* raw = nullptr;
  ASSERT_EQ(git_repository_index(&raw, opened->get()), 0);
  GitIndex index(raw);
  auto first = read_index_file(file);
  ASSERT_TRUE(first);
  EXPECT_TRUE(index_follows_file(index.get(), first->checksum));

  repo.write("a/y.txt", "changed\n");
  repo.git({"add", "a/y.txt"});
  auto second = read_index_file(file);
  ASSERT_TRUE(second);
  EXPECT_FALSE(index_follows_file(index.get(), second->checksum)) << "the library has not read the new file";
  ASSERT_EQ(git_index_read(index.get(), 0), 0);
  EXPECT_TRUE(index_follows_file(index.get(), second->checksum));
  EXPECT_FALSE(index_follows_file(index.get(), first->checksum));

  repo.git({"config", "core.ignorecase", "true"});
  auto folding = discover_repository(repo.path());
  ASSERT_TRUE(folding);
  ASSERT_EQ(git_repository_index(&raw, folding->get()), 0);
  GitIndex folded(raw);
  EXPECT_FALSE(index_follows_file(folded.get(), second->checksum));
  const std::vector<std::string_view> folded_order = index_paths(folded.get());
  EXPECT_EQ(folded_order, (std::vector<std::string_view>{"a/y.txt", "B/x.txt"}));
  EXPECT_EQ(second->paths, (std::vector<std::string_view>{"B/x.txt", "a/y.txt"}));
}

TEST(WalkPaths, ListsNeverHoldAnEntryAndOneThatExtendsItBelowASlash) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>>> cases = {
      {{"b", "a"}, {{"a", "b"}}},
      {{"foo", "foo/bar", "foobar"}, {{"foo", "foo/bar", "foobar"}}},
      {{"foo.c", "foo", "foo-bar/a", "x"}, {{"foo", "x"}, {"foo-bar/a", "foo.c"}}},
      {{"a/b", "a/b.c", "a/b.c.d"}, {{"a/b"}, {"a/b.c"}, {"a/b.c.d"}}},
  };
  for (const auto& [paths, lists] : cases) EXPECT_EQ(walkable_path_lists(paths), lists) << paths.front();
}

TEST(WalkPaths, PathsWithinAPartAndAScope) {
  const std::vector<std::string> scope = {"a/b", "c", "d/e/f"};
  EXPECT_EQ(paths_within({}, scope), scope);
  EXPECT_EQ(paths_within({"a", "c/x", "d/e", "d/g", "cc"}, scope), (std::vector<std::string>{"a/b", "c/x", "d/e/f"}));
  EXPECT_EQ(paths_within({"b", "a/bc"}, scope), std::vector<std::string>{});
}

}  // namespace
}  // namespace vyr
