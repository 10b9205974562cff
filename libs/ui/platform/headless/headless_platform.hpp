#pragma once

// A platform without a display, for tests: a virtual clock, windows that keep what they were last
// given, and scripted answers for file panels. Input is injected through the helpers below.

#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app.hpp"
#include "ui/platform/platform.hpp"
#include "ui/render/rgba_image.hpp"

namespace vyr::ui {

// Keeps its size and counts the desktop requests that have nothing to show headless.
class HeadlessWindow final : public PlatformWindow {
 public:
  explicit HeadlessWindow(Size size) : size_(size) {}
  Size content_size() const override { return size_; }
  float scale_factor() const override { return 1; }
  void set_title(std::string_view) override {}
  void resize(Size size) override { size_ = size; }
  void present(const Scene&) override {}
  void set_cursor(CursorStyle) override {}
  void start_window_move() override { ++window_moves; }
  void titlebar_double_click() override { ++titlebar_double_clicks; }
  void activate() override {}

  uint32_t window_moves = 0;
  uint32_t titlebar_double_clicks = 0;

 private:
  Size size_;
};

class HeadlessPlatform final : public Platform {
 public:
  std::chrono::nanoseconds now() const override { return now_; }
  std::unique_ptr<PlatformWindow> open_window(const WindowOptions& options) override;
  std::optional<Size> usable_display_area() const override { return usable_display; }
  void wake() override {}
  std::string read_clipboard() override { return clipboard_; }
  void write_clipboard(std::string text) override {
    clipboard_ = std::move(text);
    clipboard_paths_.clear();
  }
  std::optional<std::string> file_panels_unavailable() const override { return panels_unavailable; }
  void prompt_for_paths(const PathPromptOptions& options, std::function<void(PathsAnswer)> answer) override;
  void prompt_for_new_path(const std::filesystem::path& directory, std::function<void(NewPathAnswer)> answer) override;
  void prompt_for_named_path(const std::filesystem::path& directory, const std::string& suggested_name,
                             std::function<void(NewPathAnswer)> answer) override;
  std::vector<std::filesystem::path> read_clipboard_paths() override { return clipboard_paths_; }
  // Copied files: the clipboard then holds these paths and no text.
  void write_clipboard_paths(std::vector<std::filesystem::path> paths) {
    clipboard_.clear();
    clipboard_paths_ = std::move(paths);
  }
  void set_menus(const std::vector<Menu>& menus, const Keymap& keymap) override;
  void quit() override { quit_ = true; }

  // Runs tasks, timers due now, background work and redraws until nothing is left to do.
  void run_until_idle(App& app);
  // Moves the virtual clock on, running every timer at its own time.
  void advance_clock(App& app, std::chrono::nanoseconds by);

  // Panels take the next scripted answer; without one they wait for answer_*_panel.
  void script_paths_answer(PathsAnswer answer) { scripted_paths_.push_back(std::move(answer)); }
  void script_new_path_answer(NewPathAnswer answer) { scripted_new_paths_.push_back(std::move(answer)); }
  size_t pending_panels() const { return pending_paths_.size() + pending_new_paths_.size(); }
  void answer_paths_panel(PathsAnswer answer);
  void answer_new_path_panel(NewPathAnswer answer);
  std::vector<PathPromptOptions> paths_panel_requests;
  std::vector<std::filesystem::path> new_path_panel_requests;
  std::vector<std::string> new_path_panel_names;  // the suggested name of each, "" when none
  std::optional<Size> usable_display;              // the simulated display; none by default
  std::optional<std::string> panels_unavailable;   // a desktop that cannot show panels says why

  const std::vector<std::string>& menu_titles() const { return menu_titles_; }
  bool quit_requested() const { return quit_; }

 private:
  std::chrono::nanoseconds now_{0};
  std::string clipboard_;
  std::vector<std::filesystem::path> clipboard_paths_;
  std::deque<PathsAnswer> scripted_paths_;
  std::deque<NewPathAnswer> scripted_new_paths_;
  std::deque<std::function<void(PathsAnswer)>> pending_paths_;
  std::deque<std::function<void(NewPathAnswer)>> pending_new_paths_;
  std::vector<std::string> menu_titles_;
  bool quit_ = false;
};

// Input as a desktop would deliver it.
// "cmd-s a shift-b": each keystroke's key-down, followed (as X11 with a US layout does) by the text
// it sends when it is a printable key without cmd (Ctrl) or fn; Super ("ctrl") sends it too.
void simulate_keystrokes(Window& window, std::string_view keystrokes);
void simulate_text(Window& window, std::string_view text);
void simulate_mouse_move(Window& window, Point position, std::optional<MouseButton> pressed = std::nullopt);
void simulate_click(Window& window, Point position, MouseButton button = MouseButton::Primary, uint32_t click_count = 1,
                    Modifiers modifiers = {});
void simulate_wheel(Window& window, Point position, ScrollDelta delta);
void simulate_drop(Window& window, Point position, std::vector<std::filesystem::path> paths);
Point center_of(const Window& window, const ElementId& id);

// The window's last scene drawn by the software renderer.
std::expected<RgbaImage, std::string> screenshot(App& app, const Window& window);

}  // namespace vyr::ui
