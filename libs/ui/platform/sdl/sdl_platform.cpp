#include "ui/platform/sdl/sdl_platform.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/fatal.hpp"
#include "base/startup_trace.hpp"
#include "ui/platform/sdl/gl_driver_preload.hpp"
#include "ui/platform/sdl/render_choice.hpp"
#include "ui/platform/sdl/x11_clipboard.hpp"
#include "ui/platform/sdl/x11_errors.hpp"

namespace vyr::ui {
namespace {

SdlWindow& sdl_window(const Window& window) { return static_cast<SdlWindow&>(window.platform_window()); }

// How long a named desktop may take to answer the first connection: a busy display server lets
// a connection wait or refuses it for a moment.
constexpr auto kDesktopWait = std::chrono::seconds(5);

// The desktop the environment names ("DISPLAY=:0"), and SDL's drivers for it.
struct NamedDesktop {
  std::string names;
  std::string drivers;
};

std::optional<NamedDesktop> named_desktop() {
  NamedDesktop out;
  auto add = [&](const char* variable, std::string_view driver) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') return;
    out.names += (out.names.empty() ? "" : ", ") + std::string(variable) + "=" + value;
    out.drivers += (out.drivers.empty() ? "" : ",") + std::string(driver);
  };
  add("DISPLAY", "x11");
  add("WAYLAND_DISPLAY", "wayland");
  if (out.drivers.empty()) return std::nullopt;
  return out;
}

// Starts SDL's video. With a desktop named and no driver asked for, only that desktop's drivers
// are tried, again and again for a while: SDL would otherwise take a driver that shows nothing
// the first time the display server is slow to answer.
std::expected<void, std::string> init_video() {
  constexpr Uint32 kSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  auto desktop = named_desktop();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!desktop || (asked != nullptr && *asked != '\0')) {
    if (SDL_InitSubSystem(kSystems) == 0) return {};
    return std::unexpected(std::string("cannot reach the display: ") + SDL_GetError());
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, desktop->drivers.c_str());
  const auto give_up = std::chrono::steady_clock::now() + kDesktopWait;
  auto pause = std::chrono::milliseconds(50);
  while (SDL_InitSubSystem(kSystems) != 0) {
    if (std::chrono::steady_clock::now() + pause > give_up) {
      return std::unexpected("cannot reach the display " + desktop->names + ": " + SDL_GetError());
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(1000));
  }
  return {};
}

}  // namespace

float desktop_content_scale(std::string_view video_driver, const char* gdk_scale) {
  if (video_driver != "x11" || !gdk_scale) return 1;
  float scale = std::strtof(gdk_scale, nullptr);
  return scale >= 1 && scale <= 4 ? scale : 1;
}

struct SdlPlatform::Key {};

std::expected<std::unique_ptr<SdlPlatform>, std::string> SdlPlatform::create() {
  // While SDL waits for the display server; without a GPU the window draws in software and needs no GL.
  std::jthread preload = gl_likely() ? preload_gl_driver() : std::jthread();
  // The window class must be known before SDL's video starts.
  setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, kAppId);
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // closing is the app's decision
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  let_events_to_vanished_windows_pass();
  // The GLES2 renderer compiles each shader on first use; the desktop GL one compiles all of
  // them up front, which costs a software GL tens of milliseconds before the first frame. SDL
  // falls back to the others where GLES2 is missing. Naming a driver turns batching off unless
  // it is asked for.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // GL goes through GLX on X11. EGL starts a software GL some 30 ms sooner, but then copies every frame to
  // the X server without shared memory: each keystroke's frame takes about 6 ms longer.
  if (auto started = init_video(); !started) return std::unexpected(started.error());
  startup_mark("video initialised");
  auto platform = std::make_unique<SdlPlatform>(Key{});
  platform->gl_driver_preload_ = std::move(preload);
  platform->wake_event_ = SDL_RegisterEvents(1);
  if (platform->wake_event_ == static_cast<uint32_t>(-1)) return std::unexpected("SDL has no user events left");
  const char* driver = SDL_GetCurrentVideoDriver();
  platform->content_scale_ = desktop_content_scale(driver ? driver : "", std::getenv("GDK_SCALE"));
  SDL_StopTextInput();  // on only while a focused element takes text
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  return platform;
}

SdlPlatform::SdlPlatform(const Key&) {}

SdlPlatform::~SdlPlatform() {
  panels_.reset();
  SDL_Quit();
}

std::chrono::nanoseconds SdlPlatform::now() const {
  return std::chrono::steady_clock::now().time_since_epoch();
}

std::optional<Size> SdlPlatform::usable_display_area() const {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return std::nullopt;
  return Size{static_cast<float>(usable.w) / content_scale_, static_cast<float>(usable.h) / content_scale_};
}

std::unique_ptr<PlatformWindow> SdlPlatform::open_window(const WindowOptions& options) {
  if (!app_) fatal("a window was opened before the desktop platform knew its app");
  auto window = SdlWindow::create(options, app_->text_system(), cursors_, content_scale_);
  if (!window) fatal(window.error());  // no window at all leaves nothing to show the error in
  (*window)->on_present([this] {
    input_rect_stale_ = true;
    if (on_present_) on_present_();
  });
  if (renderer_name_.empty()) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo((*window)->renderer(), &info) == 0) renderer_name_ = info.name;
  }
  return std::move(*window);
}

void SdlPlatform::wake() {
  if (wake_pending_.exchange(true)) return;  // one wake in the queue is enough
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

std::string SdlPlatform::read_clipboard() {
  SdlString text(SDL_GetClipboardText());
  return text ? std::string(text.get()) : std::string();
}

std::vector<std::filesystem::path> SdlPlatform::read_clipboard_paths() { return read_x11_clipboard_paths(); }

void SdlPlatform::write_clipboard(std::string text) { SDL_SetClipboardText(text.c_str()); }

FilePanels& SdlPlatform::panels() {
  if (!app_) fatal("a file panel was asked for before the desktop platform knew its app");
  if (!panels_) panels_ = std::make_unique<FilePanels>(app_->poster());
  return *panels_;
}

std::optional<std::string> SdlPlatform::file_panels_unavailable() const { return missing_panel_tool(); }

void SdlPlatform::prompt_for_paths(const PathPromptOptions& options, std::function<void(PathsAnswer)> answer) {
  panels().show({PanelRequest::Kind::Open, options, {}, {}}, std::move(answer));
}

void SdlPlatform::prompt_for_new_path(const std::filesystem::path& directory,
                                      std::function<void(NewPathAnswer)> answer) {
  prompt_for_named_path(directory, "", std::move(answer));
}

void SdlPlatform::prompt_for_named_path(const std::filesystem::path& directory, const std::string& suggested_name,
                                        std::function<void(NewPathAnswer)> answer) {
  panels().show({PanelRequest::Kind::Save, {}, directory, suggested_name},
                [answer = std::move(answer)](PathsAnswer paths) {
                  answer(paths && !paths->empty() ? NewPathAnswer(paths->front()) : std::nullopt);
                });
}

void SdlPlatform::set_menus(const std::vector<Menu>&, const Keymap&) {
  // Each window draws the menus from App::menus(); they only need drawing again.
  if (!app_) return;
  for (const auto& w : app_->windows()) w->refresh();
}

void SdlPlatform::run(App& app) {
  attach(app);
  quit_ = false;
  app.launch();
  while (!quit_ && !app.quit_requested()) pump(app, std::chrono::milliseconds(-1));
  panels_.reset();  // its helpers answer through the app, which goes before this platform
}

void SdlPlatform::pump(App& app, std::chrono::milliseconds wait) {
  attach(app);
  bool busy = app.run_pending();
  update_text_input(app);
  int timeout = busy ? 0 : static_cast<int>(wait.count());
  if (auto due = app.next_timer_due(); due && !busy) {
    auto until = std::chrono::ceil<std::chrono::milliseconds>(*due - now()).count();
    int timer_timeout = static_cast<int>(std::max<int64_t>(until, 0));
    timeout = timeout < 0 ? timer_timeout : std::min(timeout, timer_timeout);
  }
  SDL_Event event;
  if (!SDL_WaitEventTimeout(&event, timeout)) return;
  do {
    handle(event, app);
  } while (SDL_PollEvent(&event));
  if (on_events_handled_) on_events_handled_();
}

std::shared_ptr<Window> SdlPlatform::window_for(uint32_t sdl_id, App& app) const {
  for (const auto& w : app.windows()) {
    if (sdl_window(*w).sdl_id() == sdl_id) return w;
  }
  return nullptr;
}

void SdlPlatform::handle(const SDL_Event& event, App& app) {
  if (event.type == wake_event_) {
    wake_pending_ = false;
    return;
  }
  switch (event.type) {
    case SDL_QUIT: app.quit(); return;  // a signal: the session is ending
    case SDL_WINDOWEVENT: return handle_window_event(event.window, app);
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE: break;
    case SDL_DROPTEXT: SDL_free(event.drop.file); return;
    default: return;
  }
  // Every one of these events carries its window's id in the same place.
  uint32_t id = event.type == SDL_KEYDOWN                                    ? event.key.windowID
                : event.type == SDL_TEXTINPUT                                ? event.text.windowID
                : event.type == SDL_TEXTEDITING                              ? event.edit.windowID
                : event.type == SDL_MOUSEMOTION                              ? event.motion.windowID
                : event.type == SDL_MOUSEWHEEL                               ? event.wheel.windowID
                : event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ? event.button.windowID
                                                                             : event.drop.windowID;
  auto window = window_for(id, app);
  if (!window && event.type == SDL_DROPFILE) window = app.active_window();
  if (window && event.type == SDL_MOUSEBUTTONDOWN) sdl_window(*window).remember_press({event.button.x, event.button.y});
  if (window) sdl_window(*window).input().translate(event, *window, sdl_window(*window).content_scale());
  if (event.type == SDL_DROPFILE) SDL_free(event.drop.file);
}

void SdlPlatform::handle_window_event(const SDL_WindowEvent& event, App& app) {
  auto window = window_for(event.windowID, app);  // keeps it alive while the app decides
  if (!window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: window->request_close(); return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      app.activate_window(window->id());
      window->refresh();
      return;
    case SDL_WINDOWEVENT_LEAVE:
      window->dispatch_mouse(MouseMoveEvent{{-1, -1}, std::nullopt, {}});  // hover ends
      return;
    case SDL_WINDOWEVENT_EXPOSED:
      if (!sdl_window(*window).show_kept_frame()) window->refresh();
      return;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: window->refresh(); return;
    default: return;
  }
}

void SdlPlatform::update_text_input(App& app) {
  auto window = app.active_window();
  InputHandler* handler = window ? window->input_handler() : nullptr;
  bool accepts = handler && handler->accepts_text_input(*window, app);
  if (accepts != text_input_on_) {
    if (accepts) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
    text_input_on_ = accepts;
    input_rect_stale_ = true;
  }
  // The caret moves only with a new frame; asking the handler costs up to a walk of the whole text.
  if (!accepts || !std::exchange(input_rect_stale_, false)) return;
  // The input method's candidate list goes beside the caret.
  auto selection = handler->selected_text_range(*window, app);
  auto caret = selection ? handler->bounds_for_range(*selection, *window, app) : std::nullopt;
  if (!caret) return;
  float s = sdl_window(*window).content_scale();
  SDL_Rect rect{static_cast<int>(caret->left() * s), static_cast<int>(caret->top() * s),
                std::max(1, static_cast<int>(caret->size.width * s)), static_cast<int>(caret->size.height * s)};
  if (input_rect_ && SDL_RectEquals(&rect, &*input_rect_)) return;
  input_rect_ = rect;
  SDL_SetTextInputRect(&rect);
}

}  // namespace vyr::ui
