#include "settings/toml_reader.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

// Text whose non-ASCII chars sit where the TOML parser would ask whether they are whitespace is
// refused with a position; the same chars inside strings, keys and comments parse.
TEST(TomlReader, NonAsciiOutsideStringsIsRefusedInsideStringsParses) {
  struct Case {
    const char* text;
    const char* refused_at;  // null when the text parses
  };
  const Case cases[] = {
      {"a = 1 \xC2\xA1\n", "(line 1, column 7)"},
      {"a = 1.\"0\xC2\xA1", "(line 1, column 9)"},
      {"[w]\nwidth = 1.\"0\xC2\xA1\"\n", "(line 2, column 13)"},
      {"x = [1, 2\xC2\xA1]\n", "(line 1, column 10)"},
      {"d = 1979-05-27 07:32:00\xC2\xA1\n", "(line 1, column 24)"},
      {"t = { a = 1'\xC2\xA1' }\n", "(line 1, column 13)"},
      {"s = \"\"\"a\\\n  \xC2\xA1\"\"\"\n", "(line 2, column 3)"},
      {"a.\"\xC3\xA9\" = 1\n", nullptr},
      {"[a.\"\xC3\xA9\"]\nb = '\xC3\xBC'\n", nullptr},
      {"t = { \"\xC3\xA9\" = \"\xC3\xBC\", b = ['\xC3\xB6', \"\xC3\xA4\"] }\n", nullptr},
      {"x = [\n  { s = \"\xC3\xA4\" },\n  2,\n] # \xC2\xA1\n", nullptr},
      {"d = 1979-05-27 07:32:00 # \xC2\xA1\n", nullptr},
      {"s = '''\xC2\xA1'''\n", nullptr},
  };
  for (const Case& c : cases) {
    auto parsed = parse_toml(c.text);
    if (c.refused_at == nullptr) {
      EXPECT_TRUE(parsed) << c.text << ": " << parsed.error();
    } else {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_NE(parsed.error().find(c.refused_at), std::string::npos) << c.text << ": " << parsed.error();
    }
  }
}

}  // namespace
}  // namespace vyr
