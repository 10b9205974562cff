# Renderer sources for vyr-ui: draws a Scene through SDL_Renderer (GPU in a window, software headless).
pkg_check_modules(VYR_UI_RENDER_PC REQUIRED IMPORTED_TARGET GLOBAL sdl2 libpng)

set(VYR_UI_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../color.cpp
)
set(VYR_UI_RENDER_DEPS PkgConfig::VYR_UI_RENDER_PC)
