#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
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

// The NAME=VALUE lines of a command's output, as `xdotool getwindowgeometry --shell` prints them.
inline std::map<std::string, std::string> shell_vars(const std::string& text) {
  std::map<std::string, std::string> vars;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (auto eq = line.find('='); eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return vars;
}

}  // namespace vyr::testing
