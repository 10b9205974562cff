# Text system sources for vyr-ui: HarfBuzz shaping, FreeType rasterising, fontconfig fallback.
pkg_check_modules(VYR_UI_TEXT_PC REQUIRED IMPORTED_TARGET GLOBAL freetype2 harfbuzz fontconfig)

set(VYR_UI_TEXT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/shaped_line.cpp
)
set(VYR_UI_TEXT_DEPS PkgConfig::VYR_UI_TEXT_PC)
