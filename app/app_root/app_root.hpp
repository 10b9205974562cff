#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_root/caches_state.hpp"
#include "app_root/cursor_state.hpp"
#include "app_root/git_state.hpp"
#include "app_root/guard_state.hpp"
#include "app_root/lsp_state.hpp"
#include "app_root/overlay_state.hpp"
#include "app_root/search_state.hpp"
#include "app_root/settings_state.hpp"
#include "app_root/tabs_state.hpp"
#include "app_root/workspace_state.hpp"
#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/window.hpp"

namespace vyr {

// The root view of one window and owner of all its state. The state comes in one plain record
// per concern, each in its own header; AppRoot derives from all of them so every field keeps
// its own name (`root.tabs`, `root.cursor_line`). Operations live in one source file per
// concern, named in the sections below. UI thread only; tasks reach it through weak handles.
class AppRoot final : public ui::View,
                      public std::enable_shared_from_this<AppRoot>,
                      public GuardState,
                      public TabsState,
                      public WorkspaceState,
                      public CursorState,
                      public OverlayState,
                      public ProjectSearchState,
                      public GitState,
                      public BranchPickerState,
                      public DiffScreenState,
                      public SettingsState,
                      public CachesState,
                      public LspState {
 public:
  // Every field at its construction value for a window on `root`; tabs are added by the opener.
  AppRoot(ui::App& app, ui::Window& window, std::filesystem::path root, Settings settings);

  ui::FocusHandle focus_handle;

  // ---- app_root.cpp: accessors ----
  // The active tab's key, "" when no tab is active.
  std::string_view active_path() const;
  const Buffer& active_buffer() const;
  Buffer& active_buffer_mut();
  ui::App& app() const { return app_; }
  uint64_t window_id() const { return window_id_; }
  std::shared_ptr<ui::Window> window() const { return app_.window(window_id_); }
  void redraw() const;

  // ---- render.cpp: the window's element tree ----
  ui::AnyElement render(ui::Window& window, ui::App& app) override;


 private:
  ui::App& app_;
  uint64_t window_id_;
};

}  // namespace vyr
