/*
 * Starts a thread that finds Mesa's GLX library, works out the driver's path from where the linker
 * found it, and loads that file if it exists.
 */
#include "ui/platform/sdl/gl_driver_preload.hpp"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>

namespace vyr::ui {
namespace {

void load_software_driver() {
  if (std::getenv("LIBGL_DRIVERS_PATH") != nullptr) return;
  void* glx = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
  link_map* map = nullptr;
  if (glx == nullptr || dlinfo(glx, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return;
  // A library at /usr/lib/libGLX_mesa.so.0 gives /usr/lib/dri/swrast_dri.so.
  auto driver = std::filesystem::path(map->l_name).parent_path() / "dri" / "swrast_dri.so";
  std::error_code ec;
  if (std::filesystem::is_regular_file(driver, ec)) dlopen(driver.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

}  // namespace

// The jthread joins when destroyed, so dropping the result at once would wait for the load.
std::jthread preload_gl_driver() { return std::jthread(load_software_driver); }

}  // namespace vyr::ui
