#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/platform/platform.hpp"
#include "ui/platform/sdl/render_choice.hpp"
#include "ui/platform/sdl/sdl_input.hpp"
#include "ui/render/damage.hpp"
#include "ui/render/renderer.hpp"
#include "ui/render/sdl_handles.hpp"

namespace vyr::ui {

class CursorCache;

// One desktop window drawing Scenes through a GPU SDL_Renderer, or, where there is no GPU to draw with, through
// SDL's software renderer into the window surface, which keeps its pixels between frames: then only what
// changed is drawn again and sent to the display. `content_scale` is the desktop's interface scale where SDL
// does not apply one itself (X11): window coordinates per logical px.
class SdlWindow final : public PlatformWindow {
 public:
  struct Key;  // only create() makes windows
  static std::expected<std::unique_ptr<SdlWindow>, std::string> create(const WindowOptions& options, TextSystem& text,
                                                                      CursorCache& cursors, float content_scale);
  ~SdlWindow() override;

  uint32_t sdl_id() const { return SDL_GetWindowID(window_.get()); }
  SDL_Window* handle() const { return window_.get(); }
  SDL_Renderer* renderer() const { return sdl_renderer_.get(); }
  float content_scale() const { return content_scale_; }
  SdlInputTranslator& input() { return input_; }
  uint64_t frames_presented() const { return frames_presented_; }
  void on_present(std::function<void()> observer) { on_present_ = std::move(observer); }

  Size content_size() const override;
  float scale_factor() const override;
  void set_title(std::string_view title) override;
  void resize(Size size) override;
  void present(const Scene& scene) override;
  void set_cursor(CursorStyle cursor) override;
  // From a press on a drawn header: the window manager moves the window while the button is down,
  // following the pointer from where it was pressed.
  void start_window_move() override;
  void remember_press(SDL_Point window_px) { last_press_ = window_px; }
  void titlebar_double_click() override;
  void activate() override;
  // Sends the kept frame to the display again, as after the window was covered; false when the window keeps
  // no frame (it draws through the GPU, or has drawn nothing yet), so the scene has to be drawn again.
  bool show_kept_frame();

 SdlWindow(const Key&, SdlWindowHandle window, SdlRenderer renderer, RenderPath path, TextSystem& text,
           CursorCache& cursors, float content_scale);

 private:
  void present_software(const Scene& scene, bool first);
  bool keep_surface_current();

  SdlWindowHandle window_;
  SdlRenderer sdl_renderer_;
  std::optional<Renderer> renderer_;  // its textures go before the SDL renderer that made them
  RenderPath path_;
  TextSystem& text_;
  SDL_Surface* surface_ = nullptr;  // the window's, drawn into on the software path
  DamageTracker damage_;
  CursorCache& cursors_;
  float content_scale_;
  SdlInputTranslator input_;
  uint64_t frames_presented_ = 0;
  std::function<void()> on_present_;
  SDL_Point last_press_{0, 0};  // window coordinates of the latest button press
};

// System cursors, made once and shared by every window.
class CursorCache {
 public:
  void show(CursorStyle style);

 private:
  std::vector<std::pair<CursorStyle, SdlCursor>> cursors_;
  std::optional<CursorStyle> shown_;
};

}  // namespace vyr::ui
