# System libraries (installed by scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)  # window manager requests and clipboard formats SDL does not cover
find_package(ICU REQUIRED COMPONENTS uc i18n data)
if(VYR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VYR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

set(VYR_DEPS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/deps/node_modules)
if(NOT EXISTS ${VYR_DEPS_DIR}/tree-sitter/vendor/tree-sitter/lib/src/lib.c)
  message(FATAL_ERROR "deps/node_modules is missing: run scripts/setup")
endif()
