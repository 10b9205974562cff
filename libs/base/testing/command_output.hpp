#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process.hpp"

namespace vyr::testing {

// Standard output of a command that must succeed; a failure is reported with its error output.
inline std::string command_output(const std::vector<std::string>& argv) {
  auto out = run_to_completion(argv);
  EXPECT_TRUE(out && out->status.success()) << argv[0] << ": " << (out ? out->stderr_text : out.error());
  return out ? out->stdout_text : std::string();
}

// `s` without trailing line breaks and spaces.
inline std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace vyr::testing
