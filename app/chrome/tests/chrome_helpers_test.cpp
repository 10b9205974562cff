// The small functions the chrome, the minimal layout and the overlays share.

#include <gtest/gtest.h>

#include "app_root/render_steps.hpp"
#include "chrome/blame_text.hpp"
#include "chrome/explorer_filter.hpp"
#include "chrome/file_badge.hpp"
#include "chrome/panel_widths.hpp"
#include "chrome/path_text.hpp"
#include "minimal_layout/breadcrumb.hpp"
#include "minimal_layout/minimal_layout.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

TEST(PanelWidths, FollowTheWindowWidth) {
  struct Case {
    float w;
    PanelWidths expected;
  };
  // The reserve jumps from 480 to 850 at 1000 px, so 999 gives the tree 519 × 0.6 = 311.4 and 1000
  // only 150 × 0.6 = 90. At 400 nothing is left, and a tab is 0.28 × 400 = 112; at 300 that would
  // be 84 and is raised to 100.
  const Case cases[] = {
      {1000, {90, 60, 220, true}}, {999, {311.4f, 180, 220, false}}, {400, {0, 0, 112, false}},
      {300, {0, 0, 100, false}},   {1200, {210, 140, 220, true}},    {2000, {320, 180, 220, true}},
  };
  for (const auto& c : cases) {
    PanelWidths got = panel_widths(c.w);
    // The shares are products of floats, so they are compared with a small tolerance; the width
    // after each check names the row that failed.
    EXPECT_FLOAT_EQ(got.tree, c.expected.tree) << c.w;
    EXPECT_FLOAT_EQ(got.right, c.expected.right) << c.w;
    EXPECT_FLOAT_EQ(got.third, c.expected.third) << c.w;
    EXPECT_EQ(got.wide, c.expected.wide) << c.w;
  }
}

TEST(DisplayPath, AbbreviatesHomeAndKeepsTheLast36Chars) {
  using P = std::optional<std::filesystem::path>;
  // 39 characters, so the first long folder has 41 with its two slashes and keeps 34 of them and
  // the last "/" behind "…". With "ü" added 33 are kept, since its two bytes count as one
  // character.
  std::string forty(39, 'x');
  struct Case {
    std::filesystem::path path;
    P home;
    std::string expected;
  };
  // The rows also cover a parent that is the home folder itself, a home with a trailing "/", a
  // folder that merely starts with the same letters, and the root. A byte that is not valid UTF-8
  // comes out as U+FFFD.
  const Case cases[] = {
      {"/Users/ann/src/app", P("/Users/ann"), "~/src/"},
      {"/Users/ann/src/app", P("/Users/ann/src"), "~/"},
      {"/Users/ann/src/app", P("/Users/ann/"), "~/src/"},
      {"/Users/annie/app", P("/Users/ann"), "/Users/annie/"},
      {"/Users/ann/src/app", std::nullopt, "/Users/ann/src/"},
      {"/", P("/Users/ann"), "/"},
      {"/" + forty + "/app", std::nullopt, "…" + forty.substr(5) + "/"},
      {"/" + forty + "ü/app", std::nullopt, "…" + forty.substr(6) + "ü/"},
      {"/tmp/bad\xff/app", std::nullopt, "/tmp/bad\xef\xbf\xbd/"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_path(c.path, c.home), c.expected) << c.path;
}

TEST(TruncatePath, KeepsTheLastPartWhenTooWide) {
  struct Case {
    std::string_view text, separator;
    float width;
    std::string expected;
  };
  // "src/app/main.rs" has 15 characters and needs 15 × 7 = 105 px, so 104.9 already cuts it.
  // Negative and NaN widths cut as a width of zero does, and "README.md" stays whole at 14 px
  // because it has no separator. The last row needs 17 × 7 = 119 px.
  const Case cases[] = {
      {"src/app/main.rs", "/", 70, "…/main.rs"},
      {"src/app/main.rs", "/", 105, "src/app/main.rs"},
      {"src/app/main.rs", "/", 104.9f, "…/main.rs"},
      {"README.md", "/", 14, "README.md"},
      {"src/app/main.rs", "/", -5, "…/main.rs"},
      {"src/app/main.rs", "/", std::nanf(""), "…/main.rs"},
      {"mod › Class › run", " › ", 40, "… › run"},
      {"mod › Class › run", " › ", 119, "mod › Class › run"},  // 17 chars, not 21 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(truncate_path(c.text, c.separator, c.width), c.expected) << c.text << c.width;
}

TEST(FileBadge, ByTheTextAfterTheLastDotCaseSensitively) {
  using Badge = std::pair<std::string_view, std::string_view>;
  // A name without a dot counts as a whole, so "rs" gets the same badge as "lib.rs" while
  // "Makefile" gets the fallback. "archive.tar.gz" is judged by "gz" alone, and "App.TSX" misses
  // because case is not folded.
  const std::pair<std::string_view, Badge> cases[] = {
      {"lib.rs", {"rs", "accent"}},   {"a.ts", {"ts", "blue"}},          {"A.tsx", {"tx", "blue"}},
      {"x.py", {"py", "yellow"}},     {"Cargo.toml", {"tm", "muted"}},   {"deps.lock", {"lk", "muted"}},
      {"README.md", {"md", "green"}}, {"package.json", {"{}", "muted"}}, {"App.TSX", {".", "dim"}},
      {"rs", {"rs", "accent"}},       {"Makefile", {".", "dim"}},        {"archive.tar.gz", {".", "dim"}},
      {"trailing.", {".", "dim"}},
  };
  for (const auto& [name, badge] : cases) EXPECT_EQ(file_badge(name), badge) << name;
}

TEST(ThemeColorByName, MapsClassesToPaletteRoles) {
  // The mode is state outside the test, so it is set before any colour is read.
  theme::set_theme_mode(theme::ThemeMode::Light);
  // The roles are kept as functions and called in the loop, after the mode is set. "dim" shares
  // the muted colour, and "red" is not a known class, so it gets the fallback.
  const std::pair<std::string_view, Hsla (*)()> cases[] = {
      {"accent", theme::color_accent}, {"blue", theme::color_blue},          {"green", theme::color_green},
      {"yellow", theme::color_yellow}, {"purple", theme::color_purple},      {"muted", theme::color_muted},
      {"dim", theme::color_muted},     {"red", theme::color_text_secondary}, {"", theme::color_text_secondary},
  };
  for (const auto& [name, role] : cases) EXPECT_EQ(theme_color_by_name(name), role()) << name;
}

TEST(LanguageLabel, NamesEveryLanguage) {
  EXPECT_EQ(language_label(Language::Rust), "rust");
  EXPECT_EQ(language_label(Language::TypeScript), "typescript");
  EXPECT_EQ(language_label(Language::Markdown), "markdown");
  EXPECT_EQ(language_label(Language::Plain), "-");
}

TEST(BlameText, FiveLineDetailsAndOneLineSummary) {
  BlameLine blame{.commit_id = "0123456789abcdef0123456789abcdef01234567",
                  .commit = {.short_id = "0123456",
                             .summary = "Fix the thing",
                             .author = "Ann",
                             .date = "2024-05-01",
                             .relative_age = "3 days ago"},
                  .line = 4};
  // The blank line between the commit id and the summary is one of the five lines.
  EXPECT_EQ(format_blame_details(blame),
            "Ann\n3 days ago · 2024-05-01\n0123456789abcdef0123456789abcdef01234567\n\nFix the thing");
  EXPECT_EQ(blame_summary(blame), "Ann · 3 days ago · 0123456 — Fix the thing");
  // Both entries have the same commit and differ only in their line, so a match can come from the
  // line alone.
  std::vector<BlameLine> lines = {blame, blame};
  lines[1].line = 7;
  EXPECT_EQ(blame_for_line(lines, 7), &lines[1]);
  EXPECT_EQ(blame_for_line(lines, 5), nullptr);
}

// Runs the filter over a small fixed tree and turns the row indices it returns back into paths.
// The entries stand in depth-first order, each folder before its contents, and the root has depth
// 0 and an empty path, so the set must hold "" for the root to be open.
std::vector<std::string> shown_paths(const std::set<std::string>& expanded) {
  auto entry = [](std::string_view path, uint64_t depth, bool file) {
    return WorkspaceEntry{
        .name = std::string(path), .path = std::string(path), .depth = depth, .is_file = file, .excluded = false};
  };
  const std::vector<WorkspaceEntry> entries = {
      entry("", 0, false),        entry("README.md", 1, true),      entry("src", 1, false),
      entry("src/app", 2, false), entry("src/app/mod.rs", 3, true), entry("src/main.rs", 2, true),
      entry("tests", 1, false),   entry("tests/t.rs", 2, true)};
  std::vector<std::string> paths;
  // at() throws on an index outside the list, so a wrong row fails the test instead of reading
  // past the end.
  for (uint32_t row : visible_explorer_rows(entries, expanded)) paths.push_back(entries.at(row).path);
  return paths;
}

TEST(ExplorerFilter, ShowsEntriesWhoseAncestorsAreAllExpanded) {
  using V = std::vector<std::string>;
  EXPECT_EQ(shown_paths({"", "src"}), (V{"", "README.md", "src", "src/app", "src/main.rs", "tests"}));
  EXPECT_EQ(shown_paths({"", "src", "src/app", "tests"}),
            (V{"", "README.md", "src", "src/app", "src/app/mod.rs", "src/main.rs", "tests", "tests/t.rs"}));
  // An expanded folder shows nothing while a folder above it is closed: with the root closed only
  // its own row is left.
  EXPECT_EQ(shown_paths({"src", "src/app"}), (V{""}));
  // "src/app" is expanded but "src" is not, so neither "src/app" nor its file appears.
  EXPECT_EQ(shown_paths({"", "src/app"}), (V{"", "README.md", "src", "tests"}));
  EXPECT_EQ(shown_paths({"", "tests"}), (V{"", "README.md", "src", "tests", "tests/t.rs"}));
}

TEST(VisibleRowCount, FromTheViewportHeightUnderTheChrome) {
  struct Case {
    float height;
    ViewMode mode;
    uint64_t rows;
  };
  // Zero, negative, infinite and NaN heights all give 43 rows, while a small but usable height
  // such as 100 still gives one. The pairs 800 and 790, and 120 and 139.9, lie on either side of a
  // step in the count.
  const Case cases[] = {
      {800, ViewMode::Full, 38},      {800, ViewMode::Minimal, 38}, {790, ViewMode::Minimal, 37},
      {800, ViewMode::GitDiff, 38},   {120, ViewMode::Full, 1},     {100, ViewMode::Full, 1},
      {134, ViewMode::Minimal, 1},    {0, ViewMode::Full, 43},      {-5, ViewMode::Full, 43},
      {INFINITY, ViewMode::Full, 43}, {NAN, ViewMode::Minimal, 43}, {139.9f, ViewMode::Full, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_row_count(c.height, c.mode), c.rows) << c.height;
}

TEST(MinimalLayoutWidths, MarginAndLabelWidth) {
  // The rows fit label = width − 2 × margin − 340, with a floor of 40: 1200 − 192 − 340 = 668, but
  // 400 − 48 − 340 = 12 is raised to 40. The margin is 96 at both 1200 and 2000.
  const std::tuple<float, float, float> cases[] = {{1200, 96, 668}, {700, 50, 260}, {400, 24, 40}, {2000, 96, 1468}};
  for (auto [w, margin, label] : cases) {
    EXPECT_FLOAT_EQ(minimal_margin(w), margin) << w;
    EXPECT_FLOAT_EQ(minimal_label_width(w), label) << w;
  }
}

TEST(BreadcrumbTrail, WalksOutToShallowerSymbols) {
  // Lines and kind are the same for all symbols, so the expected trails rest on order and depth
  // alone.
  auto sym = [](std::string name, uint8_t depth) {
    return OutlineSymbol{
        .name = std::move(name), .line = 1, .end_line = 1, .kind = SymbolKind::Function, .depth = depth};
  };
  std::vector<OutlineSymbol> symbols = {sym("imports", 0), sym("module", 0), sym("Other", 1), sym("helper", 2),
                                        sym("Class", 1),   sym("field", 2),  sym("method", 2)};
  // Going back from "method" at depth 2, a symbol joins only if it is shallower than the last one
  // taken: "field" is passed over, "Class" joins at 1, "helper" and "Other" are passed over,
  // "module" joins at 0. The trail is innermost first, and the crumb below reads the other way
  // round.
  EXPECT_EQ(breadcrumb_trail(symbols, 6), (std::vector<std::string>{"method", "Class", "module"}));
  EXPECT_EQ(symbol_crumb(symbols, 6), "module › Class › method");
  EXPECT_EQ(symbol_crumb(symbols, 1), "module");
  // 7 is one past the last symbol; like an empty list, it gives "file".
  EXPECT_EQ(symbol_crumb(symbols, 7), "file");
  EXPECT_EQ(symbol_crumb({}, 0), "file");
  // A deeper symbol before the current one is never part of its trail.
  std::vector<OutlineSymbol> skewed = {sym("a", 0), sym("deep", 3), sym("b", 1)};
  EXPECT_EQ(symbol_crumb(skewed, 2), "a › b");
}

}  // namespace
}  // namespace vyr
