/*
 * Loads the ignore rules of single folders and decides from them whether a path is ignored. One
 * folder becomes an IgnoreLevel, or nothing when it has no bearing on the result, and levels are
 * linked from child to parent. The match functions climb such a chain from the deepest folder,
 * cutting each level's folder off the path before asking its rules. The cache builds chains on
 * demand, parents first, and keeps them per folder.
 */
#include "base/ignore_levels.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "base/read_file.hpp"
#include "base/unique_fd.hpp"

namespace vyr {
namespace {

std::string_view trim_line(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
  return s;
}

std::string join(std::string_view dir, std::string_view name) {
  // An absolute name replaces `dir`, which lets callers pass full paths and "gitdir:" targets
  // through here.
  if (name.starts_with('/')) return std::string(name);
  std::string out(dir);
  out += '/';
  out += name;
  return out;
}

// The folder holding info/exclude for the repository whose ".git" sits in `dir`: ".git"
// itself, the folder a "gitdir:" file names, or that folder's common dir for a worktree.
std::optional<std::string> git_common_dir(int dir_fd, const std::string& dir) {
  struct stat st {};
  if (::fstatat(dir_fd, ".git", &st, 0) != 0) return std::nullopt;
  std::string git_dir = join(dir, ".git");
  if (!S_ISDIR(st.st_mode)) {
    auto text = read_file_at(dir_fd, ".git");
    if (!text || !*text) return std::nullopt;
    std::string_view line = trim_line(**text);
    if (!line.starts_with("gitdir:")) return std::nullopt;
    line.remove_prefix(7);
    while (line.starts_with(' ')) line.remove_prefix(1);
    git_dir = join(dir, line);
  }
  auto common = read_file_at(AT_FDCWD, join(git_dir, "commondir").c_str());
  // A relative entry is resolved against the worktree's own git folder: "../.." in
  // "/r/.git/worktrees/w" leads back to "/r/.git".
  if (common && *common) return join(git_dir, trim_line(**common));
  return git_dir;
}

Gitignore load_rules(int dir_fd, const char* name, const std::string& dir, std::vector<WalkError>& errors) {
  auto text = read_file_at(dir_fd, name);
  if (!text) {
    const std::string path = join(dir, name);
    errors.push_back({path, "cannot read ignore file " + path + ": " + std::strerror(text.error())});
    return Gitignore::parse(dir, {});
  }
  return Gitignore::parse(dir.empty() ? "/" : dir, text->value_or(""));
}

}  // namespace

IgnoreNames ignore_names_at(int dir_fd) {
  auto exists = [dir_fd](const char* name) {
    struct stat st {};
    return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  };
  return {exists(".gitignore"), exists(".ignore"), exists(".git")};
}

std::optional<IgnoreLevel> load_ignore_level(int dir_fd, std::string dir, IgnoreNames names,
                                             std::vector<WalkError>& errors) {
  if (!names.any()) return std::nullopt;
  IgnoreLevel level;
  if (names.gitignore) level.gitignore = load_rules(dir_fd, ".gitignore", dir, errors);
  if (names.dot_ignore) level.dot_ignore = load_rules(dir_fd, ".ignore", dir, errors);
  if (names.git) {
    if (auto common = git_common_dir(dir_fd, dir)) {
      level.repo_root = true;
      const std::string info = join(*common, "info");
      // The rules are rooted at `dir`, not at the info folder, since their patterns apply to the
      // repository's files.
      level.exclude = load_rules(AT_FDCWD, join(info, "exclude").c_str(), dir, errors);
    }
  }
  // A repository's top is kept even without rules, because it ends the search for .gitignore files
  // and sets the base for the global excludes.
  if (level.gitignore.empty() && level.dot_ignore.empty() && !level.repo_root) return std::nullopt;
  // Moved last, as the loads above still read it.
  level.dir = std::move(dir);
  return level;
}

IgnoreMatch match_ignore_levels(const IgnoreNode* deepest, const Gitignore* global, std::string_view path, bool is_dir,
                                std::string_view walk_root) {
  IgnoreMatch git = IgnoreMatch::None;
  IgnoreMatch exclude = IgnoreMatch::None;
  bool in_repo = false;
  std::string_view base = walk_root;
  for (const IgnoreNode* node = deepest; node != nullptr; node = node->parent.get()) {
    const IgnoreLevel& level = node->level;
    // The path must lie strictly below the level's folder. The extra 1 skips the separator: "/a"
    // and "/a/b/c" give "b/c", and the empty name of "/" works the same way.
    const std::string_view rel = path.substr(level.dir.size() + 1);
    // ".ignore" rules outrank all others.
    if (const IgnoreMatch dot = level.dot_ignore.matched(rel, is_dir); dot != IgnoreMatch::None) return dot;
    // The climb goes on only for ".ignore" files, which still count above the repository.
    if (in_repo) continue;  // git reads no .gitignore above the repository's top
    // The deepest verdict stays, and a whitelisting one also blocks the files above.
    if (git == IgnoreMatch::None) git = level.gitignore.matched(rel, is_dir);
    if (level.repo_root) {
      exclude = level.exclude.matched(rel, is_dir);
      in_repo = true;
      base = level.dir;
    }
  }
  if (git != IgnoreMatch::None) return git;
  if (exclude != IgnoreMatch::None) return exclude;
  if (global == nullptr || path.size() <= base.size()) return IgnoreMatch::None;
  return global->matched(path.substr(base.size() + 1), is_dir);
}

// Unlike match_ignore_levels, this does not stop at a repository's top.
IgnoreMatch match_gitignores_or_parents(const IgnoreNode* deepest, std::string_view path, bool is_dir) {
  for (const IgnoreNode* node = deepest; node != nullptr; node = node->parent.get()) {
    const std::string_view rel = path.substr(node->level.dir.size() + 1);
    if (const auto m = node->level.gitignore.matched_path_or_any_parents(rel, is_dir); m != IgnoreMatch::None) return m;
  }
  return IgnoreMatch::None;
}

IgnoreLevelCache::IgnoreLevelCache(std::string root, IgnoreChain above)
    : root_(std::move(root)), above_(std::move(above)) {}

IgnoreChain IgnoreLevelCache::chain_to(std::string_view dir) {
  if (const auto it = chains_.find(dir); it != chains_.end()) return it->second;
  IgnoreChain chain = above_;
  int nofollow = 0;
  if (dir.size() > root_.size()) {
    // Recurses up to the root, so "/r/a/b" first gets the chain of "/r/a", and that one the chain
    // of "/r".
    chain = chain_to(dir.substr(0, dir.rfind('/')));
    nofollow = O_NOFOLLOW;  // below the root, links are not followed, as by the walk
  }
  UniqueFd fd(::open(dir.empty() ? "/" : std::string(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | nofollow));
  if (fd.valid()) {
    std::vector<WalkError> errors;  // an unreadable file has no rules; who asks cannot report
    if (auto level = load_ignore_level(fd.get(), std::string(dir), ignore_names_at(fd.get()), errors))
      chain = push_ignore_level(std::move(chain), std::move(*level));
  }
  // Stored even when the folder could not be opened or added no level, so it is not tried again;
  // later changes on disk go unseen.
  chains_.emplace(std::string(dir), chain);
  return chain;
}

}  // namespace vyr
