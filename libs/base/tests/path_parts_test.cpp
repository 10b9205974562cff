/*
 * Checks path handling that works on the text of paths, component by component, without touching
 * the disk. The tests cover splitting into components, telling whether one path lies inside
 * another and what remains of it, and an ordering for sorted listings.
 */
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
  // The same path gives an empty remainder, which differs from nullopt for a path outside the
  // base.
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
    // Compared as text, since equality of fs::path would overlook a doubled slash.
    EXPECT_EQ(got ? std::optional(got->native()) : std::nullopt, c.relative) << c.candidate;
  }
}

// A folder's whole content sorts right after it, before any name that merely extends its own.
TEST(PathParts, PathLessGoesComponentByComponent) {
  // Plain byte order would put "a-b" before "a/b", as '-' is less than '/'. Here "a" is compared
  // with "a-b" first and wins as the shorter. "z" before "\xC3\xA9" needs bytes compared as
  // unsigned.
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"a/b", "a-b", true}, {"a-b", "a/b", false}, {"a/zz", "a.txt", true}, {"a", "a/b", true},
      {"a/b", "a", false},  {"a", "a", false},     {"b", "a/z", false},     {"z", "\xC3\xA9", true},
      {"", "a", true},      {"a", "", false},      {"a/z", "aa", true},
      {"src/drivers/net/a", "src/drivers/net-b", true}, {"src/drivers/net-b", "src/drivers/net/a", false},
  };
  for (const auto& [a, b, less] : cases) EXPECT_EQ(path_less(a, b), less) << a << " < " << b;
}

}  // namespace
}  // namespace vyr
