#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "ui/platform/platform.hpp"
#include "ui/platform/sdl/sdl_input.hpp"
#include "ui/render/renderer.hpp"
#include "ui/render/sdl_handles.hpp"

namespace vyr::ui {

class CursorCache;

// One desktop window drawing Scenes through a GPU SDL_Renderer. `content_scale` is the
// desktop's interface scale where SDL does not apply one itself (X11): window coordinates per
// logical px.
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
  // The desktop's own title bar moves the window: there is no drawn one to drag from.
  void start_window_move() override {}
  void titlebar_double_click() override;
  void activate() override;

 SdlWindow(const Key&, SdlWindowHandle window, SdlRenderer renderer, TextSystem& text, CursorCache& cursors,
           float content_scale);

 private:

  SdlWindowHandle window_;
  SdlRenderer sdl_renderer_;
  Renderer renderer_;  // its textures go before the SDL renderer that made them
  CursorCache& cursors_;
  float content_scale_;
  SdlInputTranslator input_;
  uint64_t frames_presented_ = 0;
  std::function<void()> on_present_;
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
