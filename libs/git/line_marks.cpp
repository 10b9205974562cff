/*
 * Marks the lines of a file on disk that differ from HEAD. The HEAD blob and the converted disk
 * text are compared as a zero-context unified diff, whose lines then go through a small state
 * machine that counts new-side lines and pairs removals with additions. A failing step passes its
 * error up, and equal or binary contents end early with no marks.
 */
#include "git/line_marks.hpp"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <map>
#include <system_error>

#include "base/read_file.hpp"
#include "git/libgit2.hpp"
#include "git/readers.hpp"
#include "git/unified_diff.hpp"

namespace vyr {

namespace {

// The new-side start of a hunk header: the number after the first "+" token, 0 counting as 1.
std::optional<uint64_t> new_start(std::string_view header) {
  size_t i = 0;
  while (i < header.size()) {
    while (i < header.size() && (header[i] == ' ' || header[i] == '\t')) ++i;
    size_t start = i;
    while (i < header.size() && header[i] != ' ' && header[i] != '\t') ++i;
    std::string_view token = header.substr(start, i - start);
    if (!token.starts_with('+')) continue;
    // Keeps what lies between the sign and the comma: "+12,3" has its comma at 3, so two
    // characters are taken and 12 is read.
    token = token.substr(1, token.find(',') == std::string_view::npos ? std::string_view::npos : token.find(',') - 1);
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
    if (token.empty() || ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return n == 0 ? 1 : n;
  }
  return std::nullopt;
}

// Feed read the lines in order, then call finish once: removals that end the diff are still
// pending until then.
class MarkReader {
 public:
  void read(std::string_view line) {
    if (line.starts_with("@@")) {
      settle();
      auto start = new_start(line);
      in_hunk_ = start.has_value();
      current_ = start.value_or(0);
      return;
    }
    // Skips the "---" and "+++" file lines above the first hunk, which would otherwise count as a
    // removal and an addition.
    if (!in_hunk_) return;
    // A removal has no new-side number, so current_ stays put. After "@@ -3 +3,2 @@", "-a" waits
    // at 3, "+b" uses it up and makes 3 Modified, and "+c" finds nothing waiting and makes 4
    // Added.
    if (line.starts_with('-')) {
      pending_.push_back(std::max<uint64_t>(current_, 1));
    } else if (line.starts_with('+')) {
      LineMark mark = LineMark::Added;
      if (!pending_.empty()) {
        pending_.pop_back();
        mark = LineMark::Modified;
      }
      marks_[current_++] = mark;
    } else if (line.starts_with(' ')) {
      settle();
      ++current_;
    }
  }

  LineMarks finish() {
    settle();
    return {marks_.begin(), marks_.end()};
  }

 private:
  void settle() {
    // try_emplace keeps a mark the line already has, and several removals at one number give a
    // single Deleted.
    for (uint64_t line : pending_) marks_.try_emplace(line, LineMark::Deleted);
    pending_.clear();
  }

  std::map<uint64_t, LineMark> marks_;
  std::vector<uint64_t> pending_;
  uint64_t current_ = 0;
  bool in_hunk_ = false;
};

}  // namespace

LineMarks line_marks_from_diff(std::string_view diff_text) {
  MarkReader reader;
  for (std::string_view line : split_output_lines(diff_text)) reader.read(line);
  return reader.finish();
}

std::expected<LineMarks, std::string> file_line_marks(const std::filesystem::path& search_folder,
                                                      const std::filesystem::path& path) {
  auto repo = discover_repository(search_folder);
  if (!repo) return std::unexpected(repo.error());
  if (auto attributes = use_work_tree_attributes(repo->get()); !attributes)
    return std::unexpected(attributes.error());
  auto work_tree = work_tree_folder(repo->get());
  if (!work_tree) return std::unexpected("line marks require a non-bare repository");
  const std::string relative = work_tree_relative(path, *work_tree);
  auto head = head_commit(repo->get());
  if (!head) return std::unexpected(head.error());
  auto tree = commit_tree(head->get());
  if (!tree) return std::unexpected(tree.error());
  auto blob = blob_at_path(repo->get(), tree->get(), relative);
  if (!blob) return std::unexpected(blob.error());
  // A view into the blob, which must outlive the diff below. A path absent from HEAD reads as
  // empty text.
  std::string_view old_text = *blob ? blob_bytes((*blob)->get()) : std::string_view();
  auto on_disk = read_file_at(AT_FDCWD, path.c_str());
  if (!on_disk) return std::unexpected(std::generic_category().message(on_disk.error()));
  // Converted as git would store it, so that line endings git converts on checkout mark nothing.
  auto new_text = repository_form(repo->get(), relative, *on_disk ? std::move(**on_disk) : std::string());
  if (!new_text) return std::unexpected(new_text.error());
  if (old_text == *new_text) return LineMarks{};
  UnifiedDiff diff = unified_diff_with_context(relative, old_text, *new_text, 0);
  if (diff.binary) return LineMarks{};
  return line_marks_from_diff(diff.text);
}

}  // namespace vyr
