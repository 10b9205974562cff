#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/path_lookup.hpp"
#include "base/testing/run_process.hpp"

namespace vyr::testing {

enum class Unprivileged { RunBody, RanInChild, Unavailable };

// Permission checks do not bite for root. Under root, runs the current test again in a child
// process as the user "nobody" (through setpriv) and reports the child's failures here; an
// unprivileged caller runs the test body itself.
inline Unprivileged run_unprivileged() {
  if (::geteuid() != 0) return Unprivileged::RunBody;
  if (!find_executable("setpriv")) return Unprivileged::Unavailable;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto child =
      run_process({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self, "--gtest_filter=" + filter},
                  "/", {{"TMPDIR", "/tmp"}});
  EXPECT_EQ(child.exit_code, 0) << "as user nobody:\n" << child.out;
  return Unprivileged::RanInChild;
}

}  // namespace vyr::testing

// The first statement of a test that needs permission checks to bite.
#define VYR_RUN_UNPRIVILEGED()                            \
  switch (::vyr::testing::run_unprivileged()) {           \
    case ::vyr::testing::Unprivileged::RanInChild:        \
      return;                                             \
    case ::vyr::testing::Unprivileged::Unavailable:       \
      GTEST_SKIP() << "needs a non-root user or setpriv"; \
    case ::vyr::testing::Unprivileged::RunBody:           \
      break;                                              \
  }
