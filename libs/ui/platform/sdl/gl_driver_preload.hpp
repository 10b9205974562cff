#pragma once

#include <thread>

namespace vyr::ui {

// Loads Mesa's GL driver file on another thread. The driver is large (the software one carries
// LLVM) and the dynamic linker spends tens of milliseconds on it; started before SDL's video,
// that work overlaps SDL's wait for the display server instead of following it when the first
// renderer is made. Best effort: it loads Mesa's software driver from the "dri" folder beside
// Mesa's GLX library, which is the driver wherever no GPU driver fits, and on Debian the same
// file as the GPU drivers. Nothing happens when that library is missing or LIBGL_DRIVERS_PATH
// points elsewhere. The loaded files stay loaded: the renderer uses them.
std::jthread preload_gl_driver();

}  // namespace vyr::ui
