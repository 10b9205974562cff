#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "app_root/workspace_state.hpp"
#include "git/records.hpp"
#include "ui/div.hpp"

namespace vyr {

class AppRoot;

struct ExplorerInput {
  std::string_view active_path;
  const WorkspaceScan* workspace = nullptr;
  std::span<const uint32_t> rows;  // positions in `workspace->entries` of the shown entries
  const std::set<std::string>* expanded_folders = nullptr;
  const std::optional<GitStatus>* git_status = nullptr;
  bool git_status_loading = false;  // without a status: it is being read
  // Where the status paths are relative to: the work tree, and the workspace root's place in it.
  const std::filesystem::path* git_work_tree = nullptr;
  std::string_view git_root_in_work_tree;
  float tree_width = 0;
  // The tree's scroll position; only the rows in view are built, as many as the window's height
  // (this frame's, which bounds the tree's) holds.
  ui::ScrollHandle scroll;
  float window_height = 0;
  std::weak_ptr<AppRoot> root;  // for the listeners of rows and the resize handle
};

// The status letter of a changed path and its colour.
std::pair<std::string_view, ui::Hsla> git_status_letter(FileStatus status);

// The file tree on the left with the git section below it.
ui::Div render_explorer(const ExplorerInput& input);

// The grip on the explorer's right edge, 6 px wide across it, for the row that holds the explorer
// to place after its other children: drawn after the code pane, so the pane never takes its presses.
ui::Div explorer_resize_handle(float tree_width, const std::weak_ptr<AppRoot>& root);

}  // namespace vyr
