#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// Per workspace, the files opened in it most recently, newest first; stored in recent.toml.
class RecentFiles {
 public:
  static constexpr size_t kLimit = 50;

  // Workspace slash string -> file keys, ordered by the keys' bytes.
  using Workspaces = std::map<std::string, std::vector<std::string>>;

  RecentFiles() = default;
  explicit RecentFiles(Workspaces workspaces) : workspaces_(std::move(workspaces)) {}

  // The record in recent_files_path(); empty when the file is missing, unreadable or malformed.
  static RecentFiles read();

  // Moves each of `file_keys` in turn to the front of the workspace's list (at most kLimit
  // kept), so the last ends first; in memory only.
  void note(std::string_view workspace_root, const std::vector<std::string>& file_keys);

  // `note`, applied to recent.toml's current content, which is then rewritten once, so other
  // windows' recordings survive; write failures are ignored and the change stays in memory.
  // Safe to call from several threads at once, each with its own RecentFiles.
  void record(std::string_view workspace_root, const std::vector<std::string>& file_keys);

  const Workspaces& workspaces() const { return workspaces_; }
  std::span<const std::string> files_for(std::string_view workspace_root) const;

 private:
  Workspaces workspaces_;
};

// The workspace key: every "\" becomes "/", and bytes that are not UTF-8 become U+FFFD so
// the key can always be written to and read back from the file.
std::string recent_workspace_key(std::string_view workspace_root);

std::string recent_files_to_toml(const RecentFiles::Workspaces& workspaces);

// The workspaces of a recent.toml text; none when it is not TOML of the expected shape.
std::optional<RecentFiles::Workspaces> parse_recent_files(std::string_view text);

}  // namespace vyr
