/*
 * Checks how command lines become either launch options or an early exit carrying a status and
 * text for the two output streams. A small helper puts the program name in front of each argument
 * list and hands it to the real parser. Line numbers are also tested directly, since their text
 * rules are stricter than a plain integer conversion. Nothing here starts the editor or prints;
 * results are compared as returned values.
 */
#include "main/cli.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vyr {
namespace {

std::expected<LaunchOptions, CommandLineExit> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "vyr");
  return parse_command_line(args);
}

TEST(LineNumber, AcceptsOptionalPlusAndDigitsOnly) {
  struct Case {
    const char* text;
    std::optional<uint64_t> value;
  };
  // The limit is 2^64 - 1: 18446744073709551615 parses, while one more must give nothing instead
  // of wrapping to 0. Leading zeros stay decimal, so "007" is 7.
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"007", 7},
      {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"abc", std::nullopt},
      {"7x", std::nullopt},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"0x10", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_line_number(c.text), c.value) << '"' << c.text << '"';
}

TEST(CommandLine, RejectedLinesExitTwoWithErrorAndUsageOnStandardError) {
  // Covers bad values in both the separate and `=` forms, a missing value, a second path and
  // unknown options.
  const std::vector<std::vector<std::string>> cases = {
      {"--line", "-1"}, {"--line", "abc"}, {"--line", "18446744073709551616"},
      {"--line", "+"},  {"--line=-3"},     {"--line", ""},
      {"--line"},       {"a", "b"},        {"--bogus"},
      {"-x"},           {"--version"},
  };
  for (const auto& args : cases) {
    auto result = parse(args);
    // Must stop the test on failure, because reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(result.has_value()) << ::testing::PrintToString(args);
    EXPECT_EQ(result.error().status, 2) << ::testing::PrintToString(args);
    EXPECT_TRUE(result.error().out.empty());
    EXPECT_NE(result.error().err.find("Usage: vyr [OPTIONS] [PATH]"), std::string::npos)
        << result.error().err;
  }
  EXPECT_NE(parse({"--line", "7x"}).error().err.find("7x"), std::string::npos);
  EXPECT_NE(parse({"a", "b"}).error().err.find("b"), std::string::npos);
}

TEST(CommandLine, HelpGoesToStandardOutputWithStatusZero) {
  // Help also comes back through the error side, so a missing value means "exit now", and status 0
  // separates it from a rejected line.
  for (const char* flag : {"--help", "-h"}) {
    auto result = parse({flag});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().status, 0);
    EXPECT_TRUE(result.error().err.empty());
    const auto& help = result.error().out;
    for (const char* text : {"Open the vyr editor", "Usage: vyr [OPTIONS] [PATH]",
                             "Workspace directory or file to open", "--line LINE",
                             "Initial 1-based line number for the opened file", "--diff DIFF",
                             "Open the Git diff screen against the given base ref"}) {
      EXPECT_NE(help.find(text), std::string::npos) << text << " in\n" << help;
    }
  }
}

TEST(CommandLine, AcceptedLinesFillLaunchOptions) {
  auto none = parse({});
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->path || none->line || none->diff);

  auto full = parse({"--line", "+5", "src/main.rs", "--diff", "origin/main"});
  ASSERT_TRUE(full.has_value()) << full.error().err;
  EXPECT_EQ(full->path, std::filesystem::path("src/main.rs"));
  EXPECT_EQ(full->line, 5u);
  EXPECT_EQ(full->diff, "origin/main");

  // Zero is kept as a present value, distinct from no line given.
  auto zero = parse({"--line=0"});
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->line, 0u);
  EXPECT_FALSE(zero->path);

  // Paths are raw bytes; "--" lets one start with a dash.
  auto raw = parse({"--", "-dir\xff"});
  ASSERT_TRUE(raw.has_value()) << raw.error().err;
  // The byte 0xff never occurs in valid UTF-8, so this fails if the path is decoded or replaced
  // along the way.
  EXPECT_EQ(raw->path->native(), "-dir\xff");
}

}  // namespace
}  // namespace vyr
