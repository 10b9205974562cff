/*
 * Checks the layout of the welcome page: the banner, the sections with their shortcut rows, and
 * the closing terminal examples. The page is one string, which the tests search for whole passages
 * or split with `lines_of` to look at single lines. Columns are counted in characters through
 * `char_at`, since the page mixes ASCII with multi-byte characters. `rule` builds the underline
 * expected below each section title.
 */
#include "app_root/welcome_text.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "version.hpp"

namespace vyr {
namespace {

// Blank lines are kept as empty strings, so an index is a line's place on the page.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The character (not byte) at `index`, as its UTF-8 bytes.
std::string_view char_at(std::string_view line, size_t index) {
  size_t start = 0;
  for (size_t chars = 0; start < line.size(); ++start) {
    // UTF-8 continuation bytes have the form 10xxxxxx and don't count. In "─x" the first character
    // takes bytes 0 to 2, so index 1 stops at byte 3.
    if ((static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) continue;
    if (chars++ == index) break;
  }
  // Past the end `start` equals the line's size, and `substr` then gives an empty view.
  size_t end = start + 1;
  while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
  return line.substr(start, end - start);
}

std::string rule() {
  std::string line = "    ";
  for (int i = 0; i < 39; ++i) line += "─";
  return line;
}

TEST(WelcomeText, OpensWithBannerTaglineAndVersion) {
  auto lines = lines_of(welcome_text());
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "");
  for (size_t i = 1; i <= 6; ++i) {
    EXPECT_TRUE(lines[i].starts_with("    ") && lines[i].size() > 4) << lines[i];
    // Box-drawing characters such as U+2500 begin with the byte E2 in UTF-8.
    EXPECT_NE(lines[i].find_first_of("\xe2"), std::string::npos) << "box drawing in " << lines[i];
  }
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "    vyr — a fast native code editor");
  EXPECT_EQ(lines[9], "    version " + std::string(kVersion));
}

TEST(WelcomeText, SectionsHaveTitleRuleAndAlignedRows) {
  const std::string& text = welcome_text();
  for (const char* title : {"Get Started", "Editing", "Navigation", "LSP", "Terminal"}) {
    std::string head = "\n\n\n    " + std::string(title) + "\n" + rule() + "\n\n    ";
    EXPECT_NE(text.find(head), std::string::npos) << title;
  }
  // Keys, as every hint writes them, pad to 14 characters and names to 20.
  for (const char* row : {"    Ctrl+Shift+N  Open folder         open a project workspace",
                          "    Ctrl+,        Settings            configure editor preferences",
                          "    Ctrl+Shift+Z  Redo                redo last edit",
                          "    F2            Rename              rename symbol across files"}) {
    EXPECT_NE(text.find(std::string("\n") + row + "\n"), std::string::npos) << row;
  }
  size_t rows = 0;
  for (const auto& line : lines_of(text)) {
    // An indent of 4 and a key of 14 put the name at 18; a name of 20 more puts the description at
    // 38.
    if (!line.starts_with("    Ctrl+") && !line.starts_with("    F2")) continue;
    ++rows;
    // Name at column 18, description at column 38, each after a blank.
    EXPECT_EQ(char_at(line, 17), " ") << line;
    EXPECT_NE(char_at(line, 18), " ") << line;
    EXPECT_EQ(char_at(line, 37), " ") << line;
    EXPECT_NE(char_at(line, 38), " ") << line;
  }
  // Without this count the loop would also pass if no row matched.
  EXPECT_EQ(rows, 18u);
}

TEST(WelcomeText, EndsWithTheTerminalRowsAndThreeLineBreaks) {
  EXPECT_TRUE(
      welcome_text().ends_with("\n    $ vyr .                    open current directory"
                               "\n    $ vyr path/to/file.rs     open a specific file"
                               "\n    $ vyr ~/projects/app      open a project folder\n\n\n"));
  // A fourth line break would still satisfy the check above.
  EXPECT_FALSE(welcome_text().ends_with("\n\n\n\n"));
}

}  // namespace
}  // namespace vyr
