// The file finder, the palette and the shared query input, through the real window.

#include <sys/stat.h>

#include "app_root/workspace_scan.hpp"
#include "overlays/palette_commands.hpp"
#include "overlays/tests/overlay_window.hpp"
#include "settings/settings.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using FinderWindow = OverlayWindow;

std::vector<std::string> finder_paths(const AppRoot& root) {
  std::vector<std::string> paths;
  for (const auto& hit : std::get<FileFinderOverlay>(root.overlay).search(root).hits())
    paths.emplace_back(hit.candidate->path);
  return paths;
}

TEST_F(FinderWindow, TypeMoveAndEnterOpensTheChosenFile) {
  temp.write("p/src/main.rs", "fn main() {}\n");
  temp.write("p/src/lib.rs", "pub fn lib() {}\n");
  temp.write("p/docs/guide.md", "guide\n");
  temp.write("p/notes.txt", "notes\n");
  open(temp / "p");
  root->open_path("src/lib.rs");  // recent: first in the unfiltered list
  idle();

  press("cmd-p");
  ASSERT_EQ(root->overlay_kind(), OverlayKind::FileFinder);
  EXPECT_EQ(finder_paths(*root), (std::vector<std::string>{"src/lib.rs", "docs/guide.md", "notes.txt", "src/main.rs"}));
  EXPECT_TRUE(drew("4 of 4"));
  EXPECT_TRUE(drew("recent"));

  type("mrs");
  EXPECT_EQ(root->overlay_query(), "mrs");
  EXPECT_EQ(finder_paths(*root), (std::vector<std::string>{"src/main.rs"}));
  EXPECT_TRUE(drew("1 of 4"));
  key("backspace");
  key("backspace");
  EXPECT_EQ(root->overlay_query(), "m");
  // Equal scores keep the candidate order.
  EXPECT_EQ(finder_paths(*root), (std::vector<std::string>{"docs/guide.md", "src/main.rs"}));

  key("down");
  key("down");  // stays on the last row
  EXPECT_EQ(shown<FileFinderOverlay>().row, 1u);
  key("up");
  key("up");  // stays on row 0
  EXPECT_EQ(shown<FileFinderOverlay>().row, 0u);
  key("down");
  key("enter");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
  EXPECT_EQ(root->active_path(), "src/main.rs");

  // Reopening empties the query and puts the cursor at its start.
  press("cmd-p");
  EXPECT_EQ(root->overlay_query(), "");
  EXPECT_EQ(shown<FileFinderOverlay>().row, 0u);
  EXPECT_EQ(root->query_head, 0u);
  EXPECT_FALSE(root->query_anchor);
  type("zzz");
  key("enter");  // no rows: nothing happens
  EXPECT_EQ(root->overlay_kind(), OverlayKind::FileFinder);
  key("escape");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
}

TEST_F(FinderWindow, TheFinderShowsTwoHundredRowsAndCountsAllMatches) {
  for (int i = 0; i < 350; ++i) temp.write("p/f" + std::to_string(1000 + i) + ".txt", "");
  temp.write("p/other.md", "");
  open(temp / "p");
  press("cmd-p");
  type("f");
  EXPECT_EQ(root->overlay_row_count(), 200u);
  EXPECT_TRUE(drew("350 of 351"));
  shown<FileFinderOverlay>().row = 199;
  key("down");
  EXPECT_EQ(shown<FileFinderOverlay>().row, 199u);
  EXPECT_TRUE(row_in_view({"fuzzy", 199}));
}

// The listing names ignored files beside what it walked (the explorer dims them); the finder offers
// and counts only the walked files, so its total is the workspace's file count.
TEST_F(FinderWindow, OffersAndCountsOnlyFilesTheIgnoreRulesKeep) {
  temp.write("p/.gitignore", "*.o\nbuild/\n");
  temp.write("p/main.c", "");
  temp.write("p/main.o", "");
  temp.write("p/build/out.c", "");
  open(temp / "p");
  auto scan = scan_workspace(temp / "p");
  ASSERT_TRUE(scan) << scan.error();
  root->workspace.entries = scan->entries;
  ASSERT_TRUE(std::ranges::any_of(scan->entries, [](const WorkspaceEntry& e) { return e.path == "main.o"; }));
  ASSERT_EQ(scan->file_count, 2u);

  press("cmd-p");
  EXPECT_EQ(finder_paths(*root), (std::vector<std::string>{".gitignore", "main.c"}));
  EXPECT_TRUE(drew("2 of 2"));
  type("o");
  EXPECT_EQ(finder_paths(*root), (std::vector<std::string>{".gitignore"}));
  EXPECT_TRUE(drew("1 of 2"));
}

TEST_F(FinderWindow, AReopenedFinderShowsItsSelectedRowOnTheFirstFrame) {
  for (int i = 0; i < 300; ++i) temp.write("p/f" + std::to_string(1000 + i) + ".txt", "");
  open(temp / "p");
  press("cmd-p");
  for (int i = 0; i < 150; ++i) key("down");
  EXPECT_TRUE(row_in_view({"fuzzy", 150}));
  key("escape");
  press("cmd-p");  // one frame: the one Enter would act on
  EXPECT_EQ(shown<FileFinderOverlay>().row, 0u);
  EXPECT_TRUE(row_in_view({"fuzzy", 0}));
  key("up");  // and a frame that keeps the row where it is
  EXPECT_TRUE(row_in_view({"fuzzy", 0}));
}

TEST_F(FinderWindow, QueryEditsCountCharsAndClampBothEnds) {
  fs::create_directories(temp / "p");
  open(temp / "p");
  press("cmd-p");
  struct Case {
    const char* what;
    std::string query;
    uint64_t head;
    uint64_t start, end;
    std::string text;
    std::string after;
    uint64_t head_after;
  };
  const Case cases[] = {
      {"both ends clamp: appends", "ab", 2, 5, 9, "x", "abx", 3},
      {"ends are ordered", "ab", 2, 2, 0, "", "", 0},
      {"a two-byte first char stays whole", "éa", 2, 1, 2, "", "é", 1},
      {"inserts in the middle", "éa", 1, 1, 1, "€", "é€a", 2},
  };
  for (const auto& c : cases) {
    shown<FileFinderOverlay>().query = c.query;
    root->query_head = c.head;
    root->query_anchor = 0;
    root->edit_query_range(c.start, c.end, c.text);
    EXPECT_EQ(root->overlay_query(), c.after) << c.what;
    EXPECT_EQ(root->query_head, c.head_after) << c.what;
    EXPECT_FALSE(root->query_anchor) << c.what;
  }

  shown<FileFinderOverlay>().query = "";
  root->query_head = 0;
  type("abcd");
  key("shift-left");
  key("shift-left");
  EXPECT_EQ(root->query_selection(), (std::pair<uint64_t, uint64_t>{2, 4}));
  key("backspace");  // removes only the selection
  EXPECT_EQ(root->overlay_query(), "ab");
  key("home");
  key("backspace");  // head 0, no selection: nothing
  key("delete");
  EXPECT_EQ(root->overlay_query(), "b");
  root->paste_into_query("x\r\ny");
  EXPECT_EQ(root->overlay_query(), "x  yb");
  root->select_all_query();
  EXPECT_EQ(root->query_selection(), (std::pair<uint64_t, uint64_t>{0, 5}));
  type("q");
  EXPECT_EQ(root->overlay_query(), "q");
}

TEST_F(FinderWindow, KindsWithoutAQueryIgnoreTyping) {
  fs::create_directories(temp / "p");
  open(temp / "p");
  for (auto stroke : {"cmd-.", "shift-f12", "cmd-l"}) {
    press(stroke);
    type("abc");
    key("backspace");
    EXPECT_FALSE(root->overlay_query()) << stroke;
    EXPECT_EQ(root->query_head, 0u) << stroke;
  }
  EXPECT_FALSE(root->query_takes_text());  // the hover card leaves text to the buffer
  press("f2");
  EXPECT_TRUE(root->query_takes_text());
  shown<RenameBoxOverlay>().query = "   ";
  key("enter");
  EXPECT_EQ(root->rename_status, "Enter a new symbol name.");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::RenameBox);
}

// Outside a repository the branch listing fails: its alert shows git's error and no picker
// opens that would swallow keys.
TEST_F(FinderWindow, BranchesOutsideARepositoryShowTheListingErrorAndOpenNoOverlay) {
  temp.write("p/a.txt", "a\n");
  open(temp / "p");
  root->open_path("a.txt");
  idle();
  EXPECT_TRUE(window().dispatch_action(*ui::ActionRegistry::global().build("vyr::ShowBranches", nullptr).value()));
  idle();
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
  const ui::PromptRequest* prompt = window().current_prompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->message, "Cannot switch branch");
  ASSERT_TRUE(prompt->detail);
  EXPECT_NE(prompt->detail->find("not a git repository"), std::string::npos) << *prompt->detail;
}

std::vector<std::string> symbol_names(const AppRoot& root) {
  std::vector<std::string> names;
  for (const auto& hit : std::get<SymbolFinderOverlay>(root.overlay).hits(root)) names.push_back(hit.candidate->name);
  return names;
}

// The symbol finder keeps its ranked rows from frame to frame: an outline that arrives while it
// is open, and every edit of the query, give the rows a fresh match would.
TEST_F(FinderWindow, SymbolRowsFollowEveryNewOutlineAndQuery) {
  temp.write("p/a.rs", "fn alpha() {}\nfn beta() {}\n");
  open(temp / "p");
  root->open_path("a.rs");
  idle();
  press("cmd-r");
  type("al");
  EXPECT_EQ(symbol_names(*root), (std::vector<std::string>{"alpha"}));
  window().draw();

  // The text changes behind the open finder, as a reload or a late parse would change it.
  root->active_buffer_mut().edit(0, 0, "fn alpine() {}\n");
  root->refresh_outline();
  EXPECT_EQ(symbol_names(*root), (std::vector<std::string>{"alpine", "alpha"}));
  EXPECT_EQ(root->overlay_row_count(), 2u);
  EXPECT_TRUE(drew("fn · 2"));
  type("i");
  EXPECT_EQ(symbol_names(*root), (std::vector<std::string>{"alpine"}));
  key("backspace");
  key("backspace");
  EXPECT_EQ(symbol_names(*root), (std::vector<std::string>{"alpine", "alpha", "beta"}));
  key("down");
  key("enter");
  EXPECT_EQ(root->cursor_line, 2u);
}

using PaletteWindow = OverlayWindow;

TEST_F(PaletteWindow, FiltersTitlesAndRunsTheChosenCommand) {
  temp.write("p/a.txt", "a\n");
  open(temp / "p");
  root->open_path("a.txt");
  idle();
  press("cmd-k");
  ASSERT_EQ(root->overlay_kind(), OverlayKind::CommandPalette);
  auto all = palette_hits("");
  ASSERT_EQ(all.size(), 19u);
  for (uint64_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].index, i);
  EXPECT_TRUE(drew("19 commands"));

  type("togminimap");
  ASSERT_EQ(root->overlay_row_count(), 1u);
  const bool before = root->settings->editor.show_minimap;
  key("enter");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
  EXPECT_NE(root->settings->editor.show_minimap, before);
  EXPECT_NE(testing::read_file(temp / "config/vyr/config.toml").find("show_minimap = false"), std::string::npos);
  root->run_palette_command("palette::ToggleMinimap");
  EXPECT_EQ(root->settings->editor.show_minimap, before);

  // Row 9 is "Git: Switch Branch": outside a repository its listing fails with an alert.
  press("cmd-k");
  shown<CommandPaletteOverlay>().row = 9;
  key("enter");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
  ASSERT_TRUE(window().current_prompt());
  EXPECT_EQ(window().current_prompt()->message, "Cannot switch branch");
  window().answer_prompt(0);
  idle();

  // "Find in Files..." searches the whole workspace again after a find in file.
  press("cmd-f");
  EXPECT_EQ(root->search_scope, "a.txt");
  press("cmd-k");
  type("find in files");
  key("enter");
  EXPECT_EQ(root->overlay_kind(), OverlayKind::ProjectSearch);
  EXPECT_EQ(root->search_scope, "");
}

class AssociationWindow : public OverlayWindow {
 protected:
  void SetUp() override {
    OverlayWindow::SetUp();
    old_path_ = std::getenv("PATH");
    setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    setenv("PATH", (temp / "bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    OverlayWindow::TearDown();
  }
  std::string old_path_;
};

TEST_F(AssociationWindow, RegistrationReportsInTheWindow) {
  fs::create_directories(temp / "p");
  open(temp / "p");
  root->run_palette_command("palette::AssociateDefaultExtensions");  // no xdg-mime on PATH
  idle();
  ASSERT_NE(window().current_prompt(), nullptr);
  EXPECT_EQ(window().current_prompt()->message, "Execution Failed");
  EXPECT_EQ(window().current_prompt()->detail, "Failed to launch xdg-mime.");
  EXPECT_EQ(window().current_prompt()->level, ui::PromptLevel::Warning);
  window().answer_prompt(0);

  temp.write("bin/xdg-mime", "#!/bin/sh\necho \"$@\" > \"" + (temp / "args").native() + "\"\n");
  ::chmod((temp / "bin/xdg-mime").c_str(), 0755);
  press("cmd-k");
  type("associate");
  key("enter");
  ASSERT_NE(window().current_prompt(), nullptr);
  EXPECT_EQ(window().current_prompt()->message, "File Associations Set");
  EXPECT_EQ(window().current_prompt()->detail,
            "Successfully registered vyr as the default editor for code and markdown files.");
  EXPECT_EQ(window().current_prompt()->answers, std::vector<std::string>{"OK"});
  EXPECT_TRUE(testing::read_file(temp / "args").starts_with("default vyr.desktop text/plain "));
  EXPECT_TRUE(fs::exists(temp / "data/applications/vyr.desktop"));
  window().answer_prompt(0);

  temp.write("bin/xdg-mime", "#!/bin/sh\nexit 2\n");
  root->run_palette_command("palette::AssociateDefaultExtensions");
  idle();
  ASSERT_NE(window().current_prompt(), nullptr);
  EXPECT_EQ(window().current_prompt()->message, "Registration Failed");
  EXPECT_EQ(window().current_prompt()->detail,
            "Failed to register default file handlers. Please check system preferences.");
}

// What the palette's rows change, as seen from outside the palette.
struct Effects {
  OverlayKind overlay;
  ViewMode view;
  bool minimap;
  bool dark;
  std::string on_disk;
  std::string scope;
  std::string prompt;
  size_t panels;
  bool folder_panel;
  bool inline_blame;
  bool settings_drawn;  // the settings panel's title and first switch are on screen
  friend bool operator==(const Effects&, const Effects&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Effects& e) {
    return out << "overlay " << int(e.overlay) << ", view " << int(e.view) << ", minimap " << e.minimap << ", dark "
               << e.dark << ", on disk \"" << e.on_disk << "\", scope \"" << e.scope << "\", prompt \"" << e.prompt
               << "\", panels " << e.panels << (e.folder_panel ? " (folder)" : "") << ", blame " << e.inline_blame
               << ", settings drawn " << e.settings_drawn;
  }
};

// Every palette row, run by Enter in the palette, changes exactly what its command changes.
// Rows whose feature is not built yet are marked so here and must change nothing; the command
// table must agree, so building one of them fails this test until its row says what it does.
TEST_F(AssociationWindow, EveryPaletteRowDoesWhatItsCommandDoes) {
  temp.write("p/a.txt", "a\n");
  open(temp / "p");
  root->open_path("a.txt");
  root->shell_command_path = temp / "p/bin/vyr";  // never the real /usr/local/bin
  fs::create_directories(temp / "p/bin");
  idle();
  const auto effects = [&] {
    std::string prompt = window().current_prompt() ? window().current_prompt()->message : "";
    const auto& panels = platform.paths_panel_requests;
    return Effects{root->overlay_kind(),
                   root->view_mode,
                   root->settings->editor.show_minimap,
                   theme::theme_is_dark(),
                   testing::read_file(temp / "p/a.txt"),
                   root->search_scope,
                   prompt,
                   panels.size(),
                   !panels.empty() && panels.back().directories,
                   root->inline_blame,
                   drew("Preferences & Settings") && window().bounds_of("toggle-soft-wrap").has_value()};
  };
  struct Row {
    std::string_view title;
    bool built;
    std::function<void(Effects&)> change;
  };
  const auto opens = [](OverlayKind kind) { return [kind](Effects& e) { e.overlay = kind; }; };
  const Row rows[] = {
      {"System: Associate Default Extensions", true, [](Effects& e) { e.prompt = "Execution Failed"; }},
      {"Shell Command: Install 'vyr' command in PATH", true, [](Effects& e) { e.prompt = "CLI Command Installed"; }},
      {"Preferences: Open Settings", true,
       [](Effects& e) { e.overlay = OverlayKind::SettingsPanel, e.settings_drawn = true; }},
      {"File: Open Folder...", true, [](Effects& e) { ++e.panels, e.folder_panel = true; }},
      {"File: Open File...", true, [](Effects& e) { ++e.panels, e.folder_panel = false; }},
      {"File: Save", true, [](Effects& e) { e.on_disk = "xa\n"; }},
      {"Goto File...", true, opens(OverlayKind::FileFinder)},
      {"Goto Symbol in File...", true, opens(OverlayKind::SymbolFinder)},
      {"Find in Files...", true, [](Effects& e) { e.overlay = OverlayKind::ProjectSearch, e.scope = ""; }},
      {"Git: Switch Branch", true, [](Effects& e) { e.prompt = "Cannot switch branch"; }},
      {"Git: Diff Current File", true, [](Effects& e) { e.view = ViewMode::GitDiff; }},
      {"Git: Toggle Inline Blame", true, [](Effects& e) { e.inline_blame = !e.inline_blame; }},
      {"Git: Status", true, [](Effects& e) { e.view = ViewMode::GitDiff; }},
      {"View: Toggle Minimap", true, [](Effects& e) { e.minimap = !e.minimap; }},
      {"View: Toggle Sidebar", true, [](Effects& e) { e.view = ViewMode::Minimal; }},
      {"LSP: Code Actions...", true, opens(OverlayKind::CodeActions)},
      {"LSP: Find References", true, opens(OverlayKind::References)},
      {"LSP: Rename Symbol...", true, opens(OverlayKind::RenameBox)},
      {"Theme: Toggle Light/Dark", true, [](Effects& e) { e.dark = !e.dark; }},
  };
  const auto entries = palette_entries();
  ASSERT_EQ(entries.size(), std::size(rows));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.title);
    ASSERT_EQ(entries[i].title, row.title);
    const Command* command = find_command(entries[i].command);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->run != kNotBuilt, row.built);
    // Each row starts from the same place: a full layout, an unsaved edit, a search limited to the file.
    if (window().current_prompt()) window().answer_prompt(0);
    root->view_mode = ViewMode::Full;
    Buffer& buffer = root->active_buffer_mut();
    buffer.edit(0, buffer.char_count(), "xa\n");
    root->sync_tab_dirty();
    root->search_scope = "a.txt";
    press("cmd-k");
    for (size_t down = 0; down < i; ++down) key("down");
    Effects expected = effects();
    expected.overlay = OverlayKind::None;
    row.change(expected);
    key("enter");
    EXPECT_EQ(effects(), expected);
    // Only a row that saved is undone on disk: rewriting the file behind the buffer's back would
    // make the next save ask whether to overwrite a file changed by another program.
    if (testing::read_file(temp / "p/a.txt") != "a\n") temp.write("p/a.txt", "a\n");
  }
}

}  // namespace
}  // namespace vyr
