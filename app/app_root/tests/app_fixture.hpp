#pragma once

// The real app launched headless on a temp folder, driven by keys, text and calls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "app_root/app_root.hpp"
#include "base/testing/temp_dir.hpp"
#include "main/launch.hpp"
#include "main/open_urls.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr::testing {

using Cursor = std::pair<uint64_t, uint64_t>;

// For tests that draw made-up marks and blame: the per-file git job counts as done for the
// current path, generation and blame flag, so the render keeps what the test put there, and a
// job still running (started for an older generation) is dropped when it ends.
inline void keep_file_git_info(AppRoot& root) {
  ++root.git_generation;
  root.git_info_path = std::string(root.active_path());
  root.git_info_generation = root.git_generation;
  root.git_info_blame = root.inline_blame;
}

// Every row of a uniform scrolled list that its view shows is built, each built row sits where
// row i belongs at the list's offset (`padding` above the first, `row_height` each), and the list
// is as tall as all `count` rows.
inline void expect_rows_fill_the_view(ui::Window& window, const ui::ScrollHandle& scroll, std::string_view list_id,
                                      const std::function<ui::ElementId(size_t)>& id_of, size_t count,
                                      float padding, float row_height) {
  auto list = window.bounds_of(ui::ElementId(std::string(list_id)));
  ASSERT_TRUE(list) << list_id;
  EXPECT_FLOAT_EQ(scroll.content_size().height, 2 * padding + row_height * static_cast<float>(count)) << list_id;
  const float content_top = list->top() + scroll.offset().y + padding;
  size_t built = 0;
  for (size_t i = 0; i < count; ++i) {
    const float top = content_top + row_height * static_cast<float>(i);
    auto row = window.bounds_of(id_of(i));
    if (top < list->bottom() && top + row_height > list->top()) {
      EXPECT_TRUE(row) << list_id << " row " << i;
    }
    if (!row) continue;
    ++built;
    EXPECT_NEAR(row->top(), top, 0.01f) << list_id << " row " << i;
  }
  EXPECT_GT(built, 0u) << list_id;
}

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    pending_open_urls().take_all();
  }

  // Opens `file` (relative to the folder p) as the active tab of a window on p.
  void open(std::string_view file, std::string_view text) {
    temp.write("p/" + std::string(file), text);
    launch_on(temp / "p", std::filesystem::path(file));
  }
  void launch_on(const std::filesystem::path& folder, std::optional<std::filesystem::path> file = {}) {
    launch_request(first_open_request({.path = std::move(file), .line = {}, .diff = {}}, folder), Settings{});
  }
  void launch_request(OpenRequest request, Settings settings) {
    app.on_launch([request = std::move(request), settings = std::move(settings)](ui::App& a) {
      finish_launching(a, request, std::make_shared<Settings>(settings));
    });
    app.launch();
    idle();
  }
  void idle() { platform.run_until_idle(app); }
  AppRoot& root() { return *first_app_root(app); }
  ui::Window& window() { return *root().window(); }
  void press(std::string_view keys) {
    ui::simulate_keystrokes(window(), keys);
    idle();
  }
  void type(std::string_view text) {
    ui::simulate_text(window(), text);
    idle();
  }
  std::string text() { return root().active_buffer().text(); }
  Cursor cursor() { return {root().cursor_line, root().cursor_column}; }
  void place(uint64_t line, uint64_t column) {
    root().cursor_line = line;
    root().cursor_column = column;
  }
  // The input handler as the desktop's input method reaches it.
  ui::InputHandler& input() {
    auto* handler = window().input_handler();
    if (handler == nullptr) std::abort();
    return *handler;
  }
  // Whether handling `act` asked for a frame.
  template <typename F>
  bool redraws(F act) {
    idle();
    act();
    bool dirty = window().dirty();
    idle();
    return dirty;
  }

  TempDir temp;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

}  // namespace vyr::testing
