#include "search/line_searcher.hpp"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.hpp"

namespace vyr::search {
namespace {

using Line = std::pair<std::uint64_t, std::string>;

std::vector<Line> search(const std::filesystem::path& file, std::string_view query, SearchOptions options = {}) {
  auto matcher = LineMatcher::build(query, options);
  EXPECT_TRUE(matcher.has_value());
  std::vector<Line> lines;
  std::string buffer;
  auto result = search_file(
      file, *matcher,
      [&](std::uint64_t n, std::string_view line) {
        lines.emplace_back(n, std::string(line));
        return true;
      },
      buffer);
  EXPECT_TRUE(result.has_value()) << result.error();
  return lines;
}

std::string filler_lines(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "filler line of text\n";
  return out;
}

TEST(SearchFile, LineNumbersAcrossBlocksAndLongLines) {
  vyr::testing::TempDir dir;
  // 5000 lines of 20 bytes span two 64 KiB blocks; a 100 KiB line must grow the buffer.
  const std::string long_line(100 * 1024, 'x');
  const auto file = dir.write("a.txt", "needle first\n" + filler_lines(5000) + "mid needle\n" + long_line +
                                           "needle\nlast needle");
  const auto lines = search(file, "needle");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (Line{1, "needle first\n"}));
  EXPECT_EQ(lines[1], (Line{5002, "mid needle\n"}));
  EXPECT_EQ(lines[2].first, 5003u);
  EXPECT_EQ(lines[2].second.size(), long_line.size() + 7);
  EXPECT_EQ(lines[3], (Line{5004, "last needle"}));
}

TEST(SearchFile, RegexModeSearchesEachLine) {
  vyr::testing::TempDir dir;
  const auto file = dir.write("a.txt", "ab\r\nb\nxb\n");
  const auto lines = search(file, "^b", {.regex = true});
  EXPECT_EQ(lines, (std::vector<Line>{{2, "b\n"}}));

  // Only lines holding a byte that every match needs ("&") reach the regex.
  const auto calls = dir.write("b.txt", "f(&a)\nno & here\ng (&b)\nh(&c) x(&d)\n");
  EXPECT_EQ(search(calls, "\\w+\\(&\\w+", {.regex = true}),
            (std::vector<Line>{{1, "f(&a)\n"}, {4, "h(&c) x(&d)\n"}}));
  // A needed letter is no such byte when case folds: "K" also stands for "k" and the Kelvin sign.
  const auto folded = dir.write("c.txt", "xk\nx\u212A\nXK\nx\n");
  EXPECT_EQ(search(folded, "(?i)xK", {.regex = true}),
            (std::vector<Line>{{1, "xk\n"}, {2, "x\u212A\n"}, {3, "XK\n"}}));
}

TEST(SearchFile, NulByteEndsTheFile) {
  vyr::testing::TempDir dir;
  const auto binary = dir.write("bin", std::string("needle\0needle\n", 14) + "needle\n");
  EXPECT_TRUE(search(binary, "needle").empty());

  // Hits from blocks before the one holding the NUL stay; that block, even before the NUL, and
  // later ones are not searched. The NUL lies near 240 KiB, in the fourth 64 KiB block.
  const std::string text = "needle one\n" + filler_lines(4000) + "needle two\n" + filler_lines(8000);
  const auto late = dir.write("late", text + "needle three\n" + std::string(1, '\0') + "needle four\n");
  const auto lines = search(late, "needle");
  EXPECT_EQ(lines, (std::vector<Line>{{1, "needle one\n"}, {4002, "needle two\n"}}));
}

std::string utf16(std::u16string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8);
    const char lo = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(SearchFile, Utf16FilesAreTranscoded) {
  vyr::testing::TempDir dir;
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "BE" : "LE");
    const auto file = dir.write("u16", utf16(u"first\nnaïve 😀 needle\r\n\xD800x needle\n", big_endian));
    const auto lines = search(file, "needle");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Line{2, "naïve 😀 needle\r\n"}));
    EXPECT_EQ(lines[1], (Line{3, "\uFFFDx needle\n"}));
  }
  // Without a byte-order mark the bytes are taken as they are.
  const auto plain = dir.write("plain", "\xFF" "needle\n");
  EXPECT_EQ(search(plain, "needle"), (std::vector<Line>{{1, "\xFF" "needle\n"}}));
}

TEST(SearchFile, SinkCanEndTheFileAndOpenErrorsAreReported) {
  vyr::testing::TempDir dir;
  const auto file = dir.write("a", "x\nx\nx\n");
  auto matcher = LineMatcher::build("x", {});
  std::string buffer;
  int calls = 0;
  ASSERT_TRUE(search_file(file, *matcher, [&](std::uint64_t, std::string_view) { return ++calls < 2; }, buffer));
  EXPECT_EQ(calls, 2);
  // The buffer still holds the rest of "a"; the next file must not see it.
  std::vector<Line> lines;
  const auto next = dir.write("b", "y\nx2");
  ASSERT_TRUE(search_file(
      next, *matcher,
      [&](std::uint64_t n, std::string_view line) {
        lines.emplace_back(n, std::string(line));
        return true;
      },
      buffer));
  EXPECT_EQ(lines, (std::vector<Line>{{2, "x2"}}));
  auto missing =
      search_file(dir / "missing", *matcher, [](std::uint64_t, std::string_view) { return true; }, buffer);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace vyr::search
