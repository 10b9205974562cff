/*
 * Checks how the UTF-8 helpers decode, validate, encode and cut text. One table feeds the same
 * bytes to the decoder, the lossy converter and the validator, so the three have to agree on where
 * each ill-formed prefix ends. The other tests cover encoding and cutting to a byte limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"

namespace vyr {
namespace {

// One rule for ill-formed input everywhere: each maximal invalid prefix is one U+FFFD.
struct DecodeCase {
  std::string bytes;
  std::vector<char32_t> chars;
  std::string lossy;
};

TEST(Utf8, DecodesAndReplacesMaximalInvalidPrefixes) {
  // "a\xFF" "b" is split because a hex escape swallows each hex digit after it, b included.
  const std::vector<DecodeCase> cases = {
      {"", {}, ""},
      {"aé€😀", {U'a', U'é', U'€', U'😀'}, "aé€😀"},
      {"a\xFF" "b", {U'a', 0xFFFD, U'b'}, "a\uFFFDb"},
      {"\xE2\x82", {0xFFFD}, "\uFFFD"},                          // truncated at the end
      {"\xE2\x82x", {0xFFFD, U'x'}, "\uFFFDx"},                  // truncated before ASCII
      {"\xF0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}, "\uFFFD\uFFFD\uFFFD"},  // overlong lead
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF0\x9F\x98", {0xFFFD}, "\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collect_chars(c.bytes), c.chars) << c.bytes;
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
    // Lossy conversion leaves exactly the well-formed input unchanged, so validity needs no
    // column.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.lossy == c.bytes) << c.bytes;
  }
}

TEST(Utf8, AppendRoundTripsEveryLength) {
  // Pairs such as U+07FF and U+0800 sit on both sides of each change in encoded length.
  for (char32_t c : {U'\0', U'a', U'\x7F', U'\x80', U'é', U'\u07FF', U'\u0800', U'€', U'\uFFFF', U'\U00010000', U'😀', U'\U0010FFFF'}) {
    std::string text;
    append_utf8(text, c);
    EXPECT_TRUE(is_valid_utf8(text));
    EXPECT_EQ(collect_chars(text), std::vector<char32_t>{c});
  }
}

TEST(Utf8, HeadNeverEndsInsideAChar) {
  struct Case {
    std::string_view text;
    size_t max_bytes;
    std::string_view head;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},         {"abc", 2, "ab"},       {"a\u00e9b", 2, "a"},  {"a\u00e9b", 3, "a\u00e9"},
      {"\U0001F600x", 3, ""},     {"\U0001F600x", 4, "\U0001F600"}, {"", 0, ""},   {"x", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_head(c.text, c.max_bytes), c.head) << c.text << " " << c.max_bytes;
}

}  // namespace
}  // namespace vyr
