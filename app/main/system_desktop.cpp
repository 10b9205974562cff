#include <SDL_syswm.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/startup_trace.hpp"
#include "main/desktop.hpp"
#include "main/key_latency_log.hpp"
#include "ui/platform/sdl/sdl_platform.hpp"

namespace vyr {
namespace {

// SDL unloads the X and GL client libraries when it quits; a leak report could then not name
// the library an allocation came from, nor could a suppression match it. Keep them loaded.
void keep_loaded_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0] == '/') dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// A measurement aid for start-up benchmarks (VYR_EXIT_AFTER_FIRST_FRAME=1): the process ends as
// soon as its first frame has reached the display, skipping the shutdown, so a timed run is the
// start-up alone.
bool exit_after_first_frame() {
  const char* value = std::getenv("VYR_EXIT_AFTER_FIRST_FRAME");
  return value != nullptr && std::string_view(value) == "1";
}

// SDL falls back to drivers that show nothing (offscreen, KMS) when no desktop is reachable; a
// window no one can see would keep the program running unnoticed. Those only when asked for.
std::expected<void, std::string> check_desktop_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string_view name = driver ? driver : "";
  if (name == "x11" || name == "wayland") return {};
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && std::string_view(asked).find(name) != std::string_view::npos) return {};
  return std::unexpected("cannot reach the display: neither DISPLAY nor WAYLAND_DISPLAY names a desktop");
}

// Waits until the X server has taken every request sent so far, the presented frame among them.
// libX11 is SDL's to load; it is looked up rather than linked so the program does not start it.
void sync_x_display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using XSyncFn = int (*)(Display*, int);
  if (auto sync = reinterpret_cast<XSyncFn>(dlsym(x11, "XSync"))) sync(info.info.x11.display, 0);
  dlclose(x11);
}

[[noreturn]] void end_after_first_frame(ui::App& app) {
  if (auto window = app.active_window()) {
    sync_x_display(static_cast<ui::SdlWindow&>(window->platform_window()).handle());
  }
  startup_mark("first frame on the display");
  std::fflush(nullptr);
  _exit(0);
}

class SdlDesktop final : public Desktop {
 public:
  explicit SdlDesktop(std::unique_ptr<ui::SdlPlatform> platform) : platform_(std::move(platform)) {}

  ui::Platform& platform() override { return *platform_; }

  void run(ui::App& app) override {
    bool quit_after_first = exit_after_first_frame();
    bool first = true;
    auto key_latency = KeyLatencyLog::from_environment();
    platform_->on_present([&app, &first, quit_after_first, log = key_latency.get()] {
      if (log) log->frame_presented();
      if (!std::exchange(first, false)) return;
      if (quit_after_first) end_after_first_frame(app);
      // By now every library the session needs is loaded.
      keep_loaded_libraries();
    });
    if (key_latency) {
      platform_->on_events_handled([&app, log = key_latency.get()] {
        log->events_handled(std::ranges::any_of(app.windows(), [](const auto& w) { return w->dirty(); }));
      });
    }
    platform_->run(app);
    platform_->on_events_handled({});
    platform_->on_present({});
  }

 private:
  std::unique_ptr<ui::SdlPlatform> platform_;
};

}  // namespace

std::expected<std::unique_ptr<Desktop>, std::string> open_system_desktop() {
  auto platform = ui::SdlPlatform::create();
  if (!platform) return std::unexpected(platform.error());
  if (auto usable = check_desktop_driver(); !usable) return std::unexpected(usable.error());
  return std::make_unique<SdlDesktop>(std::move(*platform));
}

}  // namespace vyr
