#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/process.hpp"

namespace vyr::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
};

// Runs a program (found on PATH) with an argument list in `cwd`, with `env` added to this
// process's environment, feeds it `input` and collects its standard output.
inline ProcessResult run_process(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                                 const std::map<std::string, std::string>& env = {},
                                 std::string_view input = {}) {
  const std::vector<std::pair<std::string, std::string>> extra(env.begin(), env.end());
  auto output = run_to_completion(argv, cwd, input, extra);
  if (!output) return {};
  return {output->status.code.value_or(-1), std::move(output->stdout_text)};
}

// Sets environment variables for one scope and puts the old values back after it.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
      const char* old = std::getenv(key.c_str());
      saved_.emplace_back(key, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(key.c_str(), value.c_str(), 1);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [key, old] : saved_) {
      if (old) ::setenv(key.c_str(), old->c_str(), 1);
      else ::unsetenv(key.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vyr::testing
