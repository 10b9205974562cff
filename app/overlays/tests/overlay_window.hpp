#pragma once

// The real app window on a fixture folder, the overlay drawn by its root render, and the
// overlay keys sent as the key-down handler sends them.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app_root/app_root.hpp"
#include "base/testing/temp_dir.hpp"
#include "base/walker.hpp"
#include "main/key_bindings.hpp"
#include "main/launch.hpp"
#include "overlays/palette_commands.hpp"
#include "theme/fonts.hpp"
#include "theme/theme_mode.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {

class OverlayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    ASSERT_TRUE(install_key_bindings(app.keymap()));
  }
  void TearDown() override { theme::set_theme_mode(theme::ThemeMode::Light); }

  // Opens the window on `folder` with its files listed as the workspace scan lists them.
  void open(const std::filesystem::path& folder) {
    OpenRequest request{.line = {}, .root = folder, .file = {}, .diff = {}};
    root = open_workspace_window(app, std::make_shared<Settings>(), request);
    root->workspace.entries.resize(1);
    Walker::open(folder, {.sorted = true}).walk([&](const vyr::WalkItem& item) {
      if (item)
        root->workspace.entries.push_back(
            {std::string(item->name), std::string(item->rel_path), item->depth, item->kind == EntryKind::File, false});
      return WalkStep::Continue;
    });
    idle();
  }
  void idle() { platform.run_until_idle(app); }
  ui::Window& window() { return *root->window(); }
  void press(std::string_view keys) {
    ui::simulate_keystrokes(window(), keys);
    idle();
  }
  // Keys the root's key-down handler hands to the open overlay.
  void key(std::string_view stroke) {
    root->handle_overlay_key_down(ui::parse_keystroke(stroke).value());
    idle();
  }
  void type(std::string_view text) {
    root->type_into_query(text);
    idle();
  }
  // The shown overlay as T; a test that meets another one fails on the exception.
  template <class T>
  T& shown() {
    return std::get<T>(root->overlay);
  }
  bool drew(std::string_view text) {
    window().draw();
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }
  // Row `id` was built by the last frame and lies wholly inside the result list.
  ::testing::AssertionResult row_in_view(const ui::ElementId& id) {
    auto row = window().bounds_of(id);
    auto list = window().bounds_of("overlay-results");
    if (!row || !list) return ::testing::AssertionFailure() << "not drawn";
    if (row->top() < list->top() - 0.5f || row->bottom() > list->bottom() + 0.5f)
      return ::testing::AssertionFailure() << "row " << row->top() << ".." << row->bottom() << " outside the list "
                                           << list->top() << ".." << list->bottom();
    return ::testing::AssertionSuccess();
  }
  void shoot(const std::string& name) {
    window().draw();
    auto shot = ui::screenshot(app, window());
    ASSERT_TRUE(shot) << shot.error();
    ASSERT_TRUE(ui::write_png(std::filesystem::current_path() / ("overlay_" + name + ".png"), *shot));
  }

  testing::TempDir temp;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  std::shared_ptr<AppRoot> root;
};

}  // namespace vyr
