# Renderer sources for vyr-ui: draws a Scene through SDL_Renderer (GPU in a window, software headless).
pkg_check_modules(VYR_UI_RENDER_PC REQUIRED IMPORTED_TARGET GLOBAL sdl2 libpng)

set(VYR_UI_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/damage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyph_atlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mask_painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offscreen_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_cache.cpp
)
set(VYR_UI_RENDER_DEPS PkgConfig::VYR_UI_RENDER_PC)

vyr_tests(NAME vyr-ui-render-tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/color_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/damage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/image_render_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/mask_painter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/renderer_test.cpp
  DEPS vyr-ui)
if(TARGET vyr-ui-render-tests)
  target_compile_definitions(vyr-ui-render-tests PRIVATE VYR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
