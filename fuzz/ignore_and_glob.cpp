// Ignore files and search globs come from the workspace and the user. The input's first line
// is matched as a path against the rest taken as a .gitignore and as a list of globs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/gitignore.hpp"
#include "base/glob_set.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t line_end = input.find('\n');
  std::string_view path = input.substr(0, line_end);
  std::string_view rules = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);

  auto ignore = vyr::Gitignore::parse("/workspace", rules);
  (void)ignore.matched(path, false);
  (void)ignore.matched_path_or_any_parents(path, true);

  std::vector<std::string> globs;
  for (size_t start = 0; start <= rules.size();) {
    size_t end = rules.find('\n', start);
    if (end == std::string_view::npos) end = rules.size();
    globs.emplace_back(rules.substr(start, end - start));
    start = end + 1;
  }
  if (auto set = vyr::GlobSet::build(globs)) {
    (void)set->is_match(path);
    (void)set->matches(path);
  }
  return 0;
}
