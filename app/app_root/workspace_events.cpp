#include "app_root/workspace_events.hpp"

#include <algorithm>
#include <vector>

#include "app_root/workspace_scan.hpp"
#include "base/path_parts.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

bool has_component(const fs::path& relative, std::string_view name) {
  return std::ranges::any_of(relative, [&](const fs::path& part) { return part == name; });
}

bool is_open_file(const fs::path& path, const fs::path& root, std::span<const std::string> open_keys) {
  auto parts = path_components(path);
  return std::ranges::any_of(open_keys, [&](const std::string& key) { return path_components(root / key) == parts; });
}

}  // namespace

ChangeVerdict classify_changed_path(const fs::path& path, const fs::path& root,
                                    std::span<const std::string> open_keys) {
  auto relative = relative_inside(path, root);
  if (!relative) return ChangeVerdict::Rescan;
  if (has_component(*relative, ".git")) return ChangeVerdict::Skip;
  if (is_open_file(path, root, open_keys)) return ChangeVerdict::Rescan;
  if (has_component(*relative, "target")) return ChangeVerdict::Skip;
  if (!relative->empty() && relative->filename() == ".gitignore") return ChangeVerdict::Rescan;
  return ChangeVerdict::AskIgnoreFiles;
}

const Gitignore* GitignoreChain::rules_at(const fs::path& dir) {
  auto [slot, inserted] = loaded_.try_emplace(dir);
  if (inserted) {
    // A missing or unreadable file has no rules.
    auto rules = Gitignore::load(dir, dir / ".gitignore");
    if (rules && !rules->empty()) slot->second = std::move(*rules);
  }
  return slot->second ? &*slot->second : nullptr;
}

bool GitignoreChain::ignores(const fs::path& path) {
  auto relative = relative_inside(path, root_);
  if (!relative || relative->empty()) return false;
  std::error_code ec;
  const bool is_dir = fs::is_directory(path, ec);
  auto parts = path_components(*relative);
  IgnoreMatch verdict = IgnoreMatch::None;
  fs::path dir = root_;
  for (size_t depth = 0; depth < parts.size(); ++depth) {
    if (depth > 0) dir /= parts[depth - 1];
    const Gitignore* rules = rules_at(dir);
    if (!rules) continue;
    std::string below;
    for (size_t i = depth; i < parts.size(); ++i) below += (i > depth ? "/" : "") + parts[i];
    if (auto match = rules->matched_path_or_any_parents(below, is_dir); match != IgnoreMatch::None) verdict = match;
  }
  return verdict == IgnoreMatch::Ignored;
}

bool rescan_needed(std::span<const WatchItem> items, const fs::path& root, std::span<const std::string> open_keys,
                   const std::function<bool(const fs::path&)>& is_git_ignored) {
  for (const auto& item : items) {
    if (!item || item->paths.empty()) return true;
    for (const auto& path : item->paths) {
      switch (classify_changed_path(path, root, open_keys)) {
        case ChangeVerdict::Rescan: return true;
        case ChangeVerdict::Skip: break;
        case ChangeVerdict::AskIgnoreFiles:
          if (!is_git_ignored(path)) return true;
          break;
      }
    }
  }
  return false;
}

}  // namespace vyr
