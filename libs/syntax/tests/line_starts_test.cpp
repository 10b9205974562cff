#include "syntax/line_starts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vyr {
namespace {

TEST(LineStarts, CountsOnlyLineFeeds) {
  EXPECT_EQ(line_starts(""), (std::vector<uint64_t>{0}));
  EXPECT_EQ(line_starts("a\nb\n"), (std::vector<uint64_t>{0, 2, 4}));
  EXPECT_EQ(line_starts("a\rb\r\nc"), (std::vector<uint64_t>{0, 5}));
}

TEST(LineByteRange, DropsTheBreakAndACarriageReturnBeforeIt) {
  const std::string_view text = "ab\r\ncd\n\nef\r";
  const auto starts = line_starts(text);
  struct Row {
    uint64_t index;
    std::optional<ByteRange> expected;
  };
  const Row rows[] = {
      {0, ByteRange{0, 2}},   // "\r\n" dropped
      {1, ByteRange{4, 6}},   // "\n" dropped
      {2, ByteRange{7, 7}},   // empty line
      {3, ByteRange{8, 10}},  // a carriage return ending the text is dropped too
      {4, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(line_byte_range(text, starts, row.index), row.expected);
  }
  EXPECT_EQ(line_byte_range("x\n", line_starts("x\n"), 1), (ByteRange{2, 2}));
}

TEST(LineByteRange, KeepsOtherBreakCharactersOfACallersLineRule) {
  // Starts after a lone CR and after U+2028, as a line rule with more breaks than "\n" gives.
  const std::string_view text = "a\rb\xE2\x80\xA8" "c\n";
  const std::vector<uint64_t> starts{0, 2, 6, 8};
  EXPECT_EQ(line_byte_range(text, starts, 0), (ByteRange{0, 2}));
  EXPECT_EQ(line_byte_range(text, starts, 1), (ByteRange{2, 6}));
  EXPECT_EQ(line_byte_range(text, starts, 2), (ByteRange{6, 7}));
  EXPECT_EQ(line_of_byte(starts, 0), 0u);
  EXPECT_EQ(line_of_byte(starts, 5), 1u);
  EXPECT_EQ(line_of_byte(starts, 6), 2u);
  EXPECT_EQ(line_of_byte(starts, 99), 3u);
}

}  // namespace
}  // namespace vyr
