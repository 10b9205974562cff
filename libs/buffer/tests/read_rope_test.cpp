// Reading a file in parts built on several threads: whatever falls at the cuts (a multi-byte
// char, a CR LF pair, invalid bytes), the result is that of reading it whole.
#include <gtest/gtest.h>

#include <string>

#include "base/testing/temp_dir.hpp"
#include "buffer/read_rope.hpp"

namespace vyr {
namespace {

// Part sizes from one byte (as many parts as there are threads) to one part for the whole file.
constexpr uint64_t kPartSizes[] = {1, 3, 7, uint64_t{1} << 40};

TEST(ReadRope, PartsJoinIntoTheWholeText) {
  testing::TempDir dir;
  const std::string pattern = "x😀é\r\n€\r\u2028ab\n";
  // Shifting the text by one byte at a time moves every cut across each kind of char.
  for (size_t lead = 0; lead < pattern.size(); ++lead) {
    std::string text(lead, 'a');
    for (int i = 0; i < 5; ++i) text += pattern;
    auto path = dir.write("text.txt", text);
    Rope whole(text);
    for (uint64_t part : kPartSizes) {
      SCOPED_TRACE(::testing::Message() << "lead " << lead << ", part " << part);
      auto rope = read_rope(path, part);
      ASSERT_TRUE(rope.has_value()) << rope.error();
      EXPECT_EQ(rope->to_string(), text);
      ASSERT_EQ(rope->len_lines(), whole.len_lines());
      for (uint64_t line = 0; line < whole.len_lines(); ++line) EXPECT_EQ(rope->line_to_char(line), whole.line_to_char(line));
    }
  }
}

TEST(ReadRope, InvalidBytesAreFoundWhereverTheCutsFall) {
  testing::TempDir dir;
  const std::string bad_pieces[] = {"\xFF", "\x80\x80\x80\x80", "\xE2\x82", "\xF0\x9F\x98"};
  for (const std::string& bad : bad_pieces) {
    for (size_t at : {size_t{0}, size_t{9}, size_t{20}}) {
      std::string text = "abcdefghijklmnopqrst";
      text.insert(at, bad);
      auto path = dir.write("bad.txt", text);
      for (uint64_t part : kPartSizes) {
        SCOPED_TRACE(::testing::Message() << "at " << at << ", part " << part);
        auto rope = read_rope(path, part);
        ASSERT_FALSE(rope.has_value());
        EXPECT_EQ(rope.error(), "stream did not contain valid UTF-8");
      }
    }
  }
}

TEST(ReadRope, EmptyAndMissingFiles) {
  testing::TempDir dir;
  auto empty = read_rope(dir.write("empty.txt", ""), 1);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->len_chars(), 0u);
  auto missing = read_rope(dir.path() / "missing.txt", 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vyr
