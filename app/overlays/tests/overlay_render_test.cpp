// What each overlay draws: sizes, texts, the backdrop, and a screenshot to look at.

#include "overlays/tests/overlay_window.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using OverlayRender = OverlayWindow;

TEST_F(OverlayRender, ListOverlaysDrawTheirCardsAndCloseOnlyFromTheBackdrop) {
  temp.write("p/src/main.rs", "fn main() {}\n");
  temp.write("p/src/lib.rs", "x\n");
  temp.write("p/Cargo.toml", "[package]\n");
  open(temp / "p");
  window().resize({1000, 500});
  press("cmd-p");
  shoot("finder_empty");
  auto card = window().bounds_of("overlay-card");
  ASSERT_TRUE(card);
  EXPECT_FLOAT_EQ(card->size.width, 560);
  EXPECT_FLOAT_EQ(card->top(), 76);
  EXPECT_LE(card->size.height, 408.0f);
  EXPECT_TRUE(drew("type to search…  (↑↓ select, ↵ open, esc close)"));
  EXPECT_TRUE(drew("↑↓ select"));
  EXPECT_TRUE(drew("↵ open    esc close"));
  type("mars");
  shoot("finder_query");
  EXPECT_TRUE(drew("src/"));
  EXPECT_TRUE(drew("main.rs"));

  // A press in the card keeps the overlay; one on the tint around it closes it.
  ui::simulate_click(window(), {card->left() + 5, card->top() + 5});
  idle();
  EXPECT_EQ(root->overlay_kind(), OverlayKind::FileFinder);
  ui::simulate_click(window(), {10, 480});
  idle();
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);

  press("cmd-k");
  type("git");
  shoot("palette");
  EXPECT_TRUE(drew("Ctrl+Shift+D"));
  EXPECT_TRUE(drew("commands"));
  EXPECT_TRUE(drew(std::to_string(palette_hits("git").size()) + " commands"));
  // A click on a row runs its command: "Goto File..." opens the file finder.
  key("backspace");
  key("backspace");
  key("backspace");
  type("goto file");
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("palette", 0)));
  idle();
  EXPECT_EQ(root->overlay_kind(), OverlayKind::FileFinder);
}

TEST_F(OverlayRender, SearchGroupsHitsUnderFileHeaders) {
  temp.write("p/a.txt", "one needle\ntwo needle needle\n");
  temp.write("p/b.txt", "three needle\n");
  open(temp / "p");
  window().resize({1100, 600});
  press("cmd-shift-f");
  shoot("search_empty");
  root->query_head = 0;
  type("needle");
  shoot("search_running");
  EXPECT_TRUE(drew("Searching…"));
  platform.advance_clock(app, 150ms);
  shoot("search_hits");
  auto card = window().bounds_of("overlay-card");
  ASSERT_TRUE(card);
  EXPECT_FLOAT_EQ(card->size.width, 860);
  EXPECT_TRUE(drew("3 matches · 2 files"));
  EXPECT_TRUE(drew("a.txt"));
  EXPECT_TRUE(drew("b.txt"));
  EXPECT_TRUE(drew("workspace"));
  // Three hits, two headers: a.txt's second hit shares its header; the other file gets its own.
  ASSERT_EQ(root->search_hits.size(), 3u);
  const bool a_first = root->search_hits[0].path == "a.txt";
  std::vector<float> tops;
  for (size_t i = 0; i < 3; ++i) tops.push_back(window().bounds_of(ui::ElementId("search", i)).value().top());
  EXPECT_FLOAT_EQ(tops[1] - tops[0], a_first ? 24 : 24 + 3 + 22);
  EXPECT_FLOAT_EQ(tops[2] - tops[1], a_first ? 24 + 3 + 22 : 24);
}

// A long list builds only the rows around its view, yet scrolls as if it held every row: the
// selected row far down is brought into view and drawn with its own hit, rows far above it are
// not built, and the scroll range is that of the whole list.
TEST_F(OverlayRender, LongListsBuildTheRowsInViewAndFollowTheSelection) {
  temp.write("p/a.rs", "fn alpha() {}\n");
  open(temp / "p");
  window().resize({1100, 600});
  press("cmd-shift-f");
  root->search_query = "needle";
  constexpr size_t kHits = 3000;
  std::vector<search::SearchHit> hits;
  for (size_t i = 0; i < kHits; ++i)
    hits.push_back({.path = "f" + std::to_string(i / 3) + ".txt",
                    .line_number = i % 3 + 1,
                    .text = "a needle " + std::to_string(i),
                    .ranges = {{2, 8}}});
  root->search_hits.assign(std::move(hits));
  root->search_state.status = search::SearchStatus::Done;
  shown<ProjectSearchOverlay>().row = 1500;
  window().draw();  // the frame that lays out the list; the next one scrolls to the selection
  shoot("search_long");
  auto list = window().bounds_of("overlay-results");
  auto row = window().bounds_of(ui::ElementId("search", 1500));
  ASSERT_TRUE(list && row);
  EXPECT_GE(row->top(), list->top() - 0.5f);
  EXPECT_LE(row->bottom(), list->bottom() + 0.5f);
  EXPECT_TRUE(drew(" 1500"));
  EXPECT_TRUE(drew("f500.txt"));
  EXPECT_FALSE(window().bounds_of(ui::ElementId("search", 0)));
  // Padding, 3000 hit rows and 1000 file headers with their top margins.
  EXPECT_FLOAT_EQ(root->overlay_scroll.content_size().height, 4 + kHits * 24 + kHits / 3 * (3 + 22) + 4);
  key("up");
  shoot("search_long_up");
  EXPECT_TRUE(drew(" 1499"));

  root->open_path("a.rs");
  idle();
  press("escape");
  root->outline_cache.path = "a.rs";
  root->outline_cache.symbols.clear();
  for (uint64_t i = 0; i < 2000; ++i)
    root->outline_cache.symbols.push_back({.name = "fn_" + std::to_string(i),
                                           .line = i + 1,
                                           .end_line = i + 1,
                                           .kind = SymbolKind::Function,
                                           .depth = 0});
  press("cmd-r");
  shown<SymbolFinderOverlay>().row = 1999;
  window().draw();
  shoot("symbols_long");
  list = window().bounds_of("overlay-results");
  row = window().bounds_of(ui::ElementId("symbol", 1999));
  ASSERT_TRUE(list && row);
  EXPECT_LE(row->bottom(), list->bottom() + 0.5f);
  EXPECT_TRUE(drew("fn · 2000"));
  EXPECT_FALSE(window().bounds_of(ui::ElementId("symbol", 0)));
}

TEST_F(OverlayRender, LanguageServerOverlaysShowTheirStatusOrRows) {
  temp.write("p/a.rs", "fn alpha() {}\n");
  open(temp / "p");
  root->open_path("a.rs");
  idle();
  root->lsp_panel = {.hover_title = "alpha", .hover_text = "", .hover_source = "rust-analyzer", .hover_loading = false};
  for (int i = 1; i <= 13; ++i) root->lsp_panel.hover_text += "line " + std::to_string(i) + "\n";
  root->show_hover_card();  // the card alone: cmd-l would ask the server and replace the texts
  idle();
  shoot("hover");
  EXPECT_TRUE(drew("line 12"));
  EXPECT_FALSE(drew("line 13"));
  EXPECT_TRUE(drew("..."));
  EXPECT_TRUE(drew("Ctrl+L refresh hover"));

  root->code_actions = {{.title = "Add missing import", .edit = std::vector<TextEdit>{}, .command = {}},
                        {.title = "Run the formatter", .edit = std::nullopt, .command = "format"}};
  root->show_code_actions_overlay();
  idle();
  shoot("code_actions");
  EXPECT_TRUE(drew("2 action(s)"));
  EXPECT_TRUE(drew("unsupported"));
  key("down");
  EXPECT_EQ(shown<CodeActionsOverlay>().row, 1u);

  root->references_status = "2 references";
  root->references = {{.path = "src/a.rs", .line_text = "fn alpha() {}", .line = 1, .column = 4},
                      {.path = "src/b.rs", .line_text = "", .line = 9, .column = 2}};
  root->overlay = ReferencesOverlay{};
  idle();
  shoot("references");
  EXPECT_TRUE(drew("1:4"));
  EXPECT_TRUE(drew("(empty line)"));
  EXPECT_FLOAT_EQ(window().bounds_of("overlay-card")->size.width, 680);

  press("f2");
  shoot("rename");
  EXPECT_TRUE(drew("Enter a new name."));
  EXPECT_EQ(root->overlay_query(), "fn");  // the word under the cursor
  EXPECT_TRUE(drew("fn"));

  root->outline_cache.path = "a.rs";
  root->outline_cache.symbols = {{.name = "alpha", .line = 1, .end_line = 1, .kind = SymbolKind::Function, .depth = 0}};
  press("cmd-r");
  root->outline_cache.path = "a.rs";  // opening refreshes nothing here; keep the fixture's outline
  shoot("symbols");
  EXPECT_TRUE(drew("symbols in a.rs"));
  EXPECT_TRUE(drew("fn · 1"));
  key("enter");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
}

TEST_F(OverlayRender, DarkModeFinder) {
  temp.write("p/src/main.rs", "fn main() {}\n");
  temp.write("p/README.md", "x\n");
  open(temp / "p");
  press("cmd-alt-t");
  press("cmd-p");
  type("rm");
  key("shift-left");
  shoot("finder_dark");
  EXPECT_TRUE(drew("r"));
}

}  // namespace
}  // namespace vyr
