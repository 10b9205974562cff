#include "git/revisions.hpp"

#include <algorithm>
#include <map>

#include "base/utf8.hpp"
#include "git/readers.hpp"
#include "git/runner.hpp"

namespace vyr {

namespace {

struct NumstatCounts {
  uint32_t added = 0;
  uint32_t removed = 0;
  bool binary = false;
};

// Paths are kept as git wrote their bytes, here and in the name-status records: the counts are
// found by them.
std::map<std::string, NumstatCounts> read_numstat(std::string_view output) {
  std::map<std::string, NumstatCounts> counts;
  std::vector<std::string_view> fields = split_nul_fields(output);
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string_view record = fields[i];
    const size_t first_tab = record.find('\t');
    const size_t second_tab = first_tab == std::string_view::npos ? first_tab : record.find('\t', first_tab + 1);
    if (second_tab == std::string_view::npos) continue;
    std::string_view path = record.substr(second_tab + 1);
    if (path.empty()) {
      // A rename or copy: the old and the new path follow as fields of their own.
      if (i + 2 >= fields.size()) continue;
      path = fields[i + 2];
      i += 2;
    }
    std::string_view added = record.substr(0, first_tab);
    std::string_view removed = record.substr(first_tab + 1, second_tab - first_tab - 1);
    counts[std::string(path)] = {parse_signed_count(added), parse_signed_count(removed), added == "-"};
  }
  return counts;
}

FileStatus status_of_letter(char letter) {
  switch (letter) {
    case 'A':
      return FileStatus::Added;
    case 'C':
      return FileStatus::Copied;
    case 'D':
      return FileStatus::Deleted;
    case 'R':
      return FileStatus::Renamed;
    case 'T':
      return FileStatus::TypeChanged;
    default:
      return FileStatus::Modified;
  }
}

// The files of name-status records; a rename or copy under its new path.
std::vector<DiffFile> read_name_status(std::string_view output) {
  std::vector<DiffFile> files;
  std::vector<std::string_view> fields = split_nul_fields(output);
  for (size_t i = 0; i + 1 < fields.size();) {
    const std::string_view status = fields[i];
    DiffFile file;
    file.status = status_of_letter(status.empty() ? ' ' : status.front());
    file.path = fields[i + 1];
    i += 2;
    if (status.starts_with('R') || status.starts_with('C')) {
      if (i >= fields.size()) break;
      file.path = fields[i++];
    }
    files.push_back(std::move(file));
  }
  return files;
}

// Splits `git diff` output into its files' sections as it streams in: each section starts at a
// line "diff --git ", and git writes them in its name-status order. With limits, a section keeps
// at most the smaller of the budget left and the per-file read limit, and once the budget is spent
// the files after it keep no text and nothing more is wanted.
class PatchSections {
 public:
  PatchSections(std::vector<DiffFile>& files, bool limited) : files_(files), limited_(limited) {}

  // False once nothing more is wanted.
  bool take(std::string_view piece) {
    while (!piece.empty()) {
      const size_t end = piece.find('\n');
      if (end == std::string_view::npos) {
        partial_ += piece;
        return true;
      }
      bool more = true;
      if (partial_.empty()) {
        more = take_line(piece.substr(0, end + 1));
      } else {
        partial_ += piece.substr(0, end + 1);
        more = take_line(partial_);
        partial_.clear();
      }
      if (!more) return false;
      piece.remove_prefix(end + 1);
    }
    return true;
  }

  void finish() {
    if (!partial_.empty()) take_line(std::exchange(partial_, {}));
    close_section();
  }

  bool cut() const { return cut_; }

 private:
  bool take_line(std::string_view line) {
    if (line.starts_with("diff --git ")) {
      close_section();
      if (limited_ && budget_ == 0) {
        cut_ = true;
        return false;
      }
      open_ = next_++;
    }
    if (!open_) return true;
    const size_t limit = limited_ ? std::min(budget_, kDiffFileReadLimit) : std::string::npos;
    if (section_.size() + line.size() > limit) {
      if (section_.size() < limit) section_ += line.substr(0, limit - section_.size());
      cut_ = true;
      return true;
    }
    section_ += line;
    return true;
  }

  void close_section() {
    if (!open_) return;
    if (*open_ < files_.size()) files_[*open_].text = diff_body(utf8_lossy(section_));
    budget_ -= std::min(budget_, section_.size());
    section_.clear();
    open_.reset();
  }

  std::vector<DiffFile>& files_;
  bool limited_;
  size_t budget_ = kDiffTextBudget;
  std::optional<size_t> open_;  // the file whose section is being read
  size_t next_ = 0;             // the file the next section belongs to
  std::string section_;
  std::string partial_;  // a line not yet ended
  bool cut_ = false;
};

// The folder's bytes as git printed them, without the line break git ends them with: a folder
// name may end in white space or not be UTF-8.
std::expected<std::filesystem::path, std::string> work_tree_top(const std::filesystem::path& folder) {
  auto top = git_output(folder, {"rev-parse", "--show-toplevel"});
  if (!top) return std::unexpected(top.error());
  if (top->ends_with('\n')) top->pop_back();
  return std::filesystem::path(*top);
}

}  // namespace

std::expected<std::pair<std::string, std::string>, std::string> resolve_commit(const std::filesystem::path& folder,
                                                                               const std::string& ref) {
  if (ref.starts_with('-')) return std::unexpected("invalid branch ref");
  auto head = run_git(folder, {"rev-parse", "--verify", "HEAD^{commit}"});
  if (!head) return std::unexpected(head.error());
  auto target = run_git(folder, {"rev-parse", "--verify", "--end-of-options", ref + "^{commit}"});
  if (!target) return std::unexpected(target.error());
  return std::pair{std::move(*head), std::move(*target)};
}

std::string diff_body(std::string_view text) {
  if (text.starts_with("@@")) return std::string(text);
  if (size_t hunk = text.find("\n@@"); hunk != std::string_view::npos) return std::string(text.substr(hunk + 1));
  std::string kept;
  for (std::string_view line : split_output_lines(text)) {
    if (!line.starts_with("Binary files") && !line.starts_with("new mode") && !line.starts_with("old mode")) continue;
    if (!kept.empty()) kept += '\n';
    kept += line;
  }
  return kept;
}

std::expected<std::vector<DiffFile>, std::string> diff_revisions(const std::filesystem::path& folder,
                                                                 const std::string& from, const std::string& to,
                                                                 bool* truncated, std::stop_token stop) {
  auto top = work_tree_top(folder);
  if (!top) return std::unexpected(top.error());
  // The same options for all three reads, so they pair the same files in the same order.
  const GitArgs diff{"diff", "--no-textconv", "--no-ext-diff", "--no-color", "--submodule=short", "-M"};
  auto with = [&diff, &from, &to](std::initializer_list<std::string> format) {
    GitArgs args = diff;
    args.insert(args.end(), format);
    args.insert(args.end(), {from, to, "--"});
    return args;
  };
  auto name_status = stoppable_git_output(*top, with({"--name-status", "-z"}), stop);
  if (!name_status) return std::unexpected(name_status.error());
  auto numstat = stoppable_git_output(*top, with({"--numstat", "-z"}), stop);
  if (!numstat) return std::unexpected(numstat.error());
  std::map<std::string, NumstatCounts> counts = read_numstat(*numstat);

  std::vector<DiffFile> files;
  for (DiffFile& file : read_name_status(*name_status)) {
    if (auto found = counts.find(file.path); found != counts.end()) {
      file.added = found->second.added;
      file.removed = found->second.removed;
      file.binary = found->second.binary;
    }
    files.push_back(std::move(file));
  }
  // Every file's text from one diff, read as it comes: a stop request ends it between pieces.
  PatchSections sections(files, truncated != nullptr);
  auto end = stream_git_output(
      *top, with({}), [&sections](std::string_view piece) { return sections.take(piece); }, stop);
  if (!end) return std::unexpected(end.error());
  if (*end == StreamEnd::Stopped) return std::unexpected(std::string());
  sections.finish();
  if (truncated != nullptr && sections.cut()) *truncated = true;
  return files;
}

}  // namespace vyr
