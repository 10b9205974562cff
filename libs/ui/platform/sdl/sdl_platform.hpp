#pragma once

// The desktop platform on SDL2: GPU windows, the event loop that wakes for input, posted tasks
// and timers, the clipboard, cursor shapes, file panels through a helper program, and the
// application's menus drawn in each window (see menu_bar.hpp).

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "ui/app.hpp"
#include "ui/platform/platform.hpp"
#include "ui/platform/sdl/file_panels.hpp"
#include "ui/platform/sdl/sdl_window.hpp"

namespace vyr::ui {

// Window class (WM_CLASS / app id) and SDL's application name: must match the desktop file.
inline constexpr const char* kAppId = "vyr";

// The interface scale the desktop asks for where SDL applies none itself: GDK_SCALE, from 1 to 4, on
// X11; 1 elsewhere and for anything else.
float desktop_content_scale(std::string_view video_driver, const char* gdk_scale);

class SdlPlatform final : public Platform {
 public:
  struct Key;
  // Starts SDL's video (the display named by $DISPLAY or $WAYLAND_DISPLAY).
  static std::expected<std::unique_ptr<SdlPlatform>, std::string> create();
  explicit SdlPlatform(const Key&);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // Launches the app and runs its loop until App::quit. Windows are opened only after this
  // (or attach) told the platform which app they belong to.
  void run(App& app);
  void attach(App& app) { app_ = &app; }
  // One turn of the loop: pending work, then events, waiting at most `wait` when idle.
  void pump(App& app, std::chrono::milliseconds wait);

  // Called after every presented frame; the start-up measurement uses it.
  void on_present(std::function<void()> observer) { on_present_ = std::move(observer); }
  // Called after each batch of events is handled, before the frames it asks for are drawn.
  void on_events_handled(std::function<void()> observer) { on_events_handled_ = std::move(observer); }
  // The SDL renderer the first window drew with ("opengles2", "opengl", "software", ...).
  std::string renderer_name() const { return renderer_name_; }

  std::chrono::nanoseconds now() const override;
  std::unique_ptr<PlatformWindow> open_window(const WindowOptions& options) override;
  std::optional<Size> usable_display_area() const override;
  void wake() override;
  std::string read_clipboard() override;
  void write_clipboard(std::string text) override;
  std::vector<std::filesystem::path> read_clipboard_paths() override;
  std::optional<std::string> file_panels_unavailable() const override;
  void prompt_for_paths(const PathPromptOptions& options, std::function<void(PathsAnswer)> answer) override;
  void prompt_for_new_path(const std::filesystem::path& directory, std::function<void(NewPathAnswer)> answer) override;
  void prompt_for_named_path(const std::filesystem::path& directory, const std::string& suggested_name,
                             std::function<void(NewPathAnswer)> answer) override;
  void set_menus(const std::vector<Menu>& menus, const Keymap& keymap) override;
  void quit() override { quit_ = true; }

 private:
  void handle(const SDL_Event& event, App& app);
  void handle_window_event(const SDL_WindowEvent& event, App& app);
  std::shared_ptr<Window> window_for(uint32_t sdl_id, App& app) const;
  void update_text_input(App& app);
  FilePanels& panels();

  uint32_t wake_event_ = 0;
  std::atomic<bool> wake_pending_{false};
  App* app_ = nullptr;
  bool quit_ = false;
  float content_scale_ = 1;
  CursorCache cursors_;
  std::unique_ptr<FilePanels> panels_;
  std::function<void()> on_present_;
  std::function<void()> on_events_handled_;
  std::string renderer_name_;
  bool text_input_on_ = false;
  bool input_rect_stale_ = true;
  std::optional<SDL_Rect> input_rect_;
  std::jthread gl_driver_preload_;
};

}  // namespace vyr::ui
