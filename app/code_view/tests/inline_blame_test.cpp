// The inline blame after a code row's text: which of its four forms fits the room the row
// leaves, its colours, its place on the row's last visual line and its tooltip. The rules are
// checked with a fixed-width measure; the rows of the real app are drawn headless with blame
// entries put into the window's state, as the git job would.

#include "editor_row/inline_blame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <variant>

#include "app_root/app_root.hpp"
#include "app_root/tests/app_fixture.hpp"
#include "base/testing/temp_dir.hpp"
#include "editor_row/row_text.hpp"
#include "main/bundled_fonts.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

const RowBlame kBlame{"details", "abc1234", "Ann", "2 days ago", "Fix the parser"};
// One unit per char: the full text is 45 wide, the cut text 32 + the summary chars it keeps,
// the medium text 26 and the short one 13.
float char_width(std::string_view text) { return static_cast<float>(char_count(text)); }

TEST(InlineBlameText, TakesTheFirstFormThatFits) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float available;
    const char* shown;  // "" for nothing
  } cases[] = {
      {100, "abc1234 · Ann · 2 days ago  —  Fix the parser"},
      {45, "abc1234 · Ann · 2 days ago  —  Fix the parser"},
      {44.5f, "abc1234 · Ann · 2 days ago  —  Fix the pars…"},
      {33, "abc1234 · Ann · 2 days ago  —  F…"},
      {32, "abc1234 · Ann · 2 days ago  —  …"},
      {31.9f, "abc1234 · Ann · 2 days ago"},
      {26, "abc1234 · Ann · 2 days ago"},
      {25.9f, "abc1234 · Ann"},
      {13, "abc1234 · Ann"},
      {12.9f, ""},
      {0, ""},
      {-5, ""},
      {inf, ""},
      {std::nanf(""), ""},
  };
  for (const auto& c : cases) {
    std::optional<std::string> shown = inline_blame_text(kBlame, c.available, char_width);
    EXPECT_EQ(shown.value_or(""), c.shown) << c.available;
  }
}

TEST(InlineBlameText, CutsTheSummaryByCharsNotBytes) {
  RowBlame blame = kBlame;
  blame.summary = "Größe ändern";
  // 31 chars before the summary and the "…": room for 4 of its chars.
  EXPECT_EQ(inline_blame_text(blame, 36, char_width).value_or(""), "abc1234 · Ann · 2 days ago  —  Größ…");
}

TEST(InlineBlameText, RunsColourEachFieldAndEndWithTheText) {
  const ui::Hsla accent = theme::color_accent(), muted = theme::color_muted(), age = theme::color_text_secondary();
  const struct {
    std::string text;
    std::vector<std::pair<size_t, ui::Hsla>> runs;  // byte length, colour
  } cases[] = {
      {"abc1234 · Ann · 2 days ago  —  Fix the parser",
       {{7, accent}, {4, muted}, {3, muted}, {4, muted}, {10, age}, {7, muted}, {14, muted}}},
      {"abc1234 · Ann · 2 days ago  —  Fix…",
       {{7, accent}, {4, muted}, {3, muted}, {4, muted}, {10, age}, {7, muted}, {6, muted}}},
      {"abc1234 · Ann · 2 days ago", {{7, accent}, {4, muted}, {3, muted}, {4, muted}, {10, age}}},
      {"abc1234 · Ann", {{7, accent}, {4, muted}, {3, muted}}},
  };
  for (const auto& c : cases) {
    std::vector<ui::StyledRun> runs = row_text_runs(kBlame, c.text);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].len, c.runs[i].first) << c.text << " run " << i;
      EXPECT_EQ(runs[i].color, c.runs[i].second) << c.text << " run " << i;
    }
  }
}

// ---------------------------------------------------------------- drawn by the real app

BlameLine blame_line(uint64_t line, const std::string& author, const std::string& summary) {
  std::string id = std::to_string(line);
  id.insert(0, 7 - id.size(), 'c');  // a distinct short id per line: "cccccc3"
  return {id + "0123456789abcdef0123456789abcdef0", {id, summary, author, "2024-05-01", "3 days ago"}, line};
}

class InlineBlame : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    theme::set_theme_mode(theme::ThemeMode::Light);
    ASSERT_TRUE(register_bundled_fonts(app.text_system()).has_value());
    temp.write("proj/first.txt", "x\n");
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = fs::path("first.txt"), .line = {}, .diff = {}}, temp / "proj");
    root = open_workspace_window(app, std::make_shared<Settings>(settings), request);
    root->view_mode = ViewMode::Full;
    draw();
    // These tests draw made-up blame: no rescan (of the files they write) may start the real job.
    root->watcher.reset();
  }
  void draw() {
    root->redraw();
    platform.run_until_idle(app);
  }
  ui::Window& window() { return *root->window(); }
  ui::Bounds row_bounds(uint64_t line) {
    auto b = window().bounds_of(ui::ElementId("coderow", line));
    EXPECT_TRUE(b.has_value()) << line;
    return b.value_or(ui::Bounds{});
  }
  // Room the row's text area leaves: from the text origin (57 px in) to 18 px before its end.
  float text_area(uint64_t line) { return row_bounds(line).size.width - 57 - 18; }
  float width(std::string_view text, float size) {
    ui::FontDesc font{theme::kUiFontFamily, ui::FontWeight::Normal, false, *theme::ui_font_fallbacks()};
    std::vector<ui::TextRun> runs{{text.size(), font, {}, {}}};
    return app.text_system().shape_line(text, size, runs)->width;
  }
  // The drawn inline blame of a line: the drawn text that starts with its short id.
  std::optional<ui::DrawnText> drawn_blame(const BlameLine& b) {
    for (const ui::DrawnText& t : window().drawn_texts()) {
      if (t.text.starts_with(b.commit.short_id)) return t;
    }
    return std::nullopt;
  }
  void open_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    temp.write("proj/blamed.txt", text);
    root->open_path("blamed.txt");
    draw();
  }

  testing::TempDir temp;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  std::shared_ptr<AppRoot> root;
};

TEST_F(InlineBlame, EachRowShowsTheFormItsRoomAllows) {
  const std::string summary = "Teach the parser about nested generics and trailing commas";
  const float cell = width("x", 12);
  const float room = text_area(1);
  ASSERT_GT(room, 400);
  BlameLine sample = blame_line(1, "Ann Lee", summary);
  std::string medium = sample.commit.short_id + " · Ann Lee · 3 days ago";
  float full_w = width(medium + "  —  " + summary, 11), cut_w = width(medium + "  —  Teach the …", 11),
        medium_w = width(medium, 11), short_w = width(sample.commit.short_id + " · Ann Lee", 11);
  // Line lengths in cells that leave a room just above each form's width.
  auto cells_leaving = [&](float w) { return static_cast<size_t>(std::floor((room - 24 - w) / cell)); };
  const size_t lengths[] = {
      1,                                 // full
      cells_leaving(cut_w),              // cut after "Teach the " or one char later
      cells_leaving(medium_w),           // medium
      cells_leaving(short_w),            // short
      cells_leaving(short_w) + 1,        // room left, but less than the short form
      static_cast<size_t>(room / cell),  // the line ends within a cell of the edge: no room
  };
  std::vector<std::string> lines;
  for (size_t n : lengths) lines.emplace_back(n, 'x');
  open_lines(lines);
  for (uint64_t line = 1; line <= 6; ++line) root->blame_lines.push_back(blame_line(line, "Ann Lee", summary));
  testing::keep_file_git_info(*root);
  draw();

  EXPECT_TRUE(ui::write_png(fs::current_path() / "inline_blame_forms.png", *ui::screenshot(app, window())));
  std::vector<std::optional<ui::DrawnText>> shown;
  for (const BlameLine& b : root->blame_lines) shown.push_back(drawn_blame(b));
  ASSERT_TRUE(shown[0] && shown[1] && shown[2] && shown[3]);
  auto head = [&](uint64_t line) { return blame_line(line, "", "").commit.short_id + " · Ann Lee · 3 days ago"; };
  EXPECT_EQ(shown[0]->text, head(1) + "  —  " + summary);
  EXPECT_TRUE(shown[1]->text == head(2) + "  —  Teach the …" || shown[1]->text == head(2) + "  —  Teach the p…")
      << shown[1]->text;
  EXPECT_EQ(shown[2]->text, head(3));
  EXPECT_EQ(shown[3]->text, blame_line(4, "", "").commit.short_id + " · Ann Lee");
  EXPECT_FALSE(shown[4]) << shown[4]->text;
  EXPECT_FALSE(shown[5]) << shown[5]->text;
  EXPECT_LT(full_w, room) << "the full form fits a short line";

  // The cut keeps the longest summary prefix that fits: one char more would not.
  float cut_room = room - static_cast<float>(lengths[1]) * cell - 24;
  size_t kept = char_count(shown[1]->text) - char_count(head(2) + "  —  …");
  ASSERT_LT(kept, summary.size());
  std::string longer = head(2) + "  —  " + summary.substr(0, kept + 1) + "…";
  EXPECT_LE(width(shown[1]->text, 11), cut_room);
  EXPECT_GT(width(longer, 11), cut_room) << longer;

  // Each sits 24 px after its line's text, on the row.
  for (uint64_t line = 1; line <= 4; ++line) {
    ui::Bounds row = row_bounds(line);
    const ui::Bounds& b = shown[line - 1]->bounds;
    EXPECT_NEAR(b.left(), row.left() + 57 + static_cast<float>(lengths[line - 1]) * cell + 24, 0.01f) << line;
    EXPECT_EQ(b.top(), row.top()) << line;
    EXPECT_LE(b.right(), row.right() - 18 + 0.01f) << line;
  }
  ASSERT_TRUE(window().bounds_of("inline-blame-details").has_value());
  EXPECT_EQ(window().bounds_of("inline-blame-details")->top(), row_bounds(4).top()) << "the last row drawn with it";
}

TEST_F(InlineBlame, WithoutBlameEntriesNothingIsDrawn) {
  open_lines({"fn main() {}", "}"});
  EXPECT_FALSE(window().bounds_of("inline-blame-details").has_value());
  root->blame_lines = {blame_line(2, "Bo", "Close the block")};
  testing::keep_file_git_info(*root);
  draw();
  ASSERT_TRUE(drawn_blame(root->blame_lines[0]));
  EXPECT_EQ(window().bounds_of("inline-blame-details")->top(), row_bounds(2).top());
  EXPECT_FALSE(drawn_blame(blame_line(1, "", ""))) << "line 1 has no entry";
}

TEST_F(InlineBlame, LongLineWithoutSoftWrapLeavesNoRoom) {
  root->settings->editor.soft_wrap = false;
  open_lines({std::string(300, 'y')});
  root->blame_lines = {blame_line(1, "Cy", "Widen")};
  testing::keep_file_git_info(*root);
  draw();
  EXPECT_FALSE(window().bounds_of("inline-blame-details").has_value());
}

TEST_F(InlineBlame, WrappedRowCarriesItOnItsLastVisualLine) {
  ASSERT_TRUE(root->settings->editor.soft_wrap);
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  words += "end";
  open_lines({words});
  root->blame_lines = {blame_line(1, "Di", "Wrap")};
  testing::keep_file_git_info(*root);
  draw();
  ui::Bounds row = row_bounds(1);
  ASSERT_EQ(row.size.height, 36) << "two visual lines";
  auto shown = drawn_blame(root->blame_lines[0]);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->bounds.top(), row.top() + 18);
  // The second visual line starts at "word…" after the last space that fit; the blame follows its end.
  auto second = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
    return t.text.ends_with("end") && t.bounds.top() == row.top() + 18;
  });
  ASSERT_NE(second, window().drawn_texts().end());
  EXPECT_NEAR(shown->bounds.left(), second->bounds.right() + 24, 0.01f);
}

TEST_F(InlineBlame, ColoursAndTooltipOfTheHoveredRow) {
  open_lines({"let a = 1;", "let b = 2;", "let c = 3;"});
  root->cursor_line = 3;
  root->blame_lines = {blame_line(1, "Eve", "First change"), blame_line(2, "Finn", "Second change")};
  testing::keep_file_git_info(*root);
  draw();
  auto first = drawn_blame(root->blame_lines[0]);
  auto second = drawn_blame(root->blame_lines[1]);
  ASSERT_TRUE(first && second);

  // Glyph runs inside the second row's blame, left to right: id, separators and author, age, summary.
  std::vector<ui::Hsla> colours;
  for (const ui::Primitive& p : window().scene().primitives) {
    const auto* run = std::get_if<ui::GlyphRun>(&p);
    if (!run || run->glyphs.empty() || !second->bounds.contains(run->glyphs.front().origin + ui::Point{0.5f, -2})) {
      continue;
    }
    colours.push_back(run->color);
  }
  const std::vector<ui::Hsla> expected{theme::color_accent(), theme::color_muted(), theme::color_text_secondary(),
                                       theme::color_muted()};
  EXPECT_EQ(colours, expected);

  ui::RgbaImage image = *ui::screenshot(app, window());
  EXPECT_TRUE(ui::write_png(fs::current_path() / "inline_blame.png", image));

  // Resting on a row's blame shows that row's details; moving to another row's blame switches them.
  auto hover = [&](ui::Point at) {
    ui::simulate_mouse_move(window(), at);
    platform.advance_clock(app, std::chrono::milliseconds(600));
    platform.run_until_idle(app);
  };
  // The details' lines are drawn as texts of their own, apart from the row's one-line form.
  auto shows = [&](const std::string& text) {
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  };
  EXPECT_EQ(window().bounds_of(ui::ElementId("inline-blame-details", 2))->top(), second->bounds.top());
  hover(ui::center_of(window(), ui::ElementId("inline-blame-details", 2)));
  const BlameLine& b = root->blame_lines[1];
  EXPECT_TRUE(shows("Finn"));
  EXPECT_TRUE(shows("3 days ago · 2024-05-01"));
  EXPECT_TRUE(shows(b.commit_id));
  EXPECT_TRUE(shows("Second change"));
  EXPECT_FALSE(shows("Eve"));
  EXPECT_TRUE(ui::write_png(fs::current_path() / "inline_blame_tooltip.png", *ui::screenshot(app, window())));

  hover(ui::center_of(window(), ui::ElementId("inline-blame-details", 1)));
  EXPECT_TRUE(shows("Eve"));
  EXPECT_TRUE(shows("First change"));
  EXPECT_FALSE(shows("Finn"));

  // Away from any blame text, the tooltip goes.
  hover({row_bounds(3).left() + 100, row_bounds(3).top() + 9});
  EXPECT_FALSE(shows("Eve"));
}

}  // namespace
}  // namespace vyr
