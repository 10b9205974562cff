# vyr_library(NAME <target> SOURCES ... DEPS ...): one of the project's libraries.
# Headers sit beside the sources; includes read "folder/header.hpp" from libs/.
function(vyr_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/libs)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  vyr_set_warnings(${ARG_NAME})
endfunction()

# vyr_tests(NAME <target> SOURCES ... DEPS ... [SLOW <gtest filter>]): a GoogleTest program
# registered with CTest. The SLOW tests run a real language server beside them or push thousands
# of inputs through the window: they count for two processors, so a parallel run starts fewer of
# them at once, and may take longer than the default limit on a loaded machine.
function(vyr_tests)
  cmake_parse_arguments(ARG "" "NAME;SLOW" "SOURCES;DEPS" ${ARGN})
  if(NOT VYR_BUILD_TESTS)
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  vyr_set_warnings(${ARG_NAME})
  set(environment ENVIRONMENT "VYR_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(NOT ARG_SLOW)
    gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${environment})
    return()
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SLOW}" PROPERTIES ${environment})
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SLOW}"
                       PROPERTIES ${environment} TIMEOUT 900 PROCESSORS 2)
endfunction()
