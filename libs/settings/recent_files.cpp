#include "settings/recent_files.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/atomic_write.hpp"
#include "base/utf8.hpp"
#include "settings/config_dir.hpp"
#include "settings/file_text.hpp"
#include "settings/toml_reader.hpp"
#include "settings/toml_text.hpp"

namespace vyr {
namespace {

std::optional<std::vector<std::string>> string_list(const toml::node& node) {
  const toml::array* items = node.as_array();
  if (items == nullptr) return std::nullopt;
  std::vector<std::string> out;
  for (const toml::node& item : *items) {
    const auto* text = item.as_string();
    if (text == nullptr) return std::nullopt;
    out.push_back(text->get());
  }
  return out;
}

// Lists are taken as they are: neither the limit nor uniqueness is enforced on reading.
std::optional<RecentFiles::Workspaces> decode(const toml::table& root) {
  RecentFiles::Workspaces out;
  const toml::node* node = root.get("workspaces");
  if (node == nullptr) return out;
  const toml::table* workspaces = node->as_table();
  if (workspaces == nullptr) return std::nullopt;
  for (const auto& [key, value] : *workspaces) {
    auto files = string_list(value);
    if (!files) return std::nullopt;
    out.emplace(std::string(key.str()), std::move(*files));
  }
  return out;
}

std::optional<RecentFiles::Workspaces> read_workspaces(const std::filesystem::path& path) {
  auto text = read_utf8_file(path);
  if (!text) return std::nullopt;
  return parse_recent_files(*text);
}

void move_to_front(std::vector<std::string>& files, const std::string& key) {
  std::erase(files, key);
  files.insert(files.begin(), key);
  if (files.size() > RecentFiles::kLimit) files.resize(RecentFiles::kLimit);
}

}  // namespace

std::optional<RecentFiles::Workspaces> parse_recent_files(std::string_view text) {
  auto parsed = parse_toml(text);
  if (!parsed) return std::nullopt;
  return decode(*parsed);
}

RecentFiles RecentFiles::read() {
  return RecentFiles(read_workspaces(recent_files_path()).value_or(Workspaces{}));
}

void RecentFiles::note(std::string_view workspace_root, const std::vector<std::string>& file_keys) {
  auto& files = workspaces_[recent_workspace_key(workspace_root)];
  for (const auto& key : file_keys) move_to_front(files, utf8_lossy(key));
}

void RecentFiles::record(std::string_view workspace_root, const std::vector<std::string>& file_keys) {
  // Windows record from background threads: one read, change and write at a time, so that none
  // writes over another's change.
  static std::mutex mutex;
  std::scoped_lock lock(mutex);
  // Another window may have recorded since this one read; start from the file when it reads.
  if (auto on_disk = read_workspaces(recent_files_path())) workspaces_ = std::move(*on_disk);
  note(workspace_root, file_keys);

  const auto dir = config_dir();
  if (!create_folder(dir)) return;
  // Failing to write is deliberately silent: the list is a convenience and stays in memory.
  [[maybe_unused]] auto written = write_file_atomic(dir / "recent.toml", recent_files_to_toml(workspaces_));
}

std::span<const std::string> RecentFiles::files_for(std::string_view workspace_root) const {
  auto found = workspaces_.find(recent_workspace_key(workspace_root));
  if (found == workspaces_.end()) return {};
  return found->second;
}

std::string recent_workspace_key(std::string_view workspace_root) {
  std::string key = utf8_lossy(workspace_root);
  std::ranges::replace(key, '\\', '/');
  return key;
}

std::string recent_files_to_toml(const RecentFiles::Workspaces& workspaces) {
  std::string out = "[workspaces]\n";
  for (const auto& [workspace, files] : workspaces) {
    out += toml_string(workspace);
    out += " = [";
    for (size_t i = 0; i < files.size(); ++i) {
      if (i > 0) out += ", ";
      out += toml_string(files[i]);
    }
    out += "]\n";
  }
  return out;
}

}  // namespace vyr
