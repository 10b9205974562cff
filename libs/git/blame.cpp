/*
 * Finds the commit that last changed each line of a committed file. A path is first resolved to
 * its repository, HEAD commit and blob; git's blame then gives runs of lines per commit, which are
 * expanded into one record per line. The cached route consults the shared memo between those
 * steps, so a hit still opens the repository and reads HEAD's tree but runs no blame. The memo's
 * lock is not held while a blame runs, so two threads that miss on one key both compute it.
 */
#include "git/blame.hpp"

#include <algorithm>
#include <charconv>

#include "git/commit_info.hpp"
#include "git/libgit2.hpp"
#include "git/readers.hpp"
#include "git/runner.hpp"

namespace vyr {

namespace {

// The bound counts entries, each holding all lines of one file, so memory use still depends on the
// files' lengths.
constexpr size_t kBlameMemoEntries = 64;

// Takes the text only when the whole of it is a number that fits: "12" gives 12, while "", "+1",
// "12a" and a value past 64 bits give nullopt.
std::optional<uint64_t> decimal(std::string_view text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A porcelain line header "<id> <original line> <final line> [<group size>]": the commit and the
// final line.
std::optional<std::pair<git_oid, uint64_t>> read_line_header(std::string_view line) {
  std::vector<std::string_view> tokens;
  // The inclusive bound lets a line that ends in a space yield a last, empty token. At the last
  // token find returns npos, the clamp makes it the line's size, and start then passes the size
  // and ends the loop.
  for (size_t start = 0; start <= line.size();) {
    size_t end = std::min(line.find(' ', start), line.size());
    tokens.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  // Git writes the group size only on the first line of a group, hence three or four tokens. Lines
  // such as "author ..." or "summary ..." drop out here because their first word is not as long as
  // a hex id.
  if (tokens.size() < 3 || tokens.size() > 4 || tokens[0].size() != GIT_OID_HEXSZ) return std::nullopt;
  git_oid oid;
  if (git_oid_fromstrn(&oid, tokens[0].data(), tokens[0].size()) != 0) return std::nullopt;
  auto final_line = decimal(tokens[2]);
  if (!decimal(tokens[1]) || !final_line) return std::nullopt;
  return std::pair{oid, *final_line};
}

void add_line(std::vector<BlameRange>& ranges, const git_oid& commit, uint64_t line) {
  if (!ranges.empty()) {
    BlameRange& last = ranges.back();
    if (git_oid_equal(&last.commit, &commit) && last.start + last.count == line) {
      ++last.count;
      return;
    }
  }
  ranges.push_back({commit, line, 1});
}

// The id of the blob at `path` in HEAD's tree; the library's error when it is not there.
std::expected<std::string, std::string> head_blob_id(git_commit* head, std::string_view path) {
  auto tree = commit_tree(head);
  if (!tree) return std::unexpected(tree.error());
  while (path.starts_with('/')) path.remove_prefix(1);
  git_tree_entry* raw = nullptr;
  // The copy supplies the terminating NUL that the C function needs and a view does not promise.
  if (int code = git_tree_entry_bypath(&raw, tree->get(), std::string(path).c_str()); code != 0) {
    return std::unexpected(libgit2_error(code));
  }
  // An entry looked up by path belongs to the caller, so the wrapper frees it. The id points into
  // the entry and must become text before that happens.
  GitTreeEntry entry(raw);
  return oid_text(git_tree_entry_id(entry.get()));
}

}  // namespace

// The commit is passed by id rather than as "HEAD", so the blame stays with the commit the caller
// resolved even if HEAD moves meanwhile. The "--" keeps a path that starts with a dash from being
// read as an option.
std::expected<std::vector<BlameRange>, std::string> blame_ranges_by_git(const std::filesystem::path& work_tree,
                                                                        const std::string& relative_path,
                                                                        const std::string& head) {
  // Drops any ignore-revs file the configuration names, before git would read it (and fail when it
  // is missing): every line gets its true commit.
  auto output = git_output(work_tree, {"blame", "--porcelain", "--no-textconv", "--no-ignore-revs-file", head, "--",
                                       relative_path});
  if (!output) return std::unexpected(output.error());
  std::vector<BlameRange> ranges;
  for (std::string_view line : split_output_lines(*output)) {
    // A leading tab marks the file's own text; the remaining lines are either headers or commit
    // details, which read_line_header turns down.
    if (line.starts_with('\t')) continue;
    if (auto header = read_line_header(line)) add_line(ranges, header->first, header->second);
  }
  return ranges;
}

// Hunks are taken over one to one without add_line's joining, so neighbouring ranges may name the
// same commit. blame_lines_of expands both forms to the same lines.
std::expected<std::vector<BlameRange>, std::string> blame_ranges_by_library(git_repository* repo,
                                                                            const std::string& relative_path,
                                                                            const git_oid* head) {
  git_blame_options options = GIT_BLAME_OPTIONS_INIT;
  options.newest_commit = *head;
  git_blame* raw = nullptr;
  if (int code = git_blame_file(&raw, repo, relative_path.c_str(), &options); code != 0) {
    return std::unexpected(libgit2_error(code));
  }
  GitBlame blame(raw);
  std::vector<BlameRange> ranges;
  const uint32_t count = git_blame_get_hunk_count(blame.get());
  for (uint32_t i = 0; i < count; ++i) {
    // The hunk is owned by the blame object, so its fields are copied out while that is alive.
    const git_blame_hunk* hunk = git_blame_get_hunk_byindex(blame.get(), i);
    ranges.push_back({hunk->final_commit_id, hunk->final_start_line_number, hunk->lines_in_hunk});
  }
  return ranges;
}

std::expected<BlameLines, std::string> blame_lines_of(git_repository* repo, const std::vector<BlameRange>& ranges) {
  std::map<std::string, CommitInfo> infos;
  BlameLines lines;
  for (const BlameRange& range : ranges) {
    std::string id = oid_text(&range.commit);
    auto info = infos.find(id);
    // Each distinct commit is read once, however many ranges name it: ranges of X, Y and X cost
    // two reads. One unreadable commit fails the whole result.
    if (info == infos.end()) {
      auto read = commit_info(repo, &range.commit);
      if (!read) return std::unexpected(read.error());
      info = infos.emplace(id, std::move(*read)).first;
    }
    for (uint64_t line = range.start; line < range.start + range.count; ++line) {
      lines.push_back({.commit_id = id, .commit = info->second, .line = line});
    }
  }
  std::ranges::stable_sort(lines, {}, &BlameLine::line);
  return lines;
}

// Hands out a copy made under the lock, so a later eviction cannot touch what the caller holds. A
// hit does not renew the entry's age.
std::optional<BlameLines> BlameMemo::find(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

// Keeps order_ and entries_ on the same set of keys. Dropping the key from order_ first prevents a
// duplicate and makes a repeated insert the newest: with capacity 2, inserting A, B, A, C evicts
// B.
void BlameMemo::insert(const std::string& key, BlameLines lines) {
  std::lock_guard lock(mutex_);
  std::erase(order_, key);
  order_.push_back(key);
  entries_[key] = std::move(lines);
  while (entries_.size() > capacity_ && !order_.empty()) {
    entries_.erase(order_.front());
    order_.pop_front();
  }
}

// The local static is built on the first call, and the language makes that safe when several
// threads arrive together.
BlameMemo& blame_memo() {
  static BlameMemo memo(kBlameMemoEntries);
  return memo;
}

// Paths cannot contain a NUL, so different parts cannot join into the same key. New file content
// means a new blob id and so a new key; the old entry is not removed but ages out.
std::string blame_memo_key(const std::filesystem::path& work_tree, const std::string& relative_path,
                           const std::string& blob_id) {
  std::string key = work_tree.string();
  key += '\0';
  key += relative_path;
  key += '\0';
  key += blob_id;
  return key;
}

namespace {

// What a blame is computed for, and the memo's key for it.
struct BlameTarget {
  // Kept open because the commit summaries are read from it after the blame.
  GitRepository repo;
  std::filesystem::path work_tree;
  std::string relative;
  std::string head_id;
  std::string key;
};

std::expected<BlameTarget, std::string> blame_target(const std::filesystem::path& search_folder,
                                                     const std::filesystem::path& path) {
  auto repo = discover_repository(search_folder);
  if (!repo) return std::unexpected(repo.error());
  auto work_tree = work_tree_folder(repo->get());
  if (!work_tree) return std::unexpected("line marks require a non-bare repository");
  std::string relative = work_tree_relative(path, *work_tree);
  auto head = head_commit(repo->get());
  if (!head) return std::unexpected(head.error());
  // A file absent from HEAD ends here, before a git program is started for it.
  auto blob_id = head_blob_id(head->get(), relative);
  if (!blob_id) return std::unexpected(blob_id.error());
  std::string key = blame_memo_key(*work_tree, relative, *blob_id);
  return BlameTarget{std::move(*repo), std::move(*work_tree), std::move(relative), oid_text(git_commit_id(head->get())),
                     std::move(key)};
}

std::expected<BlameLines, std::string> blame_of(const BlameTarget& target) {
  auto ranges = blame_ranges_by_git(target.work_tree, target.relative, target.head_id);
  if (!ranges) return std::unexpected(ranges.error());
  return blame_lines_of(target.repo.get(), *ranges);
}

}  // namespace

std::expected<BlameLines, std::string> blame_file_uncached(const std::filesystem::path& search_folder,
                                                           const std::filesystem::path& path) {
  auto target = blame_target(search_folder, path);
  if (!target) return std::unexpected(target.error());
  return blame_of(*target);
}

std::expected<BlameLines, std::string> file_blame(const std::filesystem::path& search_folder,
                                                  const std::filesystem::path& path) {
  auto target = blame_target(search_folder, path);
  if (!target) return std::unexpected(target.error());
  if (auto known = blame_memo().find(target->key)) return std::move(*known);
  auto lines = blame_of(*target);
  // Only a successful blame is stored, so a failure is tried again on the next call. The memo gets
  // a copy because the lines are also returned.
  if (lines) blame_memo().insert(target->key, *lines);
  return lines;
}

}  // namespace vyr
