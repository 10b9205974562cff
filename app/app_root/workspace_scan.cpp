#include "app_root/workspace_scan.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/path_parts.hpp"
#include "base/utf8.hpp"
#include "base/walker.hpp"
#include "settings/config_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Matched as whole strings, so "/usr/local" is not protected.
constexpr std::array<std::string_view, 24> kProtectedFolders = {
    "/Users", "/System", "/Library", "/Applications", "/Volumes", "/private", "/var", "/bin",
    "/sbin",  "/usr",    "/etc",     "/dev",          "/home",    "/root",    "/proc", "/sys",
    "/run",   "/boot",   "/lib",     "/lib64",        "/opt",     "/srv",     "/mnt",  "/media"};

uint64_t component_count(std::string_view path) {
  return path.empty() ? 0 : static_cast<uint64_t>(std::ranges::count(path, '/')) + 1;
}

bool is_walk_git_folder(const WalkEntry& entry) {
  return entry.name == ".git" && (entry.kind == EntryKind::Dir || entry.ignored);
}

// The components as one path again: "/" then the rest joined by "/".
std::string joined_components(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty() && text.back() != '/') text += '/';
    text += part;
  }
  return text;
}

}  // namespace

std::string workspace_display_name(const fs::path& root) {
  auto parts = path_components(root);
  std::string name = parts.empty() ? std::string() : parts.back();
  if (name == "/" || name == "." || name == ".." || !is_valid_utf8(name)) return "workspace";
  return name;
}

WorkspaceScan root_only_scan(const fs::path& root) {
  WorkspaceEntry entry{.name = workspace_display_name(root), .path = "", .depth = 0, .is_file = false,
                       .excluded = false};
  return WorkspaceScan{.root = root, .entries = {std::move(entry)}, .file_count = 0};
}

bool is_protected_folder(const fs::path& path) {
  // "/usr/", "/usr/." and "/usr/local/.." are "/usr" too.
  auto parts = path_components(path.lexically_normal());
  if (parts == path_components("/")) return true;
  fs::path home = home_dir();
  if (home.is_absolute() && parts == path_components(home.lexically_normal())) return true;
  return std::ranges::find(kProtectedFolders, utf8_lossy(joined_components(parts))) != kProtectedFolders.end();
}

std::expected<WorkspaceScan, std::string> scan_workspace(const fs::path& root) {
  std::error_code ec;
  fs::path canonical = fs::canonical(root, ec);
  if (ec) return std::unexpected(ec.message());
  WorkspaceScan scan = root_only_scan(canonical);
  std::optional<std::string> error;
  WalkOptions options;
  options.sorted = true;
  options.report_ignored = true;
  Walker::open(canonical, options).walk([&](const WalkItem& item) {
    if (!item) {
      // An unreadable entry below the root is left out and the scan goes on; only the root's
      // own failure leaves nothing to list.
      if (item.error().path == canonical.native()) error = item.error().message;
      return WalkStep::Continue;
    }
    const WalkEntry& e = *item;
    if (is_walk_git_folder(e)) return WalkStep::Skip;
    bool is_file = e.kind == EntryKind::File;
    if ((!is_file && e.kind != EntryKind::Dir) || e.name.empty() || !is_valid_utf8(e.name)) return WalkStep::Continue;
    if (is_file && !e.ignored) ++scan.file_count;
    scan.entries.push_back(WorkspaceEntry{.name = std::string(e.name), .path = std::string(e.rel_path),
                                          .depth = component_count(e.rel_path), .is_file = is_file,
                                          .excluded = e.ignored});
    return WalkStep::Continue;
  });
  if (error) return std::unexpected(std::move(*error));
  // The walk visits in path order already; the check keeps that an assumption, not a rule.
  auto by_path = [](const WorkspaceEntry& a, const WorkspaceEntry& b) { return path_less(a.path, b.path); };
  if (!std::ranges::is_sorted(scan.entries, by_path)) std::ranges::stable_sort(scan.entries, by_path);
  scan.entries.shrink_to_fit();  // the listing is kept as long as the window: no growth slack
  return scan;
}

std::set<std::string> expanded_folder_set(std::span<const WorkspaceEntry> entries) {
  std::set<std::string> folders;
  for (const auto& entry : entries) {
    if (!entry.is_file && !entry.excluded) folders.insert(entry.path);
  }
  return folders;
}

}  // namespace vyr
