#include "ui/platform/sdl/sdl_window.hpp"

#include <algorithm>
#include <cmath>

#include "base/startup_trace.hpp"
#include "ui/platform/sdl/x11_window_move.hpp"

namespace vyr::ui {

struct SdlWindow::Key {};

namespace {

SDL_SystemCursor system_cursor(CursorStyle style) {
  switch (style) {
    case CursorStyle::Arrow: return SDL_SYSTEM_CURSOR_ARROW;
    case CursorStyle::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorStyle::PointingHand: return SDL_SYSTEM_CURSOR_HAND;
    case CursorStyle::ResizeLeftRight:
    case CursorStyle::ResizeColumn: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorStyle::ResizeUpDown: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorStyle::ResizeUpLeftDownRight: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorStyle::OperationNotAllowed: return SDL_SYSTEM_CURSOR_NO;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

int scaled(float logical, float scale) { return static_cast<int>(std::lround(logical * scale)); }

// What shows where the scene paints nothing, such as outside a rounded window's corners: black, as
// a desktop without a compositor shows outside a shaped window, never a light speck on a dark theme.
constexpr Rgba8 kClearColor{0, 0, 0, 255};

// A software renderer drawing into the window's surface, made anew whenever SDL replaces that surface.
SdlRenderer surface_renderer(SDL_Window* window, SDL_Surface** surface) {
  // The surface is SDL's own buffer sent through X shared memory, not a texture of yet another renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  *surface = SDL_GetWindowSurface(window);
  return SdlRenderer(*surface ? SDL_CreateSoftwareRenderer(*surface) : nullptr);
}

}  // namespace

void CursorCache::show(CursorStyle style) {
  if (shown_ == style) return;
  auto it = std::ranges::find_if(cursors_, [&](const auto& c) { return c.first == style; });
  if (it == cursors_.end()) {
    SdlCursor cursor(SDL_CreateSystemCursor(system_cursor(style)));
    if (!cursor) return;  // keep whatever shape is showing
    cursors_.emplace_back(style, std::move(cursor));
    it = cursors_.end() - 1;
  }
  SDL_SetCursor(it->second.get());
  shown_ = style;
}

std::expected<std::unique_ptr<SdlWindow>, std::string> SdlWindow::create(const WindowOptions& options,
                                                                         TextSystem& text, CursorCache& cursors,
                                                                         float content_scale) {
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  SdlWindowHandle window(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          scaled(options.size.width, content_scale),
                                          scaled(options.size.height, content_scale), flags));
  if (!window) return std::unexpected(std::string("cannot open a window: ") + SDL_GetError());
  startup_mark("window created");
  if (options.min_size.width > 0 || options.min_size.height > 0) {
    SDL_SetWindowMinimumSize(window.get(), std::max(1, scaled(options.min_size.width, content_scale)),
                             std::max(1, scaled(options.min_size.height, content_scale)));
  }
  RenderPath path = choose_render_path(window.get());
  SdlRenderer renderer;
  if (path == RenderPath::Gpu) {
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!renderer) path = RenderPath::Software;
  }
  SDL_Surface* surface = nullptr;
  if (path == RenderPath::Software) renderer = surface_renderer(window.get(), &surface);
  if (!renderer) return std::unexpected(std::string("cannot draw into a window: ") + SDL_GetError());
  SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
  startup_mark("renderer created");
  auto made = std::make_unique<SdlWindow>(Key{}, std::move(window), std::move(renderer), path, text, cursors,
                                          content_scale);
  made->surface_ = surface;
  SDL_ShowWindow(made->handle());
  startup_mark("window shown");
  return made;
}

SdlWindow::SdlWindow(const Key&, SdlWindowHandle window, SdlRenderer renderer, RenderPath path, TextSystem& text,
                     CursorCache& cursors, float content_scale)
    : window_(std::move(window)),
      sdl_renderer_(std::move(renderer)),
      renderer_(std::in_place, sdl_renderer_.get(), text),
      path_(path),
      text_(text),
      cursors_(cursors),
      content_scale_(content_scale) {}

SdlWindow::~SdlWindow() = default;

Size SdlWindow::content_size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  return {static_cast<float>(w) / content_scale_, static_cast<float>(h) / content_scale_};
}

float SdlWindow::scale_factor() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  // The window surface follows a new size only at the next frame; the window knows it at once.
  if (path_ == RenderPath::Software) {
    SDL_GetWindowSizeInPixels(window_.get(), &pw, &ph);
  } else {
    SDL_GetRendererOutputSize(sdl_renderer_.get(), &pw, &ph);
  }
  float pixels_per_point = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
  return pixels_per_point * content_scale_;
}

void SdlWindow::set_title(std::string_view title) { SDL_SetWindowTitle(window_.get(), std::string(title).c_str()); }

void SdlWindow::resize(Size size) {
  SDL_SetWindowSize(window_.get(), scaled(size.width, content_scale_), scaled(size.height, content_scale_));
}

void SdlWindow::present(const Scene& scene) {
  bool first = frames_presented_ == 0;
  if (first) startup_mark("first scene built");
  if (path_ == RenderPath::Software) {
    present_software(scene, first);
  } else {
    SDL_SetRenderDrawColor(sdl_renderer_.get(), kClearColor.r, kClearColor.g, kClearColor.b, kClearColor.a);
    SDL_RenderClear(sdl_renderer_.get());
    renderer_->draw(scene);
    if (first) startup_mark("first scene drawn");
    SDL_RenderPresent(sdl_renderer_.get());
  }
  if (first) startup_mark("first frame presented");
  startup_frame_presented();
  ++frames_presented_;
  if (on_present_) on_present_();
}

void SdlWindow::present_software(const Scene& scene, bool first) {
  if (!keep_surface_current()) return;
  std::vector<SDL_Rect> damage = renderer_->draw_changes(scene, damage_, kClearColor);
  SDL_RenderFlush(sdl_renderer_.get());  // the software renderer queues its drawing until asked
  if (first) startup_mark("first scene drawn");
  if (!damage.empty()) SDL_UpdateWindowSurfaceRects(window_.get(), damage.data(), static_cast<int>(damage.size()));
}

// SDL replaces the window surface when the window's size changes; the renderer drawing into the old one and
// every texture it made go with it, and the next frame is drawn whole.
bool SdlWindow::keep_surface_current() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_.get(), &width, &height);
  if (surface_ && surface_->w == width && surface_->h == height) return true;
  renderer_.reset();
  sdl_renderer_.reset();
  sdl_renderer_ = surface_renderer(window_.get(), &surface_);
  if (!sdl_renderer_) {
    surface_ = nullptr;
    return false;  // no frame rather than a crash; the next one tries again
  }
  SDL_SetRenderDrawBlendMode(sdl_renderer_.get(), SDL_BLENDMODE_BLEND);
  renderer_.emplace(sdl_renderer_.get(), text_);
  damage_.invalidate();
  return true;
}

bool SdlWindow::show_kept_frame() {
  if (path_ != RenderPath::Software || frames_presented_ == 0 || !keep_surface_current()) return false;
  // A surface just made anew holds no frame yet.
  if (!damage_.valid()) return false;
  SDL_UpdateWindowSurface(window_.get());
  return true;
}

void SdlWindow::set_cursor(CursorStyle cursor) {
  if (SDL_GetMouseFocus() == window_.get()) cursors_.show(cursor);
}

void SdlWindow::start_window_move() { begin_x11_window_move(window_.get(), last_press_); }

void SdlWindow::titlebar_double_click() {
  if (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_MAXIMIZED) {
    SDL_RestoreWindow(window_.get());
  } else {
    SDL_MaximizeWindow(window_.get());
  }
}

void SdlWindow::activate() {
  SDL_ShowWindow(window_.get());
  SDL_RaiseWindow(window_.get());
}

}  // namespace vyr::ui
