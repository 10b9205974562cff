#pragma once

// The git diff screen: the changed files on the left, the selected file's diff on the right in a
// unified or a two-column layout. Built afresh each frame from the screen's state.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "git/records.hpp"
#include "ui/div.hpp"

namespace vyr {

inline constexpr float kDiffRowHeight = 18.0f;
inline constexpr uint64_t kDiffRowWindow = 44;

struct GitDiffViewInput {
  std::span<const DiffFile> files;
  uint64_t selected = 0;
  const std::vector<DiffRow>* rows = nullptr;  // of the selected file, parsed once by the caller
  bool split = false;
  uint64_t first_row = 0;
  std::string title;
  std::string subtitle;
  std::optional<std::string> error;
  bool newer_enabled = false;
  bool older_enabled = false;
  std::function<void(bool older)> on_step;
  std::function<void()> on_toggle_layout;
  std::function<void()> on_retry;
  std::function<void(uint64_t file)> on_select_file;
};

ui::Div render_git_diff_view(const GitDiffViewInput& input);

}  // namespace vyr
