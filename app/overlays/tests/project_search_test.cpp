// The project search through the real window: debounce, generations, ignore rules and globs.

#include "overlays/tests/overlay_window.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SearchWindow : public OverlayWindow {
 protected:
  void SetUp() override {
    OverlayWindow::SetUp();
    temp.write("p/src/a.rs", "let needle = 1;\nnothing\nneedle again\n");
    temp.write("p/src/b.rs", "no match here\n");
    temp.write("p/.hidden/c.txt", "needle hidden\n");
    temp.write("p/.gitignore", "ignored.txt\n");
    temp.write("p/ignored.txt", "needle ignored\n");
    temp.write("p/target/out.txt", "needle built\n");
    temp.write("p/.git/HEAD", "needle in git\n");
    temp.write("p/pages/[id].tsx", "needle page\n");
  }
  void search(std::string_view query) {
    root->search_query.clear();
    root->query_head = 0;
    type(query);
    platform.advance_clock(app, 150ms);
  }
  std::vector<std::pair<std::string, uint64_t>> hits() {
    std::vector<std::pair<std::string, uint64_t>> found;
    for (const auto& h : root->search_hits) found.emplace_back(h.path, h.line_number);
    std::ranges::sort(found);
    return found;
  }
};

TEST_F(SearchWindow, FindsInVisibleFilesOnlyAndOpensAHitAtItsLine) {
  open(temp / "p");
  press("cmd-shift-f");
  ASSERT_EQ(root->overlay_kind(), OverlayKind::ProjectSearch);
  EXPECT_EQ(root->search_state.status, search::SearchStatus::Idle);
  search("needle");
  EXPECT_EQ(root->search_state.status, search::SearchStatus::Done);
  // Hidden files count; ignored files, the excluded target folder and .git do not.
  EXPECT_EQ(hits(), (std::vector<std::pair<std::string, uint64_t>>{
                        {".hidden/c.txt", 1}, {"pages/[id].tsx", 1}, {"src/a.rs", 1}, {"src/a.rs", 3}}));
  EXPECT_EQ(root->search_line_count, 4u);
  EXPECT_EQ(root->search_file_count, 5u);  // a.rs, b.rs, c.txt, [id].tsx, .gitignore
  EXPECT_TRUE(drew("4 matches · 5 files"));

  const uint64_t& row = shown<ProjectSearchOverlay>().row;
  EXPECT_EQ(row, 0u);
  while (root->search_hits[row].path != "src/a.rs" || root->search_hits[row].line_number != 3) {
    key("down");
  }
  key("enter");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
  EXPECT_EQ(root->active_path(), "src/a.rs");
  EXPECT_EQ(root->cursor_line, 3u);
}

TEST_F(SearchWindow, OnlyTheNewestOfQuickQueriesIsAppliedAndRunsAgainOnOpening) {
  open(temp / "p");
  press("cmd-shift-f");
  const uint64_t start = root->search_state.generation;
  type("n");
  platform.advance_clock(app, 50ms);
  type("e");
  platform.advance_clock(app, 50ms);
  type("edle again");
  EXPECT_EQ(root->search_state.status, search::SearchStatus::Searching);
  key("enter");  // still searching: nothing
  EXPECT_EQ(root->overlay_kind(), OverlayKind::ProjectSearch);
  platform.advance_clock(app, 150ms);
  EXPECT_EQ(root->search_state.generation, start + 3);
  EXPECT_EQ(hits(), (std::vector<std::pair<std::string, uint64_t>>{{"src/a.rs", 3}}));

  key("escape");
  press("cmd-shift-f");  // the kept query is searched again, with the cursor at its end
  EXPECT_EQ(root->search_query, "needle again");
  EXPECT_EQ(root->query_head, 12u);
  EXPECT_TRUE(root->search_hits.empty());
  platform.advance_clock(app, 150ms);
  EXPECT_EQ(root->search_hits.size(), 1u);

  // A blank query starts nothing and shows nothing.
  search("   ");
  EXPECT_EQ(root->search_state.status, search::SearchStatus::Idle);
  EXPECT_TRUE(root->search_hits.empty());
  EXPECT_TRUE(drew("enter a search query"));
}

TEST_F(SearchWindow, HitsThatArriveForAReopenedSearchShowTheSelectedOneFirst) {
  std::string many;
  for (int i = 0; i < 120; ++i) many += "needle " + std::to_string(i) + "\n";
  temp.write("p/many.txt", many);
  open(temp / "p");
  press("cmd-shift-f");
  search("needle");
  const size_t count = root->search_hits.size();
  ASSERT_GE(count, 120u);
  for (size_t i = 0; i + 1 < count; ++i) key("down");
  EXPECT_TRUE(row_in_view({"search", count - 1}));
  key("escape");
  press("cmd-shift-f");
  platform.advance_clock(app, 150ms);  // the kept query's hits replace the status line
  ASSERT_EQ(root->search_hits.size(), count);
  EXPECT_EQ(shown<ProjectSearchOverlay>().row, 0u);
  EXPECT_TRUE(row_in_view({"search", 0}));
}

TEST_F(SearchWindow, TogglesAndFindInFileNarrowTheRun) {
  open(temp / "p");
  press("cmd-shift-f");
  search("NEEDLE");
  EXPECT_TRUE(hits().empty());
  EXPECT_TRUE(drew("no matches"));
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("search-toggle", 1)));  // case off
  platform.advance_clock(app, 150ms);
  EXPECT_FALSE(root->search_match_case);
  EXPECT_EQ(hits().size(), 4u);

  // The active file's key is matched literally, brackets and all.
  root->open_path("pages/[id].tsx");
  idle();
  press("cmd-f");
  platform.advance_clock(app, 150ms);
  EXPECT_EQ(hits(), (std::vector<std::pair<std::string, uint64_t>>{{"pages/[id].tsx", 1}}));
  EXPECT_EQ(root->search_file_count, 1u);

  press("cmd-shift-f");
  search("needle (");
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("search-toggle", 0)));  // regex on
  platform.advance_clock(app, 150ms);
  EXPECT_EQ(root->search_state.status, search::SearchStatus::Failed);
  EXPECT_TRUE(root->search_hits.empty());
  EXPECT_EQ(root->search_line_count, 0u);
  window().draw();
  EXPECT_TRUE(std::ranges::any_of(window().drawn_texts(),
                                  [](const ui::DrawnText& t) { return t.text.starts_with("Search failed: "); }));
}

// Find in file takes a selection of one line as its query, by its binding and as a command key;
// other selections leave the query as it was.
TEST_F(SearchWindow, FindInFileTakesASelectedLineAsItsQuery) {
  open(temp / "p");
  root->open_path("src/a.rs");
  idle();
  root->search_query = "kept";
  struct Case {
    std::string_view keys;
    std::optional<Selection> selection;
    std::string_view query;
  };
  const Case cases[] = {
      {"cmd-f", Selection{{1, 5}, {1, 11}}, "needle"},
      {"ctrl-f", Selection{{3, 13}, {3, 8}}, "again"},
      {"cmd-f", Selection{{1, 5}, {2, 3}}, "again"},  // two lines
      {"cmd-f", std::nullopt, "again"},
      {"cmd-shift-f", Selection{{2, 1}, {2, 8}}, "again"},  // the workspace search keeps its query
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    root->selections.clear();
    if (c.selection) root->selections.push_back(*c.selection);
    press(c.keys);
    EXPECT_EQ(root->overlay_kind(), OverlayKind::ProjectSearch);
    EXPECT_EQ(root->search_query, c.query);
    key("escape");
  }
}

// Copy in the search copies the selected hit's line even when that line is empty.
TEST_F(SearchWindow, CopyTakesTheSelectedHitsLineEvenWhenEmpty) {
  temp.write("p/src/b.rs", "\n");
  open(temp / "p");
  press("cmd-shift-f");
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("search-toggle", 0)));  // regex on
  search("^$");
  ASSERT_EQ(hits(), (std::vector<std::pair<std::string, uint64_t>>{{"src/b.rs", 1}}));
  app.write_clipboard("before");
  root->copy();
  EXPECT_EQ(app.read_clipboard(), "");
}

}  // namespace
}  // namespace vyr
