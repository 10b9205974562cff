// Words, char ranges and UTF-16 conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/text_util.hpp"

namespace vyr {
namespace {

TEST(TextUtil, CharRangeText) {
  const std::string s = "aé😀b";
  struct Case {
    uint64_t start, end;
    std::string out;
  };
  // Indexes count chars, not bytes: the sample has 4 chars in 8 bytes. Reversed ranges and starts
  // past the end come out empty, and an end past the text is cut.
  const std::vector<Case> cases = {{2, 2, ""}, {3, 1, ""}, {1, 3, "é😀"}, {2, 99, "😀b"}, {9, 12, ""}, {0, 4, s}};
  for (const Case& c : cases) EXPECT_EQ(char_range_text(s, c.start, c.end), c.out) << c.start << ".." << c.end;
}

TEST(TextUtil, WordChars) {
  // The non-ASCII rows probe the Unicode rules: U+00B2 is a word char only through its number
  // category, while U+00A9 and the emoji are symbols and fail.
  const std::vector<std::pair<char32_t, bool>> cases = {
      {U'_', true},     {U'a', true},      {U'7', true},      {U'-', false},    {U' ', false},
      {U'\u00A9', false}, {U'\u00AA', true}, {U'\u00B2', true}, {U'д', true},     {U'中', true},
      {U'\u2167', true},  {U'😀', false},
  };
  for (const auto& [c, word] : cases) EXPECT_EQ(is_word_char(c), word) << static_cast<uint32_t>(c);
  EXPECT_TRUE(same_word_class(true, U'a'));
  EXPECT_FALSE(same_word_class(true, U'д'));
  EXPECT_TRUE(same_word_class(false, U'д'));
  EXPECT_FALSE(same_word_class(false, U'-'));
}

TEST(TextUtil, WordRangeAt) {
  struct Case {
    std::string text;
    uint64_t index;
    std::optional<CharRange> range;
  };
  // Index 8 is the space just after the word, which does not count as touching it. In "abcд" the
  // change from ASCII to non-ASCII splits the run, so index 1 gives 0..3 and index 3 gives 3..4.
  const std::vector<Case> cases = {
      {"foo_bar1 baz", 4, CharRange{0, 8}},
      {"foo_bar1 baz", 8, std::nullopt},
      {"foo_bar1 baz", 40, std::nullopt},
      {"abcд", 1, CharRange{0, 3}},
      {"abcд", 3, CharRange{3, 4}},
      {"x привет мир", 4, CharRange{2, 8}},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(word_range_at(c.text, c.index), c.range) << c.text << " @" << c.index;
}

TEST(TextUtil, WordRangeInChineseUsesTheTokenizer) {
  // Two dictionary words with no space between them.
  const std::string text = "你好世界";
  // The checks leave the exact cuts to ICU's dictionary: each word must hold its own index, the
  // first must be shorter than the whole run of 4, and the two must differ.
  auto first = word_range_at(text, 1);
  auto second = word_range_at(text, 2);
  ASSERT_TRUE(first && second);
  EXPECT_LE(first->start, 1u);
  EXPECT_GT(first->end, 1u);
  EXPECT_LT(first->end - first->start, 4u);
  EXPECT_LE(second->start, 2u);
  EXPECT_GT(second->end, 2u);
  EXPECT_NE(first, second);
}

// The run covers chars 2 to 4, yet index 3 must yield just 3..4, not the whole run.
TEST(TextUtil, WordRangeFallsBackToOneCharWithoutAToken) {
  // Superscript digits are numeric word chars, but ICU's word rules make no word of them.
  EXPECT_EQ(word_range_at("x ²³¹", 3), (CharRange{3, 4}));
}

// The string and the rope forms agree; the rope's small leaves put the pair across a leaf edge.
TEST(TextUtil, Utf16Conversions) {
  const std::string s = "a😀b";
  const Rope rope(s, 16);
  const Rope split("abcdefghijklmno😀p", 16);
  // Units 1 and 2 are the two halves of the emoji, so both map to char 1. Offsets 4 and 9 are at
  // or past the end and give the char count, 3.
  const std::vector<std::pair<uint64_t, uint64_t>> index_cases = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {9, 3}};
  for (const auto& [u, index] : index_cases) {
    EXPECT_EQ(char_index_for_utf16(s, u), index) << u;
    EXPECT_EQ(char_range_for_utf16(rope, u, u).start, index) << u;
  }
  // The emoji is char 15 and takes units 15 and 16. A start at unit 16 falls inside it and moves
  // back to char 15; unit 17 is "p", char 16.
  EXPECT_EQ(char_range_for_utf16(split, 16, 17), (CharRange{15, 16}));
  EXPECT_EQ(utf16_range_for_chars(split, 15, 17), (CharRange{15, 18}));
  // Generic, so one set of expectations runs against both the string and the rope overloads.
  auto check = [](const auto& text) {
    EXPECT_EQ(utf16_len_of_chars(text, 2), 3u);
    EXPECT_EQ(utf16_len_of_chars(text, 10), 4u);
    EXPECT_EQ(char_range_for_utf16(text, 1, 3), (CharRange{1, 2}));
  };
  check(std::string_view(s));
  check(rope);
  EXPECT_EQ(utf16_range_for_chars(rope, 1, 3), (CharRange{1, 4}));
  // Char 3 is unit 4, and the smaller end is raised to it.
  EXPECT_EQ(utf16_range_for_chars(rope, 3, 1), (CharRange{4, 4}));
  EXPECT_EQ(char_range_for_utf16("abcdefg", 5, 2), (CharRange{5, 5}));
  EXPECT_EQ(char_range_for_utf16(Rope("abcdefg"), 5, 2), (CharRange{5, 5}));
}

}  // namespace
}  // namespace vyr
