/*
 * Checks the text that toml_float and toml_string write into TOML files, and the UTF-8 repair and
 * validity test from base. Floats must be short yet still read as floats, and strings must come
 * out quoted, escaped and valid UTF-8.
 */
#include "settings/toml_text.hpp"
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

}  // namespace

TEST(TomlText, FloatsAreShortestAndAlwaysLookLikeFloats) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1360.0f, "1360.0"},
      {860.0f, "860.0"},
      {244.5f, "244.5"},
      {0.1f, "0.1"},
      {-0.0f, "-0.0"},
      {1e20f, "1e+20"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  // Comparing texts rather than numbers lets the table include nan, which equals nothing, and tell
  // -0.0 from 0.0.
  for (const auto& c : cases) EXPECT_EQ(vyr::toml_float(c.value), c.text);
}

TEST(TomlText, FloatTextReadsBackAsTheSameF32) {
  // Includes the largest finite float, the smallest normal one and a subnormal, where too few
  // digits would read back as another value.
  for (float value : {0.1f, 1234.567f, 3.4028235e38f, 1.17549435e-38f, 299.99997f, 7e-45f}) {
    EXPECT_EQ(std::strtof(vyr::toml_float(value).c_str(), nullptr), value) << vyr::toml_float(value);
  }
}

TEST(TomlText, StringsAreEscapedAsBasicStrings) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"target/**", R"("target/**")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001F\u007F")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"bad\xFF", "\"bad" + kReplacement + "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(vyr::toml_string(c.in), c.out) << c.in;
}

TEST(TomlText, InvalidUtf8BecomesOneReplacementPerMaximalBadSequence) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF", kReplacement},
      {"a\xE2\x82", "a" + kReplacement},               // truncated sequence: one replacement
      {"\xE2\x82z", kReplacement + "z"},
      {"\xC0\xAF", kReplacement + kReplacement},       // overlong lead
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    // E2 82 is a valid start cut short, so it gives one replacement. ED may not be followed by A0,
    // so ED A0 80 gives one for each of its three bytes.
    EXPECT_EQ(vyr::utf8_lossy(c.in), c.out) << c.in;
    // Text counts as valid exactly when the repair leaves it unchanged, so the two functions must
    // agree.
    EXPECT_EQ(vyr::is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}
