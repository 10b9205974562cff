#include "git/revisions.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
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

// Paths are kept as git wrote their bytes, here and in the name-status records: each one names a
// file for the per-file diff.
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

struct NameStatus {
  DiffFile file;
  std::string old_path;  // renames and copies only
};

std::vector<NameStatus> read_name_status(std::string_view output) {
  std::vector<NameStatus> entries;
  std::vector<std::string_view> fields = split_nul_fields(output);
  for (size_t i = 0; i + 1 < fields.size();) {
    const std::string_view status = fields[i];
    NameStatus entry;
    entry.file.status = status_of_letter(status.empty() ? ' ' : status.front());
    entry.file.path = fields[i + 1];
    i += 2;
    if (status.starts_with('R') || status.starts_with('C')) {
      if (i >= fields.size()) break;
      entry.old_path = std::move(entry.file.path);
      entry.file.path = fields[i++];
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

struct FileDiffText {
  std::string bytes;
  bool cut = false;
};

// One file's diff, read until its end or past `limit` (then cut and the process killed).
std::expected<FileDiffText, std::string> read_file_diff(const std::filesystem::path& folder, const GitArgs& args,
                                                        std::optional<size_t> limit) {
  SpawnOptions options = git_spawn_options(folder, args);
  options.stdin_mode = Stdio::Null;
  options.stdout_mode = Stdio::Pipe;
  options.stderr_mode = Stdio::Null;
  auto child = spawn(options);
  if (!child) return std::unexpected(child.error());
  UniqueFd out = child->take_stdout();
  FileDiffText text;
  std::array<char, 65536> buffer{};
  while (true) {
    ssize_t got = ::read(out.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.bytes.append(buffer.data(), static_cast<size_t>(got));
    if (limit && text.bytes.size() > *limit) {
      text.bytes.resize(*limit);
      text.cut = true;
      child->kill();
      break;
    }
  }
  out.reset();
  auto status = child->wait();
  if (!text.cut && (!status || !status->success())) return std::unexpected("git diff failed");
  return text;
}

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
                                                                 bool* truncated) {
  auto top = work_tree_top(folder);
  if (!top) return std::unexpected(top.error());
  auto name_status = git_output(*top, {"diff", "--name-status", "-z", "-M", from, to, "--"});
  if (!name_status) return std::unexpected(name_status.error());
  auto numstat = git_output(*top, {"diff", "--numstat", "-z", "-M", from, to, "--"});
  if (!numstat) return std::unexpected(numstat.error());
  std::map<std::string, NumstatCounts> counts = read_numstat(*numstat);

  std::vector<DiffFile> files;
  size_t budget = kDiffTextBudget;
  for (NameStatus& entry : read_name_status(*name_status)) {
    DiffFile file = std::move(entry.file);
    if (auto found = counts.find(file.path); found != counts.end()) {
      file.added = found->second.added;
      file.removed = found->second.removed;
      file.binary = found->second.binary;
    }
    if (truncated != nullptr && budget == 0) {
      *truncated = true;
      files.push_back(std::move(file));
      continue;
    }
    GitArgs args{"--no-optional-locks",
                 "--literal-pathspecs",
                 "diff",
                 "--no-ext-diff",
                 "--no-color",
                 "-M",
                 from,
                 to,
                 "--",
                 file.path};
    if (!entry.old_path.empty()) args.push_back(entry.old_path);
    std::optional<size_t> limit;
    if (truncated != nullptr) limit = std::min(budget, kDiffFileReadLimit);
    auto text = read_file_diff(*top, args, limit);
    if (!text) return std::unexpected(text.error());
    if (text->cut) *truncated = true;
    budget -= std::min(budget, text->bytes.size());
    file.text = diff_body(utf8_lossy(text->bytes));
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace vyr
