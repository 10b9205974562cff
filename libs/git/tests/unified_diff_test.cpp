/*
 * Table-driven tests that pin the exact text and counts of a line diff, then feed such text to
 * line_marks_from_diff and compare the marks it yields. The mark cases build their diffs with
 * context 0, so they rest on the numbering of empty sides that the first table fixes. The last
 * test hands the mark reader text written by hand instead.
 */
#include "git/unified_diff.hpp"

#include <gtest/gtest.h>

#include "git/line_marks.hpp"

namespace vyr {
namespace {

using std::string_literals::operator""s;

// The table's cases share the path "f", so each one spells out only its hunks and this prefix is
// put in front of them.
constexpr const char* kHeader = "diff --git a/f b/f\n--- a/f\n+++ b/f\n";

TEST(UnifiedDiff, WritesHunksWithTheirRangesAndCounts) {
  struct Case {
    std::string old_text;
    std::string new_text;
    uint32_t context;
    std::string hunks;
    uint32_t added;
    uint32_t removed;
  };
  const std::vector<Case> cases = {
      {"a\nb\nc\n", "a\nB\nc\n", 3, "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n", 1, 1},
      {"a\nb\nc\n", "a\nb\nc\nd\n", 0, "@@ -4,0 +4,1 @@\n+d\n", 1, 0},  // the start of an empty side
      {"a\nb\nc\n", "a\n", 0, "@@ -2,2 +2,0 @@\n-b\n-c\n", 0, 2},       // is the line the change sits at
      {"a\nb\n", "", 0, "@@ -1,2 +1,0 @@\n-a\n-b\n", 0, 2},
      {"", "x\n", 3, "@@ -1,0 +1,1 @@\n+x\n", 1, 0},
      {"1\n2\n3\n4\n5\n6\n7\n8\n", "1\nX\n3\n4\n5\n6\nY\n8\n", 2,
       "@@ -1,8 +1,8 @@\n 1\n-2\n+X\n 3\n 4\n 5\n 6\n-7\n+Y\n 8\n", 2,
       2},  // four unchanged lines between two changes: one hunk at context 2
      {"1\n2\n3\n4\n5\n6\n7\n8\n", "1\nX\n3\n4\n5\n6\nY\n8\n", 1,
       "@@ -1,3 +1,3 @@\n 1\n-2\n+X\n 3\n@@ -6,3 +6,3 @@\n 6\n-7\n+Y\n 8\n", 2, 2},
      {"a\nb", "a\nc", 0, "@@ -2,1 +2,1 @@\n-b\n+c\n", 1, 1},  // a last line without a break still ends in one
  };
  for (const Case& c : cases) {
    UnifiedDiff diff = unified_diff_with_context("f", c.old_text, c.new_text, c.context);
    EXPECT_EQ(diff.text, kHeader + c.hunks) << c.old_text << " -> " << c.new_text;
    EXPECT_EQ(diff.added, c.added);
    EXPECT_EQ(diff.removed, c.removed);
    EXPECT_FALSE(diff.binary);
  }
}

TEST(UnifiedDiff, ATextWithANulByteIsBinary) {
  // The s suffix keeps the literal's full length; read as a plain C string it would stop at the
  // NUL byte and the new text would be just "a".
  UnifiedDiff diff = unified_diff("img.png", "a\n", "a\0b\n"s);
  EXPECT_EQ(diff.text, "diff --git a/img.png b/img.png\nBinary files differ\n");
  EXPECT_TRUE(diff.binary);
  EXPECT_EQ(diff.added, 0u);
  EXPECT_EQ(diff.removed, 0u);
}

TEST(LineMarks, MarkAddedModifiedAndDeletedLinesOfTheNewText) {
  using enum LineMark;
  struct Case {
    std::string name;
    std::string old_text;
    std::string new_text;
    LineMarks marks;
  };
  const std::vector<Case> cases = {
      {"added in the middle", "a\nb\n", "a\nx\ny\nb\n", {{2, Added}, {3, Added}}},
      {"modified", "a\nb\nc\n", "a\nB\nc\n", {{2, Modified}}},
      {"two lines become one", "a\nb\nc\nd\n", "a\nX\nd\n", {{2, Modified}}},
      {"one line becomes two", "a\nb\nc\n", "a\nX\nY\nc\n", {{2, Modified}, {3, Added}}},
      {"deleted in the middle", "a\nb\nc\n", "a\nc\n", {{2, Deleted}}},
      {"last three deleted", "1\n2\n3\n4\n5\n", "1\n2\n", {{3, Deleted}}},
      {"everything deleted", "1\n2\n", "", {{1, Deleted}}},
      {"new file", "", "a\nb\n", {{1, Added}, {2, Added}}},
      {"appended at the end", "a\n", "a\nb\n", {{2, Added}}},
      {"dashes and pluses in the text", "a\n-- x\nb\n", "a\n++ y\nb\n", {{2, Modified}}},
      {"removed dashes only", "a\n--x\nb\n", "a\nb\n", {{2, Deleted}}},
  };
  for (const Case& c : cases) {
    // With context 0 a hunk starts at its change: dropping "b" from a, b, c gives "@@ -2,1 +2,0
    // @@", and its new start 2 is the line marked.
    UnifiedDiff diff = unified_diff_with_context("f", c.old_text, c.new_text, 0);
    EXPECT_EQ(line_marks_from_diff(diff.text), c.marks) << c.name << "\n" << diff.text;
  }
}

TEST(LineMarks, LinesOutsideAHunkAndUnreadableHeadersMarkNothing) {
  EXPECT_TRUE(line_marks_from_diff("+++ b/f\n+stray\n@@ -1 +x @@\n+ignored\n").empty());
  EXPECT_EQ(line_marks_from_diff("@@ -3,0 +0,0 @@\n-gone\n"), (LineMarks{{1, LineMark::Deleted}}));
}

}  // namespace
}  // namespace vyr
