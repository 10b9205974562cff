#pragma once

// What the framework needs from a desktop (or from no desktop at all): windows that present a
// Scene, a clock, a way to wake the UI thread, the clipboard, file panels and the menu bar.
// Input flows the other way: the platform calls Window's dispatch_* functions.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.hpp"
#include "ui/keymap.hpp"
#include "ui/menu.hpp"
#include "ui/scene.hpp"
#include "ui/style.hpp"

namespace vyr::ui {

struct WindowOptions {
  std::string title;
  Size size{1200, 800};
  Size min_size{0, 0};  // the desktop keeps the window at least this big
  bool resizable = true;
};

struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  std::string confirm_label;  // empty: the desktop's own word
};

using PathsAnswer = std::optional<std::vector<std::filesystem::path>>;
using NewPathAnswer = std::optional<std::filesystem::path>;

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;
  virtual Size content_size() const = 0;
  virtual float scale_factor() const = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual void resize(Size size) = 0;
  virtual void present(const Scene& scene) = 0;
  virtual void set_cursor(CursorStyle cursor) = 0;
  virtual void start_window_move() = 0;
  // What the desktop does on a double click in a title bar (zoom, minimise or nothing).
  virtual void titlebar_double_click() = 0;
  virtual void activate() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::chrono::nanoseconds now() const = 0;  // monotonic
  virtual std::unique_ptr<PlatformWindow> open_window(const WindowOptions& options) = 0;
  // The part of the primary display a window may take (panels left out), in window units;
  // none where the desktop does not tell.
  virtual std::optional<Size> usable_display_area() const { return std::nullopt; }
  // Another thread posted a UI task: the run loop should turn.
  virtual void wake() = 0;
  virtual std::string read_clipboard() = 0;
  virtual void write_clipboard(std::string text) = 0;
  // Why no open or save panel can be shown here (a missing helper program), for the user to read;
  // none when panels can be shown.
  virtual std::optional<std::string> file_panels_unavailable() const { return std::nullopt; }
  // Panels answer through the callback, later, on the UI thread.
  virtual void prompt_for_paths(const PathPromptOptions& options, std::function<void(PathsAnswer)> answer) = 0;
  virtual void prompt_for_new_path(const std::filesystem::path& directory,
                                   std::function<void(NewPathAnswer)> answer) = 0;
  // The save panel with a file name filled in; a desktop without that option ignores the name.
  virtual void prompt_for_named_path(const std::filesystem::path& directory, const std::string& suggested_name,
                                     std::function<void(NewPathAnswer)> answer) {
    (void)suggested_name;
    prompt_for_new_path(directory, std::move(answer));
  }
  // File paths on the clipboard (copied files), for pastes of no text; none where unsupported.
  virtual std::vector<std::filesystem::path> read_clipboard_paths() { return {}; }
  virtual void set_menus(const std::vector<Menu>& menus, const Keymap& keymap) = 0;
  virtual void quit() = 0;
};

}  // namespace vyr::ui
