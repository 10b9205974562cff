/*
 * Decides between GL and software drawing. Both public functions obey VYR_RENDERER first; after
 * that choose_render_path asks the X server behind a given window, while gl_likely needs no window
 * and judges by device files.
 */
#include "ui/platform/sdl/render_choice.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <glob.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace vyr::ui {
namespace {

// Unset reads as empty, which, like an unknown value, leaves the choice to detection.
std::string_view asked_renderer() {
  const char* asked = std::getenv("VYR_RENDERER");
  return asked ? asked : "";
}

// Whether the window's X server offers direct rendering to its clients. libX11 is SDL's to load; it is
// looked up rather than linked so the program does not start it.
bool x_server_renders_directly(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL needs the version filled in before the call below.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return true;
  using QueryFn = int (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryFn>(dlsym(x11, "XQueryExtension"));
  // Without the query function the server counts as direct and the loop stops at once. Otherwise
  // one of the extensions is enough.
  bool direct = query == nullptr;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (direct) break;
    direct = query(info.info.x11.display, extension, &opcode, &event, &error) != 0;
  }
  // Gives back only the reference taken above; SDL's own keeps the library loaded.
  dlclose(x11);
  return direct;
}

}  // namespace

RenderPath choose_render_path(SDL_Window* window) {
  if (asked_renderer() == "gl") return RenderPath::Gpu;
  if (asked_renderer() == "software") return RenderPath::Software;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") return RenderPath::Gpu;
  return x_server_renders_directly(window) ? RenderPath::Gpu : RenderPath::Software;
}

bool gl_likely() {
  if (asked_renderer() == "gl") return true;
  if (asked_renderer() == "software") return false;
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  glob_t found{};
  bool render_node = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  // Runs whether or not glob found a match; found starts zeroed.
  globfree(&found);
  return render_node;
}

}  // namespace vyr::ui
