#include "chrome/explorer_filter.hpp"

namespace vyr {
namespace {

std::string_view parent_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Whether the root and every folder from it down to `folder` (a slash path, "" for the root)
// are expanded.
bool folder_chain_expanded(std::string_view folder, const std::set<std::string>& expanded) {
  if (!expanded.contains("")) return false;
  if (folder.empty()) return true;
  for (size_t slash = folder.find('/'); slash != std::string_view::npos; slash = folder.find('/', slash + 1)) {
    if (!expanded.contains(std::string(folder.substr(0, slash)))) return false;
  }
  return expanded.contains(std::string(folder));
}

// Siblings come together in path order, so the verdict of the previous entry's parent is
// usually the one wanted: each folder's chain is looked up about once.
class ShownTest {
 public:
  explicit ShownTest(const std::set<std::string>& expanded) : expanded_(expanded) {}

  bool shown(const WorkspaceEntry& entry) {
    if (entry.depth == 0) return true;
    std::string_view parent = parent_of(entry.path);
    if (!known_ || parent != parent_) {
      parent_.assign(parent);
      parent_expanded_ = folder_chain_expanded(parent, expanded_);
      known_ = true;
    }
    return parent_expanded_;
  }

 private:
  const std::set<std::string>& expanded_;
  std::string parent_;
  bool parent_expanded_ = false;
  bool known_ = false;
};

}  // namespace

std::vector<uint32_t> visible_explorer_rows(std::span<const WorkspaceEntry> entries,
                                            const std::set<std::string>& expanded_folders) {
  ShownTest test(expanded_folders);
  std::vector<uint32_t> rows;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (test.shown(entries[i])) rows.push_back(static_cast<uint32_t>(i));
  }
  return rows;
}

}  // namespace vyr
