/*
 * Checks the functions that turn git's text output into values, giving each a literal string, so
 * no repository or git process is needed. Four of the tests are tables of input and expected value
 * that print the failing input. The unified diff test instead makes two calls that share one set
 * of counters, so their order matters. Inputs holding NUL bytes carry the `s` suffix, because a
 * plain literal converted to a string would end at its first NUL.
 */
#include "git/readers.hpp"

#include <gtest/gtest.h>

#include "git/revisions.hpp"

namespace vyr {
namespace {

using std::string_literals::operator""s;

TEST(SplitNulOutput, YieldsEveryFieldAndTheRestAfterTheLastNul) {
  struct Case {
    std::string output;
    std::vector<std::string> fields;
  };
  // NUL separates fields rather than ending them, so output that ends in NUL gives one more, empty
  // field. The byte ff is not valid UTF-8 and comes back as the replacement character.
  const std::vector<Case> cases = {
      {"", {""}},
      {"a\0b\0"s, {"a", "b", ""}},
      {"a\0\0b"s, {"a", "", "b"}},
      {"\xff\0"s, {"\xef\xbf\xbd", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_nul_output(c.output), c.fields) << c.output;
}

TEST(CountFields, SkipsTokensThatAreNotCountsAndGivesZeroForMissingOnes) {
  struct Case {
    std::string text;
    std::pair<uint64_t, uint64_t> counts;
  };
  // A skipped token does not hold its place: in the last case 2^64 is dropped and 9 becomes the
  // first count.
  const std::vector<Case> cases = {
      {"3\t5\n", {3, 5}},
      {"x +2 -1 y 7", {2, 7}},
      {"4", {4, 0}},
      {"", {0, 0}},
      {"18446744073709551616 9", {9, 0}},  // past 64 bits is not a count
  };
  for (const Case& c : cases) EXPECT_EQ(read_left_right_counts(c.text), c.counts) << c.text;
}

TEST(ParseBranchRefs, KeepsLocalAndRemoteBranchesOnly) {
  // An octal escape takes at most three digits, so `\0002` is a NUL followed by the character 2.
  const std::string output =
      "refs/heads/main\0*\0Fix the parser\0002 hours ago\n"s
      "refs/remotes/origin/HEAD\0 \0Fix\0002 hours ago\n"s
      "refs/remotes/origin/feature/x\0 \0Add x\0003 days ago\r\n"s
      "refs/tags/v1\0 \0Tag\0001 year ago\n"s
      "refs/heads/short\0 \0subject only\n"s
      "\n"s;
  std::vector<Branch> branches = parse_branch_refs(output);
  // Stops the test on a wrong count, since the checks below index into the result.
  ASSERT_EQ(branches.size(), 2u);
  EXPECT_EQ(branches[0].name, "main");
  EXPECT_TRUE(branches[0].current);
  EXPECT_FALSE(branches[0].remote);
  EXPECT_EQ(branches[0].subject, "Fix the parser");
  EXPECT_EQ(branches[0].date, "2 hours ago");
  EXPECT_EQ(branches[1].name, "origin/feature/x");
  EXPECT_TRUE(branches[1].remote);
  EXPECT_FALSE(branches[1].current);
  EXPECT_EQ(branches[1].date, "3 days ago");
}

TEST(ParseSignedCount, ReadsUnsigned32BitCountsAndGivesZeroForAnythingElse) {
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"12", 12}, {"+7", 7}, {"-", 0}, {"", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"1a", 0}, {"++1", 0}};
  for (const auto& [field, count] : cases) EXPECT_EQ(parse_signed_count(field), count) << field;
}

TEST(ParseUnifiedDiffLines, NumbersRowsFromHunkHeadersAndCarriesCountersOver) {
  const std::string text =
      "diff --git a/f.rs b/f.rs\n"
      "--- a/f.rs\n"
      "+++ b/f.rs\n"
      "@@ -10,7 +10,8 @@ fn parse(input: &str) -> Result<Tree, Error> {\n"
      " context\n"
      "---removed dashes\n"
      "+++added pluses\n"
      "\n"
      "\\ No newline at end of file\n";
  DiffLineCounters counters;
  std::vector<DiffRow> rows = parse_unified_diff_lines(text, counters);
  // Both sides start at 10. The removed row uses up old 11 and the added row new 11, so the empty
  // line is context at 12 on both. The no-newline marker gives no row.
  const std::vector<DiffRow> expected = {
      {DiffRowKind::Hunk, std::nullopt, std::nullopt,
       "@@ -10,7 +10,8 @@ fn parse(input: &str) -> Result<Tree, Error> {"},
      {DiffRowKind::Context, 10, 10, "context"},
      {DiffRowKind::Removed, 11, std::nullopt, "--removed dashes"},
      {DiffRowKind::Added, std::nullopt, 11, "++added pluses"},
      {DiffRowKind::Context, 12, 12, ""},
  };
  EXPECT_EQ(rows, expected);
  // The next text goes on inside the hunk: "+++ " is an added line there.
  rows = parse_unified_diff_lines("+++ more\n@@ -x +1 @@\n same\n", counters);
  // Both counters stood at 13; this row advances only the new side.
  EXPECT_EQ(rows[0], (DiffRow{DiffRowKind::Added, std::nullopt, 13, "++ more"}));
  EXPECT_EQ(rows[2], (DiffRow{DiffRowKind::Context, 13, 14, "same"}));  // an unreadable header leaves them
}

TEST(DiffBody, KeepsHunksOrTheBinaryAndModeLines) {
  // Hunks keep their final newline, while binary and mode lines come back without one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@@ -1 +1 @@\n-a\n+b\n", "@@ -1 +1 @@\n-a\n+b\n"},
      {"diff --git a/x b/x\nindex 1..2\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n", "@@ -1 +1 @@\n-a\n"},
      {"diff --git a/x b/x\nindex 1..2\nBinary files a/x and b/x differ\n", "Binary files a/x and b/x differ"},
      {"diff --git a/x b/x\nold mode 100644\nnew mode 100755\n", "old mode 100644\nnew mode 100755"},
      {"diff --git a/x b/x\nsimilarity index 100%\n", ""},
  };
  for (const auto& [text, body] : cases) EXPECT_EQ(diff_body(text), body) << text;
}

}  // namespace
}  // namespace vyr
