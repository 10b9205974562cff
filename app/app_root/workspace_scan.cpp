#include "app_root/workspace_scan.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <unordered_map>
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

bool is_walk_git_folder(const WalkEntry& entry) {
  return entry.name == ".git" && (entry.kind == EntryKind::Dir || entry.ignored);
}

// The folder holding a listed entry, relative to the root ("" for the root's own children).
std::string_view parent_of(const WorkspaceEntry& entry) {
  const std::string_view path = entry.path;
  return path.substr(0, path.size() > entry.name.size() ? path.size() - entry.name.size() - 1 : 0);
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

bool is_listable_name(std::string_view name) { return !name.empty() && is_valid_utf8(name); }

// What one visitor of a scan's walk keeps: the listed entries in the order it met them, cut into
// one run per folder read when the folders are read on several threads.
struct ScanPart {
  std::vector<std::vector<WorkspaceEntry>> runs;
  uint64_t file_count = 0;
  std::optional<std::string> error;

  void add(WorkspaceEntry entry, bool by_folder) {
    if (runs.empty() || (by_folder && parent_of(runs.back().front()) != parent_of(entry))) runs.emplace_back();
    runs.back().push_back(std::move(entry));
  }
};

WalkVisitor scan_visitor(const std::string& root_text, ScanPart& part, bool by_folder, const ScanFolderHook& hook) {
  return [&root_text, &part, by_folder, &hook](const WalkItem& item) {
    if (!item) {
      // An unreadable entry below the root is left out and the scan goes on; only the root's
      // own failure leaves nothing to list.
      if (item.error().path == root_text) part.error = item.error().message;
      return WalkStep::Continue;
    }
    const WalkEntry& e = *item;
    const bool is_file = e.kind == EntryKind::File;
    const bool is_dir = e.kind == EntryKind::Dir;
    // A folder left out of the listing is not read either: nothing is listed without its folder.
    if (is_walk_git_folder(e) || (is_dir && !is_listable_name(e.name))) {
      if (is_dir && hook) hook(e.rel_path, false);
      return WalkStep::Skip;
    }
    if ((!is_file && !is_dir) || !is_listable_name(e.name)) return WalkStep::Continue;
    if (is_file && !e.ignored) ++part.file_count;
    part.add(WorkspaceEntry{.name = std::string(e.name), .path = std::string(e.rel_path), .depth = e.depth,
                            .is_file = is_file, .excluded = e.ignored},
             by_folder);
    if (is_dir && hook) hook(e.rel_path, !e.ignored);
    return WalkStep::Continue;
  };
}

// The root entry and then every part's entries in path order. The runs of a sorted walk are each
// in name order, so a listed folder's run follows the folder's own entry.
std::vector<WorkspaceEntry> in_path_order(WorkspaceEntry root, std::vector<ScanPart>& parts) {
  std::size_t total = 1;
  // Keys view the first entry of each run, which moves only after its key is looked up and erased.
  std::unordered_map<std::string_view, std::vector<WorkspaceEntry>*> by_folder;
  for (ScanPart& part : parts) {
    for (auto& run : part.runs) {
      total += run.size();
      by_folder.emplace(parent_of(run.front()), &run);
    }
  }
  std::vector<WorkspaceEntry> out;
  out.reserve(total);  // the listing is kept as long as the window: no growth slack
  out.push_back(std::move(root));
  std::vector<std::pair<std::vector<WorkspaceEntry>*, std::size_t>> open;  // runs being copied, deepest last
  auto enter = [&](std::string_view folder) {
    if (auto found = by_folder.find(folder); found != by_folder.end()) {
      open.emplace_back(found->second, 0);
      by_folder.erase(found);
    }
  };
  enter("");
  while (!open.empty()) {
    auto& [run, next] = open.back();
    if (next == run->size()) {
      open.pop_back();
      continue;
    }
    WorkspaceEntry& entry = (*run)[next++];
    out.push_back(std::move(entry));
    if (!out.back().is_file && !out.back().excluded) enter(out.back().path);
  }
  return out;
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

std::size_t default_scan_threads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8); }

std::expected<WorkspaceScan, std::string> scan_workspace(const fs::path& root, const ScanOptions& options) {
  std::error_code ec;
  fs::path canonical = fs::canonical(root, ec);
  if (ec) return std::unexpected(ec.message());
  WorkspaceScan scan = root_only_scan(canonical);
  WalkOptions walk_options;
  walk_options.sorted = true;
  walk_options.report_ignored = true;
  const Walker walker = Walker::open(canonical, walk_options);
  const std::string& root_text = canonical.native();
  std::vector<ScanPart> parts;
  if (options.threads <= 1) {
    parts.resize(1);
    walker.walk(scan_visitor(root_text, parts[0], false, options.on_folder));
  } else {
    parts.resize(options.threads);
    std::size_t next = 0;
    walker.walk_parallel(options.threads,
                         [&] { return scan_visitor(root_text, parts[next++], true, options.on_folder); });
  }
  for (ScanPart& part : parts) {
    if (part.error) return std::unexpected(std::move(*part.error));
    scan.file_count += part.file_count;
  }
  scan.entries = in_path_order(std::move(scan.entries[0]), parts);
  // The walk visits in path order already; the check keeps that an assumption, not a rule.
  auto by_path = [](const WorkspaceEntry& a, const WorkspaceEntry& b) { return path_less(a.path, b.path); };
  if (!std::ranges::is_sorted(scan.entries, by_path)) std::ranges::stable_sort(scan.entries, by_path);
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
