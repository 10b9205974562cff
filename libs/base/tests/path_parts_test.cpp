#include "base/path_parts.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

using Parts = std::vector<std::string>;

TEST(PathParts, ComponentsIgnoreSpellingOnly) {
  const std::pair<std::string, Parts> cases[] = {
      {"/", {"/"}},
      {"//", {"/"}},
      {"/w//src/./main.rs", {"/", "w", "src", "main.rs"}},
      {"w/src/", {"w", "src"}},
      {"./w", {".", "w"}},
      {"/w/../x", {"/", "w", "..", "x"}},  // ".." is a name here, never resolved
  };
  for (const auto& [path, parts] : cases) EXPECT_EQ(path_components(path), parts) << path;
}

TEST(PathParts, InsideAndRelative) {
  struct Case {
    std::string candidate;
    std::string base;
    std::optional<std::string> relative;
  };
  const Case cases[] = {
      {"/w/src/main.rs", "/w", "src/main.rs"},
      {"/w//src/./main.rs", "/w/", "src/main.rs"},
      {"/w", "/w", ""},
      {"/wx/a", "/w", std::nullopt},  // a longer name is not inside
      {"/w", "/w/src", std::nullopt},
      {"/w/../x", "/w", "../x"},
  };
  for (const Case& c : cases) {
    auto got = relative_inside(c.candidate, c.base);
    EXPECT_EQ(lies_inside(c.candidate, c.base), c.relative.has_value()) << c.candidate;
    EXPECT_EQ(got ? std::optional(got->native()) : std::nullopt, c.relative) << c.candidate;
  }
}

}  // namespace
}  // namespace vyr
