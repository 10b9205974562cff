#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "buffer/language.hpp"
#include "git/records.hpp"
#include "ui/div.hpp"

namespace vyr {

class AppRoot;

struct StatusBarInput {
  std::string_view active_path;  // empty without a tab
  Language language = Language::Plain;
  bool dirty = false;
  uint64_t line_count = 0;
  uint64_t cursor_line = 1;
  uint64_t cursor_column = 1;
  bool inline_blame = false;
  const BlameLine* cursor_blame = nullptr;
  float window_width = 0;
  std::string_view branch;  // empty without a repository
  uint32_t added = 0;
  uint32_t removed = 0;
  std::optional<std::pair<uint64_t, uint64_t>> ahead_behind;
  uint64_t diagnostic_count = 0;
  std::string_view notice;  // the last language-server outcome; empty for none
  std::weak_ptr<AppRoot> root;  // for the items' clicks
};

// The 22 px bar along the bottom: mode, path, language, blame, git summary, diagnostics, position.
ui::Div render_status_bar(const StatusBarInput& input);

}  // namespace vyr
