#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_root/app_root.hpp"
#include "base/c_handle.hpp"
#include "syntax/grammar.hpp"
#include "syntax/lexical.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {

void PrintTo(const OutlineSymbol& s, std::ostream* out) {
  *out << "{\"" << s.name << "\", " << s.line << ", " << s.end_line << ", "
       << static_cast<int>(s.kind) << ", " << static_cast<int>(s.depth) << "}";
}

namespace {

using C = HighlightClass;
using K = SymbolKind;

std::string tree_string(const TSTree* tree) {
  if (tree == nullptr) {
    return "(no tree)";
  }
  const CHandle<char, std::free> s(ts_node_string(ts_tree_root_node(tree)));
  return s.get();
}

class Caches : public ::testing::Test {
 protected:
  Caches() {
    app.open_window({"vyr", {800, 600}}, [&](ui::Window& w, ui::App& a) {
      root = std::make_shared<AppRoot>(a, w, "/w", std::make_shared<Settings>());
      return root;
    });
  }

  // Opens `text` as the active tab `key`.
  Buffer& open(const std::string& key, std::string_view text) {
    root->tabs.push_back(Tab::make(key, false));
    root->buffers.push_back(Buffer::from_text("/w/" + key, text));
    root->active_index = root->tabs.size() - 1;
    return root->buffers.back();
  }

  ui::HeadlessPlatform platform;
  ui::App app{platform};
  std::shared_ptr<AppRoot> root;
};

TEST_F(Caches, EveryCacheFollowsTheBufferVersion) {
  Buffer& buffer = open("a.rs", "fn alpha() {\n    1\n}\nfn beta() {}\n");
  root->cursor_line = 4;
  root->refresh_outline();
  root->ensure_fold_ranges();
  EXPECT_EQ(root->outline_cache.symbols,
            (std::vector<OutlineSymbol>{{"alpha", 1, 3, K::Function, 0}, {"beta", 4, 4, K::Function, 0}}));
  EXPECT_EQ(root->current_symbol, 1u);
  EXPECT_EQ(root->fold_cache.ranges, (std::vector<FoldRange>{{0, 2}}));
  EXPECT_EQ(root->highlighted_rows(3, 4)[0][1], (StyledSegment{" ", C::Plain}));
  EXPECT_EQ(root->highlighted_rows(3, 4)[0][2], (StyledSegment{"beta", C::Function}));

  buffer.edit(0, 0, "fn gamma() {\n}\n");
  root->refresh_outline();
  root->ensure_fold_ranges();
  EXPECT_EQ(root->parse_cache.version, buffer.version());
  EXPECT_EQ(root->outline_cache.symbols,
            (std::vector<OutlineSymbol>{{"gamma", 1, 2, K::Function, 0},
                                        {"alpha", 3, 5, K::Function, 0},
                                        {"beta", 6, 6, K::Function, 0}}));
  EXPECT_EQ(root->current_symbol, 1u);
  EXPECT_EQ(root->fold_cache.ranges, (std::vector<FoldRange>{{0, 1}, {2, 4}}));
  EXPECT_EQ(root->highlighted_rows(3, 4)[0], (StyledRow{{"    ", C::Plain}, {"1", C::Number}}));
  // The incrementally parsed tree is the fresh parse of the text, and the buffer holds it.
  const UniqueTree fresh = parse_tree(Language::Rust, buffer.text(), nullptr);
  EXPECT_EQ(tree_string(root->parse_cache.tree.get()), tree_string(fresh.get()));
  EXPECT_EQ(tree_string(buffer.tree()), tree_string(fresh.get()));
}

TEST_F(Caches, SwitchingTabsRecomputesForTheActivePath) {
  open("a.py", "def f():\n    pass\n");
  root->refresh_outline();
  open("b.md", "# Title\n\ntext\n");
  root->refresh_outline();
  EXPECT_EQ(root->outline_cache.path, "b.md");
  EXPECT_EQ(root->outline_cache.symbols, (std::vector<OutlineSymbol>{{"Title", 1, 1, K::Class, 0}}));
  root->active_index = 0;
  root->refresh_outline();
  EXPECT_EQ(root->outline_cache.symbols, (std::vector<OutlineSymbol>{{"f", 1, 2, K::Function, 0}}));
}

// The rows are the buffer's lines whatever breaks them, and a visible window colours as the
// whole file does.
TEST_F(Caches, HighlightedRowsFollowTheBuffersLinesInEveryWindow) {
  // U+2028 breaks a line for the buffer only: the string crosses it, and so does its colour.
  open("a.rs", "let a = 1;\rprintln!(\"x\u2028y\");\n/* c\r\nd */ fn f() {}\n");
  const std::vector<StyledRow> all = root->highlighted_rows(0, 7);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0].back(), (StyledSegment{"\r", C::Plain}));
  EXPECT_EQ(all[1], (StyledRow{{"println!", C::Macro}, {"(", C::Punctuation}, {"\"x\u2028", C::String}}));
  EXPECT_EQ(all[2], (StyledRow{{"y\"", C::String}, {");", C::Punctuation}}));
  EXPECT_EQ(all[3], (StyledRow{{"/* c", C::Comment}}));
  EXPECT_EQ(all[4][0], (StyledSegment{"d */", C::Comment}));
  EXPECT_TRUE(all[5].empty());  // the empty last line
  EXPECT_TRUE(all[6].empty());  // past the end
  for (uint64_t first = 0; first < 6; ++first) {
    for (uint64_t end = first; end <= 6; ++end) {
      const std::vector<StyledRow> window = root->highlighted_rows(first, end);
      EXPECT_EQ(window, std::vector<StyledRow>(all.begin() + first, all.begin() + end)) << first << ".." << end;
    }
  }
}

TEST_F(Caches, PlainTextHasNoTreeOutlineOrFoldsAndIsColouredLexically) {
  open("notes.txt", "fn main() {\n  1\n}\n");
  root->refresh_outline();
  root->ensure_fold_ranges();
  EXPECT_EQ(root->parse_cache.tree, nullptr);
  EXPECT_EQ(root->parse_cache.version, root->active_buffer().version());
  EXPECT_TRUE(root->outline_cache.symbols.empty());
  EXPECT_TRUE(root->fold_cache.ranges.empty());
  EXPECT_EQ(root->highlighted_rows(0, 2),
            (std::vector<StyledRow>{highlight_line("fn main() {", Language::Plain),
                                    highlight_line("  1", Language::Plain)}));
}

// A text too long for a syntax tree in memory is coloured line by line, with no outline, and
// stays so through an edit (which would otherwise edit the tree).
TEST_F(Caches, TextsTooLongForASyntaxTreeAreColouredLexically) {
  std::string text;
  while (text.size() < kMaxSyntaxTreeBytes) text += "var a=function(b){return b*2};";
  Buffer& buffer = open("big.js", text);
  root->refresh_outline();
  platform.run_until_idle(app);
  EXPECT_EQ(root->parse_cache.tree, nullptr);
  EXPECT_EQ(buffer.tree(), nullptr);
  EXPECT_TRUE(root->outline_cache.symbols.empty());
  EXPECT_EQ(root->highlighted_rows(0, 1)[0],
            highlight_line(buffer.line_text(0, root->line_chars_drawn), Language::JavaScript));
  buffer.edit(0, 0, "x");
  root->refresh_outline();
  platform.run_until_idle(app);
  EXPECT_EQ(buffer.tree(), nullptr);
}

TEST_F(Caches, HighlightRowsAreCachedPerWindowAndVersion) {
  Buffer& buffer = open("a.json", "{\"a\": 1}\n");
  const StyledRow* rows = root->highlighted_rows(0, 1).data();
  EXPECT_EQ(root->highlighted_rows(0, 1).data(), rows);  // same window: not recomputed
  EXPECT_EQ(root->highlight_cache.end_line, 1u);
  root->highlighted_rows(0, 2);  // one row more: recomputed
  EXPECT_EQ(root->highlight_cache.end_line, 2u);
  buffer.edit(6, 7, "true");
  const StyledRow& row = root->highlighted_rows(0, 2)[0];
  EXPECT_NE(std::ranges::find(row, StyledSegment{"true", C::Keyword}), row.end());
}

TEST_F(Caches, HiddenRangesComeFromClosedFoldsOfTheActivePath) {
  open("a.rs",
       "impl A {\n    fn f() {\n        1\n    }\n}\nfn g() {\n    2\n}\n");
  root->refresh_outline();
  root->ensure_fold_ranges();
  ASSERT_EQ(root->fold_cache.ranges, (std::vector<FoldRange>{{0, 4}, {1, 3}, {5, 7}}));
  EXPECT_TRUE(root->hidden_ranges().empty());
  root->folded_lines["a.rs"] = {1, 5, 6};  // line 6 has no fold: it hides nothing
  EXPECT_EQ(root->hidden_ranges(), (std::vector<HiddenRange>{{2, 3}, {6, 7}}));
  root->folded_lines["a.rs"].insert(0);  // the inner fold lies inside the outer one
  EXPECT_EQ(root->hidden_ranges(), (std::vector<HiddenRange>{{1, 4}, {6, 7}}));
  root->folded_lines["other.rs"] = {0};
  open("other.rs", "fn h() {}\n");
  EXPECT_EQ(root->active_folded_lines(), (std::set<uint64_t>{0}));
  root->refresh_outline();
  root->ensure_fold_ranges();
  EXPECT_TRUE(root->hidden_ranges().empty());  // h is one line: no fold
}

TEST_F(Caches, InvalidationEmptiesTheCachesButKeepsFolds) {
  open("a.rs", "fn f() {\n}\n");
  root->refresh_outline();
  root->ensure_fold_ranges();
  root->highlighted_rows(0, 2);
  root->folded_lines["a.rs"] = {0};
  root->git_generation = kNoGeneration - 1;
  root->invalidate_language_caches();
  EXPECT_EQ(root->parse_cache.version, kNoGeneration);
  EXPECT_EQ(root->parse_cache.tree, nullptr);
  EXPECT_TRUE(root->outline_cache.symbols.empty());
  EXPECT_EQ(root->highlight_cache.first_line, kNoGeneration);
  EXPECT_TRUE(root->highlight_cache.rows.empty());
  EXPECT_EQ(root->git_generation, kNoGeneration);
  root->invalidate_language_caches();
  EXPECT_EQ(root->git_generation, kNoGeneration);  // saturates
  EXPECT_EQ(root->hidden_ranges(), (std::vector<HiddenRange>{{1, 1}}));
  root->refresh_outline();
  EXPECT_EQ(root->outline_cache.symbols.size(), 1u);
}

// 24,000 lines, past the size parsed on the UI thread.
std::string large_rust_file() {
  std::string text;
  for (int i = 0; i < 8000; ++i) {
    text += "fn f" + std::to_string(i) + "() {\n    g();\n}\n";
  }
  return text;
}

// The parse starts once the frame showing the edit is drawn, and asks for that frame.
TEST_F(Caches, LargeFilesParseInTheBackgroundAfterTheFrameAndStaleResultsAreDropped) {
  platform.run_until_idle(app);
  Buffer& buffer = open("big.rs", large_rust_file());
  root->refresh_outline();
  EXPECT_TRUE(root->parse_in_flight);
  EXPECT_FALSE(app.background_busy());
  EXPECT_TRUE(root->window()->dirty());
  EXPECT_NE(root->parse_cache.version, buffer.version());
  // Without a tree yet the rows are lexical.
  EXPECT_EQ(root->highlighted_rows(1, 2)[0], highlight_line("    g();", Language::Rust));
  platform.run_until_idle(app);
  EXPECT_FALSE(root->parse_in_flight);
  EXPECT_EQ(root->parse_cache.version, buffer.version());
  EXPECT_EQ(root->outline_cache.symbols.size(), 8000u);
  EXPECT_EQ(root->highlighted_rows(1, 2)[0][1], (StyledSegment{"g", C::Function}));

  // Edits while a parse runs: its result is for an old version and must not be applied.
  buffer.edit(0, 0, "struct S;\n");
  root->ensure_syntax_tree();
  root->window()->draw();
  EXPECT_TRUE(root->parse_in_flight);
  buffer.edit(buffer.char_count(), buffer.char_count(), "fn last() {}\n");
  // Meanwhile the edited tree keeps the colours in place.
  EXPECT_EQ(root->highlighted_rows(2, 3)[0][1], (StyledSegment{"g", C::Function}));
  platform.run_until_idle(app);
  EXPECT_EQ(root->parse_cache.version, buffer.version());
  EXPECT_EQ(root->outline_cache.version, buffer.version());
  EXPECT_EQ(root->outline_cache.symbols.front().name, "S");
  EXPECT_EQ(root->outline_cache.symbols.back().name, "last");
  const UniqueTree fresh = parse_tree(Language::Rust, buffer.text(), nullptr);
  EXPECT_EQ(tree_string(root->parse_cache.tree.get()), tree_string(fresh.get()));
}

}  // namespace
}  // namespace vyr
