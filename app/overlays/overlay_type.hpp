#pragma once

// What an overlay type is made of. Each overlay drawn over the editor is one type (one header
// and one source in this folder) and one alternative of `Overlay` (overlay.hpp); the window holds
// the shown one, so there is at most one. A type has
//   static constexpr OverlayKind kKind                        the id other code and tests read
// and, as far as it needs them:
//   query_text(AppRoot&) / query_text(const AppRoot&) const   the query typed text edits
//                                                             (`OwnedQuery` when it keeps its own)
//   uint64_t row; row_count(const AppRoot&) const             the selected row and the row count
//                                                             (Up, Down and clamping use them)
//   void confirm(AppRoot&)                                    what Enter does; redraws when it acts
//   void after_query_edit(AppRoot&)                           what follows an edit of its query
//   std::optional<std::string> copied_text(const AppRoot&) const
//                                                             what Copy takes without a query selection
//   ui::AnyElement render(AppRoot&, const OverlayCanvas&) const
//   static constexpr bool kEditorKeepsInput = true            typed text, paste and undo stay the buffer's
// A member that closes the overlay destroys its own object: it reads what it needs first.

#include <cstdint>
#include <string>

namespace vyr {

class AppRoot;
namespace ui {
class Window;
}

// The overlay ids, one per kind, as the window's state and tests name them.
enum class OverlayKind : uint8_t {
  None = 0,
  FileFinder = 1,
  CommandPalette = 2,
  ProjectSearch = 3,
  SymbolFinder = 4,
  BranchPicker = 5,
  HoverCard = 6,
  CodeActions = 7,
  References = 8,
  RenameBox = 9,
  SettingsPanel = 10,
};

// Where an overlay draws: the window and the height its card may take.
struct OverlayCanvas {
  ui::Window& window;
  float height;
};

// A query the overlay keeps itself, new with every opening.
struct OwnedQuery {
  std::string query;
  std::string* query_text(AppRoot&) { return &query; }
  const std::string* query_text(const AppRoot&) const { return &query; }
};

template <class T>
concept HasQuery = requires(T& overlay, AppRoot& root) {
  overlay.query_text(root);
};

template <class T>
concept HasRows = requires(const T& overlay, const AppRoot& root) {
  overlay.row;
  overlay.row_count(root);
};

template <class T>
concept KeepsEditorInput = requires {
  requires T::kEditorKeepsInput;
};

}  // namespace vyr
