# Text system sources for vyr-ui: HarfBuzz shaping, FreeType rasterising, fontconfig fallback.
pkg_check_modules(VYR_UI_TEXT_PC REQUIRED IMPORTED_TARGET GLOBAL freetype2 harfbuzz fontconfig)

set(VYR_UI_TEXT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/font_face.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyph_rasterizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaped_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_system.cpp
)
set(VYR_UI_TEXT_DEPS vyr-base PkgConfig::VYR_UI_TEXT_PC)

vyr_tests(NAME vyr-ui-text-tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/text_system_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/shaped_line_test.cpp
  DEPS vyr-ui)
if(TARGET vyr-ui-text-tests)
  target_compile_definitions(vyr-ui-text-tests PRIVATE VYR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
