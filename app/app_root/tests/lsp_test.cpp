// Language servers through the real app window: documents, the four requests and their texts,
// edits, diagnostics, and servers that crash, stop reading or write garbage. The stand-in server
// plays rust-analyzer (not installable here); the others are the real servers of tests/lsp.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "app_root/tests/app_fixture.hpp"
#include "base/file_url.hpp"
#include "base/path_lookup.hpp"
#include "base/testing/deadline.hpp"
#include "base/testing/run_process.hpp"
#include "lsp/client.hpp"
#include "lsp/tests/lsp_test_support.hpp"
#include "theme/theme_mode.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

class LspWindow : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    std::filesystem::create_directories(temp / "bin");
    std::filesystem::create_symlink(VYR_LSP_STAND_IN, temp / "bin/rust-analyzer");
    const char* source = std::getenv("VYR_TEST_SOURCE_DIR");
    const char* path = std::getenv("PATH");
    path_ = std::make_unique<testing::ScopedEnv>(std::map<std::string, std::string>{
        {"PATH", (temp / "bin").string() + ":" + (source ? source : ".") +
                     "/tests/lsp/node_modules/.bin:" + (path ? path : "/usr/bin:/bin")},
        {"VYR_STAND_IN_MODE", ""}});
  }
  void TearDown() override { path_.reset(); }

  void stand_in_mode(const std::string& mode) { ::setenv("VYR_STAND_IN_MODE", mode.c_str(), 1); }

  // Runs the app until `done` holds (a server that never answers fails the test).
  template <typename Done>
  void wait_for(Done done, std::string_view what) {
    // The condition is tested before the clock, so a result that is already there passes without a
    // wait. On a timeout the failure is recorded and the function returns normally: the test goes
    // on, and its later checks may fail as a consequence.
    const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "waited " << testing::kPatience.count() << " s for " << what;
        return;
      }
      idle();
      // The server is another process and needs real time; without the pause this loop would spin
      // on the processor while it works.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Whether the full layout (status bar, tab strip, panes) draws `text`.
  bool drew(std::string_view text) {
    // The window is left in the full layout afterwards. The match is on one whole drawn text, so
    // "1 diagnostics" is not found inside "11 diagnostics".
    root().view_mode = ViewMode::Full;
    window().draw();
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }

  // A software-rendered screenshot of the full layout, written to the test's folder to be looked at.
  void shoot(const std::string& name) {
    root().view_mode = ViewMode::Full;
    window().draw();
    // Pictures go to the working folder and overwrite those of an earlier run. They are not
    // compared with anything: only a failure to render or to write one fails the test.
    auto shot = ui::screenshot(app, window());
    ASSERT_TRUE(shot) << shot.error();
    ASSERT_TRUE(ui::write_png(std::filesystem::current_path() / ("lsp_" + name + ".png"), *shot));
  }

  void click(const ui::ElementId& id) {
    // The click is aimed at the element's place in the last drawn frame, so an overlay that has
    // just been filled must be drawn first.
    window().draw();
    ui::simulate_click(window(), ui::center_of(window(), id));
    idle();
  }

  std::string hover_text() { return root().lsp_panel.hover_text; }
  bool hover_loading() { return root().lsp_panel.hover_loading; }

  // Holds the changed environment for the length of one test; TearDown ends it.
  std::unique_ptr<testing::ScopedEnv> path_;
};

TEST_F(LspWindow, DiagnosticsReachTheCodePaneAndTheStatusBar) {
  open("main.rs", "fn main() {}\nlet bad = 1;\n");
  wait_for([&] { return root().diagnostic_count == 1; }, "the stand-in's diagnostic");
  EXPECT_EQ(root().server_statuses.at("rust-analyzer"), ServerStatus::Running);
  EXPECT_TRUE(drew("1 diagnostics"));
  const auto* list = root().diagnostics.find(root().document_uri(root().active_index));
  ASSERT_TRUE(list && list->size() == 1u);
  // Server positions are zero-based: 1 is the second line, the one with "bad".
  EXPECT_EQ((*list)[0].range.start_line, 1u);
  EXPECT_EQ((*list)[0].severity, DiagnosticSeverity::Error);

  // An edit sends the new text; the server clears the diagnostic.
  place(2, 8);
  press("backspace backspace backspace");
  wait_for([&] { return root().diagnostic_count == 0; }, "the cleared diagnostics");
  EXPECT_TRUE(drew("0 diagnostics"));
}

TEST_F(LspWindow, DiagnosticsUnderAnotherSpellingOfTheUriReachTheDocument) {
  stand_in_mode("respell");  // escapes in lower-case hex, one unreserved char escaped
  open("main.rs", "let bad = 1;\n");
  temp.write("p/\u00e9 bad.rs", "bad\nbad\n");
  for (const auto& [name, count] : {std::pair{"main.rs", 1u}, std::pair{"\u00e9 bad.rs", 2u}}) {
    SCOPED_TRACE(name);
    root().open_path(name);
    wait_for([&] { return root().active_path() == name; }, "the file to show");
    // The lookup uses the window's own spelling of the URI, not the server's, so it succeeds only
    // if both spellings lead to the same document.
    const std::string uri = root().document_uri(root().active_index);
    wait_for([&] { return root().diagnostics.find(uri) != nullptr; }, "its diagnostics");
    EXPECT_EQ(root().diagnostics.find(uri)->size(), count);
    EXPECT_TRUE(drew(std::to_string(count) + " diagnostics"));
  }
}

TEST_F(LspWindow, HoverCardAsksTheServerAndShowsItsAnswer) {
  open("main.rs", "fn main() {}\n");
  place(1, 4);
  press("ctrl-l");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::HoverCard);
  wait_for([&] { return !hover_loading(); }, "the hover answer");
  EXPECT_EQ(hover_text(), "stand-in hover at 0:3");
  EXPECT_EQ(root().lsp_panel.hover_source, "rust-analyzer");
  EXPECT_TRUE(drew("stand-in hover at 0:3"));
}

TEST_F(LspWindow, HugeHoverAnswerIsKeptInPart) {
  stand_in_mode("long-hover");
  testing::ScopedEnv bytes(std::map<std::string, std::string>{{"VYR_STAND_IN_BYTES", "8000000"}});
  open("main.rs", "fn main() {}\n");
  press("ctrl-l");
  wait_for([&] { return !hover_loading(); }, "the hover answer");
  // Of 8,000,000 bytes at most 4,096 are kept. The lower bound makes sure that a useful part
  // remains and the answer is not simply dropped.
  EXPECT_LE(hover_text().size(), 4'096u);
  EXPECT_GT(hover_text().size(), 1'000u);
  EXPECT_TRUE(hover_text().starts_with(std::string(79, 'h') + "\n" + std::string(79, 'h') + "\n"));
  // A drawn row that is exactly "..." tells the reader that the text was cut.
  EXPECT_TRUE(drew("..."));
}

TEST_F(LspWindow, DiagnosticsFloodKeepsTheOpenDocumentsAndBoundsTheRest) {
  stand_in_mode("flood");
  testing::ScopedEnv count(std::map<std::string, std::string>{{"VYR_STAND_IN_COUNT", "1000"}});
  open("main.rs", "let bad = 1;\n");
  const std::string main_uri = root().document_uri(root().active_index);
  // No other wait follows, so the flood must have been taken in by the time this list shows.
  wait_for([&] { return root().diagnostics.find(main_uri) != nullptr; }, "the document's own diagnostics");
  EXPECT_EQ(root().diagnostics.document_count(), kKeptClosedDocuments + 1);
  EXPECT_EQ(root().diagnostics.find(main_uri)->size(), 1u);
  const std::string folder = main_uri.substr(0, main_uri.rfind('/') + 1);
  // The first of the 1,000 closed documents has made room for later ones; the last is still there
  // with all its entries.
  EXPECT_EQ(root().diagnostics.find(folder + "flood-0.rs"), nullptr);
  ASSERT_NE(root().diagnostics.find(folder + "flood-999.rs"), nullptr);
  EXPECT_EQ(root().diagnostics.find(folder + "flood-999.rs")->size(), 10u);
}

TEST_F(LspWindow, HoverCardWrapsItsTextAndNeverCoversTheHoveredLineOrTheStatusBar) {
  stand_in_mode("signature-hover");
  std::string text(300, 'w');
  for (int i = 0; i < 80; ++i) text += "\nline_" + std::to_string(i) + " = 1";
  open("main.rs", text + "\n");
  // The 300-char first line takes several display rows only while soft wrap is on, and the first
  // case needs that.
  ASSERT_TRUE(root().settings->editor.soft_wrap);
  struct Case {
    uint64_t line;
    bool above;  // the card would cross the status bar below the line
    const char* shot;
  };
  const Case cases[] = {{1, false, "hover_wrapped"}, {2, false, nullptr}, {30, true, "hover_bottom"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    press("escape");
    place(c.line, 3);
    root().scroll_y = 0;
    root().first_row = 0;
    window().draw();  // the rows the card is placed by
    press("ctrl-l");
    wait_for([&] { return !hover_loading(); }, "the hover answer");
    root().view_mode = ViewMode::Full;
    window().draw();
    auto card = window().bounds_of("hover-card");
    auto line = window().bounds_of(ui::ElementId("coderow", c.line));
    auto status = window().bounds_of("status-bar");
    ASSERT_TRUE(card && line && status);
    if (c.above) {
      EXPECT_LE(card->bottom(), line->top());
    } else {
      EXPECT_GE(card->top(), line->bottom());
    }
    EXPECT_LE(card->bottom(), status->top());
    EXPECT_LE(card->right(), window().viewport_size().width);
    // Every drawn row of the signature lies inside the card.
    int rows = 0;
    for (const ui::DrawnText& t : window().drawn_texts()) {
      if (!t.text.starts_with("(function)") && !t.text.starts_with("option_")) continue;
      ++rows;
      EXPECT_LE(t.bounds.right(), card->right()) << t.text;
    }
    // Guards the loop above: with no matching row it would check nothing, and fewer than five
    // would mean that the signature was not wrapped.
    EXPECT_GE(rows, 5);
    if (c.shot) {
      for (auto mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
        theme::set_theme_mode(mode);
        shoot(std::string(c.shot) + (mode == theme::ThemeMode::Dark ? "_dark" : "_light"));
      }
      // The theme is shared by the whole process, so the light one is put back for the cases that
      // follow.
      theme::set_theme_mode(theme::ThemeMode::Light);
    }
  }
}

TEST_F(LspWindow, HoverCardHangsBelowTheCursorRowUnderClosedFolds) {
  open("main.rs", "fn a() {\n    1\n}\nfn b() {}\n");
  ASSERT_TRUE(root().press_fold_marker(0));  // lines 2 and 3 hidden
  place(4, 1);
  // The request itself does not matter here: the anchor is read at once, without waiting for an
  // answer.
  press("ctrl-l");
  // The cursor line is the second display row: the card hangs below it.
  EXPECT_FLOAT_EQ(root().hover_anchor(window()).y, 84 + 18 * 1 + 18);
}

TEST_F(LspWindow, CodeActionEditIsAppliedAndACommandIsNot) {
  open("main.rs", "fn main() {}\n");
  press("ctrl-.");
  wait_for([&] { return !root().pending_code_actions; }, "the code actions");
  ASSERT_EQ(root().code_actions.size(), 2u);
  EXPECT_EQ(root().code_action_status, "2 action(s) from rust-analyzer.");
  root().apply_selected_code_action(1);
  EXPECT_EQ(root().code_action_status, "Command-only action is not supported yet: stand-in.run");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::CodeActions);
  press("up");
  press("enter");
  EXPECT_EQ(root().code_action_status, "Applied 1 edit(s).");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  EXPECT_EQ(text(), "// fixed\nfn main() {}\n");
  // A second apply of the same answer finds the text changed since the request.
  root().show_code_actions_overlay();
  root().apply_selected_code_action(0);
  EXPECT_EQ(root().code_action_status, "Code action not applied: main.rs changed since the request.");
  EXPECT_EQ(text(), "// fixed\nfn main() {}\n");
}

TEST_F(LspWindow, ServersNumberingAlikeEachGetTheirOwnAnswer) {
  // The stand-in plays a second server; its hover answers come late, so the other server's
  // answer with the same id arrives while the hover still waits.
  stand_in_mode("slow-hover");
  std::filesystem::create_symlink(VYR_LSP_STAND_IN, temp / "bin/bash-language-server");
  temp.write("p/run.sh", "echo hi\n");
  temp.write("p/other.rs", "fn other() {}\n    use_it();\n");
  open("main.rs", "fn main() {}\n");
  // Both servers are running before the two requests are sent, and each has seen one document,
  // which lets their request numbers coincide.
  root().open_path("run.sh");
  wait_for([&] { return root().active_path() == "run.sh"; }, "run.sh to open");

  root().open_path("main.rs");
  place(1, 4);
  root().request_hover();
  root().open_path("run.sh");
  root().show_references();
  ASSERT_TRUE(root().pending_hover && root().pending_references);
  // Checks the setup rather than the result: each client numbers its own requests, and only with
  // equal ids does the test show that an answer is matched by its server as well as by its id.
  EXPECT_EQ(root().pending_hover->id, root().pending_references->id);
  wait_for([&] { return !root().pending_hover && !root().pending_references; }, "both answers");
  EXPECT_EQ(hover_text(), "stand-in hover at 0:3");
  EXPECT_EQ(root().lsp_panel.hover_source, "rust-analyzer");
  EXPECT_EQ(root().references_status, "1 reference(s) from bash-language-server.");
}

TEST_F(LspWindow, ReferenceInAFileNotOpenLandsAtItsLineAndCharColumn) {
  open("main.rs", "fn main() {}\n");
  // The server's place is line 1, UTF-16 character 4.
  struct Case {
    std::string line;
    std::string shown;
    uint64_t column;
  };
  // Character 4 becomes a one-based char column. Four spaces, or two "é" and two spaces, are four
  // chars and give 5; two emoji are four units but two chars and give 3. The shown text loses its
  // leading blanks only, and the column still counts them.
  const Case cases[] = {
      {"    use_it();", "use_it();", 5},
      {"\u00e9\u00e9  use_it();", "\u00e9\u00e9  use_it();", 5},
      // Two chars outside the BMP are four UTF-16 units.
      {"\U0001F600\U0001F600use_it();", "\U0001F600\U0001F600use_it();", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The file has no tab, so the row's text has to come from the disk; each case rewrites it
    // before asking again.
    temp.write("p/other.rs", "fn other() {}\n" + c.line + "\n");
    press("shift-f12");
    wait_for([&] { return !root().pending_references; }, "the references");
    ASSERT_EQ(root().references.size(), 1u);
    EXPECT_EQ(root().references[0].path, "other.rs");
    EXPECT_EQ(root().references[0].line_text, c.shown);
    EXPECT_EQ(root().references[0].column, c.column);
    press("escape");
  }
  press("shift-f12");
  wait_for([&] { return !root().pending_references; }, "the references");
  press("enter");
  wait_for([&] { return root().active_path() == "other.rs"; }, "other.rs to open");
  // The file still holds the last case's text, so the cursor lands after the two emoji, at column
  // 3.
  EXPECT_EQ(cursor(), (testing::Cursor{2, 3}));
}

TEST_F(LspWindow, EveryFileAnEditChangesIsSentWithItsEditedText) {
  const auto log = temp / "sent.log";
  testing::ScopedEnv logging(std::map<std::string, std::string>{{"VYR_STAND_IN_LOG", log.string()}});
  temp.write("p/other.rs", "fn other() {}\n");
  temp.write("p/third.rs", "fn third() {}\n");
  open("main.rs", "fn main() {}\n");
  // other.rs open but not shown: its tab is not the active one.
  root().open_path("other.rs");
  wait_for([&] { return root().active_path() == "other.rs"; }, "other.rs to open");
  root().open_path("main.rs");
  wait_for([&] { return root().active_path() == "main.rs"; }, "main.rs to show");
  place(1, 4);
  root().submit_rename("to:third.rs");
  wait_for([&] { return !root().pending_rename; }, "the rename");
  ASSERT_EQ(root().rename_status, "Applied 2 edit(s).");
  // What the server holds of each edited file is its text in the window.
  auto last_text = [&](const std::string& name) {
    std::optional<std::string> text;
    const std::string uri = path_to_uri(root().root / name);
    for (const auto& m : testing::logged_messages(log)) {
      const auto params = m.value("params", nlohmann::json::object());
      if (params.value("textDocument", nlohmann::json::object()).value("uri", "") != uri) continue;
      if (m["method"] == "textDocument/didOpen") text = params["textDocument"]["text"];
      if (m["method"] == "textDocument/didChange") text = params["contentChanges"][0]["text"];
    }
    return text;
  };
  // The rename is finished in the window before the server has been told, so the log is read again
  // until both texts are there.
  wait_for([&] { return last_text("third.rs") && last_text("other.rs") == "xfn other() {}\n"; }, "the edited texts");
  EXPECT_EQ(last_text("third.rs"), "owned\nfn third() {}\n");
  EXPECT_EQ(last_text("other.rs"), "xfn other() {}\n");
}

TEST_F(LspWindow, ClickOnACodeActionOrAReferenceRowActsAsEnter) {
  temp.write("p/other.rs", "fn other() {}\n    use_it();\n");
  open("main.rs", "fn main() {}\n");
  press("ctrl-.");
  wait_for([&] { return !root().pending_code_actions; }, "the code actions");
  // Rows are numbered from zero, in the order of the server's answer.
  click(ui::ElementId("code-action", 0));
  EXPECT_EQ(root().code_action_status, "Applied 1 edit(s).");
  EXPECT_EQ(text(), "// fixed\nfn main() {}\n");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);

  press("shift-f12");
  wait_for([&] { return !root().pending_references; }, "the references");
  click(ui::ElementId("reference", 0));
  wait_for([&] { return root().active_path() == "other.rs"; }, "other.rs to open");
  EXPECT_EQ(cursor(), (testing::Cursor{2, 5}));
}

TEST_F(LspWindow, RenameWithOverlappingEditsChangesNothingAndInsertsKeepTheServersOrder) {
  temp.write("p/other.rs", "fn other() {}\n");
  open("main.rs", "fn main() {}\n");
  place(1, 4);
  // The answer to "overlap" edits other.rs cleanly, then main.rs twice over one place.
  root().show_rename();
  root().submit_rename("overlap");
  wait_for([&] { return !root().pending_rename; }, "the refused rename");
  EXPECT_EQ(root().rename_status, "Rename not applied: edits overlap in main.rs.");
  EXPECT_EQ(text(), "fn main() {}\n");
  // other.rs was not given a tab although its own edits were fine: the whole answer is checked
  // before the first edit is made.
  EXPECT_EQ(root().tabs.size(), 1u);
  // The box stays open with the reason.
  EXPECT_EQ(root().overlay_kind(), OverlayKind::RenameBox);
  EXPECT_TRUE(drew("Rename not applied: edits overlap in main.rs."));

  // Three inserts at one place: "<", the name, ">".
  root().submit_rename("start");
  wait_for([&] { return !root().pending_rename; }, "the rename");
  EXPECT_EQ(root().rename_status, "Applied 3 edit(s).");
  // The three inserts share one position and must stay in the order of the answer. Each put in
  // front of the one before would give ">start<main".
  EXPECT_EQ(text(), "fn <start>main() {}\n");
}

// The stand-in computes a rename from the texts it was sent: every use of the name in every
// document it holds. A text that took the place of one it holds must reach it before the
// request, with a version it has not seen, or the edits land on the wrong lines of the new text.
TEST_F(LspWindow, RenameAfterATextWasReplacedFitsTheNewText) {
  stand_in_mode("rename-words");
  const std::filesystem::path log = temp / "stand_in.log";
  testing::ScopedEnv logged({{"VYR_STAND_IN_LOG", log.string()}});
  open("main.rs", "fn main() {}\n");
  auto show = [&](const std::string& key) {
    root().open_path(key);
    wait_for([&] { return root().active_path() == key; }, key + " to open");
    idle();  // a frame: the server is sent the text
    // An assertion in a lambda leaves only the lambda, so the test itself would go on after a
    // failure here. It checks that the window counts the document as opened at the server.
    ASSERT_TRUE(root().opened_documents.contains(root().document_uri(root().active_index))) << key;
  };
  // Tabs with unsaved edits are not meant here: the cases use this after changing on disk a file
  // whose tab is clean.
  auto reload = [&] {
    root().reload_clean_tabs();
    idle();
  };
  struct Case {
    std::string name;
    std::map<std::string, std::string> files;  // as first opened, in this order
    std::function<void()> replace;             // ends with the rename's file active
    testing::Cursor on_name;
    std::string new_name;
    std::map<std::string, std::string> saved;  // the files after the rename and a save
  };
  const std::vector<Case> cases = {
      {"read again after another program changed it",
       {{"r.rs", "fn one() {}\nfn two() { one(); }\n"}},
       [&] {
         temp.write("p/r.rs", "use std::io;\nfn one() {}\nfn two() { one(); }\n");
         reload();
       },
       {2, 5},
       "uno",
       {{"r.rs", "use std::io;\nfn uno() {}\nfn two() { uno(); }\n"}}},
      {"opened again after its edits were thrown away",
       {{"d.rs", "fn three() {}\nfn four() { three(); }\n"}},
       [&] {
         place(1, 1);
         // Two edits move the document's version on before the tab is closed, so the text opened
         // again has to get a version above those already sent.
         type("// draft\n");
         type("// more\n");
         press("cmd-w");
         ASSERT_NE(window().current_prompt(), nullptr);
         window().answer_prompt(1);  // Don't Save
         idle();
         show("d.rs");
       },
       {1, 5},
       "tres",
       {{"d.rs", "fn tres() {}\nfn four() { tres(); }\n"}}},
      {"read again while another tab was active",
       {{"u.rs", "pub fn five() {}\n"}, {"v.rs", "fn six() { five(); }\n"}},
       [&] {
         temp.write("p/u.rs", "// moved\npub fn five() {}\n");
         reload();
       },
       {1, 13},
       "cinco",
       {{"u.rs", "// moved\npub fn cinco() {}\n"}, {"v.rs", "fn six() { cinco(); }\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [key, text] : c.files) {
      temp.write("p/" + key, text);
      show(key);
    }
    // The replacement leaves the file with the name active, so the cursor is placed in the right
    // buffer.
    c.replace();
    place(c.on_name.first, c.on_name.second);
    root().show_rename();
    root().submit_rename(c.new_name);
    wait_for([&] { return !root().pending_rename; }, "the rename");
    for (const auto& [key, text] : c.saved) {
      // Saving takes a tab's index, and the index depends on the tabs opened by earlier cases, so
      // the tab is found by its path.
      auto tab = std::ranges::find(root().tabs, key, &Tab::path);
      ASSERT_NE(tab, root().tabs.end()) << key;
      root().save_in_place(static_cast<uint64_t>(tab - root().tabs.begin()));
      EXPECT_EQ(testing::read_file(temp / "p" / key), text) << key;
    }
  }
  // A server never meets a document's version twice, nor an older one after a newer.
  std::map<std::string, int64_t> last;
  std::ifstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const auto message = nlohmann::json::parse(line);
    const std::string method = message.value("method", "");
    if (method != "textDocument/didOpen" && method != "textDocument/didChange") continue;
    const auto& document = message["params"]["textDocument"];
    const std::string uri = document["uri"];
    const int64_t version = document["version"];
    if (last.contains(uri)) {
      // A didOpen is held to the same rule as a didChange: closing and opening a document again
      // must not start its versions afresh. Equal versions fail too.
      EXPECT_GT(version, last[uri]) << method << " " << uri;
    }
    last[uri] = version;
  }
  // main.rs, r.rs, d.rs, u.rs and v.rs: the count proves that the loop above saw every document.
  EXPECT_EQ(last.size(), 5u);
}

TEST_F(LspWindow, EditOfAFileOutsideTheWorkspaceIsRefusedWhole) {
  temp.write("p/other.rs", "fn other() {}\n");
  temp.write("outside.rs", "fn outside() {}\n");
  std::filesystem::create_symlink(temp / "outside.rs", temp / "p/link.rs");
  open("main.rs", "fn main() {}\n");
  const std::string outside = (temp / "outside.rs").string();
  struct Case {
    std::string target;  // the second file the server edits, after p/other.rs
    std::string named;   // the path the refusal names
  };
  // The targets cover an absolute URI, a relative path, the same path with escaped dots, and a
  // link. Each has to be judged by the file it finally leads to, since neither its spelling nor
  // its folder tells.
  const Case cases[] = {
      {"file:///etc/passwd", "/etc/passwd"},
      {"../outside.rs", outside},
      {"%2E%2E/outside.rs", outside},
      {path_to_uri(temp / "outside.rs"), outside},
      // Inside as spelled, outside where it lives: named where it lives.
      {"link.rs", outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    place(1, 4);
    root().show_rename();
    root().submit_rename("to:" + c.target);
    wait_for([&] { return !root().pending_rename; }, "the refused rename");
    EXPECT_EQ(root().rename_status, "Rename not applied: " + c.named + " is outside the workspace.");
    EXPECT_EQ(text(), "fn main() {}\n");
    // p/other.rs comes first in the answer and lies inside, yet it gets no tab: one target outside
    // refuses the edit as a whole.
    EXPECT_EQ(root().tabs.size(), 1u);
  }
  EXPECT_EQ(testing::read_file(temp / "outside.rs"), "fn outside() {}\n");

  // The same edit of a file inside is applied.
  temp.write("p/inside.rs", "fn inside() {}\n");
  root().submit_rename("to:inside.rs");
  wait_for([&] { return !root().pending_rename; }, "the rename");
  EXPECT_EQ(root().rename_status, "Applied 2 edit(s).");
  // main.rs, other.rs and inside.rs: files that had no tab get one when they are edited.
  EXPECT_EQ(root().tabs.size(), 3u);
}

TEST_F(LspWindow, EveryRenameAndCodeActionOutcomeIsShownAfterItsOverlayCloses) {
  temp.write("p/other.rs", "fn other() {}\n");
  open("main.rs", "fn main() {}\n");
  struct Case {
    std::string name;
    bool type_after_closing;  // the box closed and a char typed before the answer can arrive
    std::string shown;
    OverlayKind overlay_after;
  };
  // The cases run on one buffer. The "x" typed in the second stays in the text, and the third
  // shows that a new request made after it is applied.
  const Case cases[] = {
      {"overlap", false, "Rename not applied: edits overlap in main.rs.", OverlayKind::RenameBox},
      {"fresh", true, "Rename not applied: main.rs changed since the request.", OverlayKind::None},
      {"fresh", false, "Applied 3 edit(s).", OverlayKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(1, 4);
    root().show_rename();
    root().submit_rename(c.name);
    if (c.type_after_closing) {
      // Both before the app runs again, so before the answer is applied.
      root().close_overlay();
      root().insert_text("x");
    }
    wait_for([&] { return !root().pending_rename; }, "the rename answer");
    EXPECT_EQ(root().overlay_kind(), c.overlay_after);
    // With the box gone, the text found next has to be drawn somewhere else, so the outcome
    // outlives its overlay.
    root().close_overlay();
    EXPECT_TRUE(drew(c.shown));
    if (c.type_after_closing) shoot("rename_refused_status");
  }

  // Enter on a command-only action shows why nothing happened, while the rows stay listed.
  press("ctrl-.");
  wait_for([&] { return !root().pending_code_actions; }, "the code actions");
  press("down");
  press("enter");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::CodeActions);
  EXPECT_TRUE(drew("Command-only action is not supported yet: stand-in.run"));
  press("escape");
  EXPECT_TRUE(drew("Command-only action is not supported yet: stand-in.run"));
}

TEST_F(LspWindow, NoServerRowAndMissingProgram) {
  open("a.toml", "x = 1\n");
  press("ctrl-l");
  // There is nothing to wait for: with no server to ask, the card is filled while the key is
  // handled.
  EXPECT_EQ(hover_text(), "No LSP server is configured for Toml.");
  EXPECT_EQ(root().lsp_panel.hover_source, "unsupported");

  // Only our folder on PATH: a toolchain installer may have put a rust-analyzer elsewhere.
  std::filesystem::remove(temp / "bin/rust-analyzer");
  ::setenv("PATH", (temp / "bin").c_str(), 1);
  temp.write("p/m.rs", "fn m() {}\n");
  root().open_path("m.rs");
  wait_for([&] { return root().active_path() == "m.rs"; }, "m.rs to open");
  press("ctrl-l");
  // A failed search for the program is also answered at once, with the name of the program in the
  // text.
  EXPECT_EQ(hover_text(), "rust-analyzer is missing.");
  // Tried once: installing the program later changes nothing while the window lives.
  std::filesystem::create_symlink(VYR_LSP_STAND_IN, temp / "bin/rust-analyzer");
  press("ctrl-l");
  EXPECT_EQ(hover_text(), "rust-analyzer is missing.");
  EXPECT_TRUE(drew("missing"));
}

TEST_F(LspWindow, CrashedServerEndsItsRequestAndTheEditorGoesOn) {
  stand_in_mode("crash");
  open("main.rs", "fn main() {}\n");
  press("ctrl-l");
  // The mode ends the server on the hover. The status has an entry from the moment main.rs was
  // opened; at() would throw without one.
  wait_for([&] { return root().server_statuses.at("rust-analyzer") == ServerStatus::Exited; }, "the crash");
  EXPECT_EQ(hover_text(), "rust-analyzer is exited.");
  EXPECT_FALSE(hover_loading());
  press("escape");
  type("x");
  EXPECT_EQ(text(), "xfn main() {}\n");
  press("ctrl-l");
  EXPECT_EQ(root().lsp_panel.hover_source, "error");
  // A request made after the end fails while it is being sent. Only the start of the text is
  // compared, as the rest is the system's error.
  EXPECT_TRUE(hover_text().starts_with("LSP I/O error: ")) << hover_text();
}

TEST_F(LspWindow, DeadServerEndsEveryPendingRequestWithItsText) {
  stand_in_mode("mute-crash");  // answers nothing, ends on the first hover
  open("main.rs", "fn main() {}\n");
  place(1, 4);
  root().request_references();
  root().request_code_actions();
  root().submit_rename("renamed");
  // The hover has to come last because it ends the server: the three requests before it must be
  // waiting at that moment.
  root().request_hover();
  struct Kind {
    const char* name;
    // A reference, not a copy: the list is built while the requests are pending and read after the
    // crash.
    std::optional<PendingRequest>& pending;
    std::function<std::string()> shown;
  };
  const Kind kinds[] = {
      {"references", root().pending_references, [&] { return root().references_status; }},
      {"code actions", root().pending_code_actions, [&] { return root().code_action_status; }},
      {"rename", root().pending_rename, [&] { return root().rename_status; }},
      {"hover", root().pending_hover, [&] { return hover_text(); }},
  };
  wait_for([&] { return root().server_statuses.at("rust-analyzer") == ServerStatus::Exited; }, "the crash");
  for (const Kind& kind : kinds) {
    EXPECT_FALSE(kind.pending) << kind.name;
    EXPECT_EQ(kind.shown(), "rust-analyzer is exited.") << kind.name;
  }
  EXPECT_FALSE(hover_loading());
}

TEST_F(LspWindow, ServerThatEndsAtStartFailsWithItsExitStatusAndLastError) {
  stand_in_mode("exit-at-start");
  open("main.rs", "fn main() {}\n");
  press("ctrl-l");
  wait_for(
      [&] {
        window().draw();  // no event wakes the window: the end is seen when it next looks
        // A server that ends before it is ready counts as Failed and its status and last error
        // line are reported, whereas one that crashes in use counts as Exited.
        return root().server_statuses.at("rust-analyzer") == ServerStatus::Failed;
      },
      "the failure");
  const std::string failure = "rust-analyzer exited with status 127: node: not found";
  EXPECT_EQ(hover_text(), failure);
  EXPECT_FALSE(hover_loading());
  // Asking again gives the stored failure instead of a new or shorter text.
  press("ctrl-l");
  EXPECT_EQ(hover_text(), failure);
  EXPECT_TRUE(drew("failed"));
}

TEST_F(LspWindow, GarbageFailsTheServerWithItsText) {
  stand_in_mode("garbage");
  open("main.rs", "fn main() {}\n");
  // No request is needed: output without a proper header fails the server as soon as it is read.
  wait_for([&] { return root().server_statuses.at("rust-analyzer") == ServerStatus::Failed; }, "the failure");
  press("ctrl-l");
  EXPECT_EQ(hover_text(), "LSP I/O error: missing Content-Length header");
  EXPECT_TRUE(drew("failed"));
}

TEST_F(LspWindow, ServerThatStopsReadingNeverStallsTyping) {
  stand_in_mode("stop-reading");
  std::string big;
  // About 143 kB in all, more than the 64 KiB that a Linux pipe holds by default. A single copy of
  // the text therefore fills the pipe when the server does not read.
  for (int i = 0; i < 3000; ++i) big += "let value_" + std::to_string(i) + " = 1; // padding to fill the pipe\n";
  open("main.rs", big);
  auto& client = *root().lsp_clients.at("rust-analyzer");
  // A write that blocks on the full pipe never returns, so each keystroke gets its own bound: a busy
  // machine makes every key slower, yet no key takes a minute unless it is stuck.
  for (int i = 0; i < 40; ++i)
    testing::finish_within(std::chrono::seconds(60), "a keystroke while the server does not read", [&] { type("b"); });
  // The keys went in at the start of the text, so the edits were made although the server took
  // none of them.
  EXPECT_EQ(text().substr(0, 3), "bbb");
  // Each keystroke's text replaced the one before it in the queue: at most one waits.
  EXPECT_LE(client.waiting_messages(), 1u);
}

TEST_F(LspWindow, ServersDieWithTheirWorkspaceAndTheirWindow) {
  open("main.rs", "fn main() {}\n");
  const pid_t first = root().lsp_clients.at("rust-analyzer")->pid();
  temp.write("q/main.rs", "fn q() {}\n");
  root().replace_workspace(temp / "q", std::nullopt);
  errno = 0;
  // Signal 0 only asks whether the process exists. ESRCH means that it has ended and was also
  // waited for, since a zombie would still be found. There is no wait before it, so the old server
  // must be gone when replace_workspace returns.
  EXPECT_EQ(::kill(first, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(root().server_statuses.empty());
  EXPECT_EQ(root().lsp_panel.hover_text, "No hover request yet.");

  root().open_path("main.rs");
  wait_for([&] { return root().lsp_clients.contains("rust-analyzer"); }, "the new workspace's server");
  const pid_t second = root().lsp_clients.at("rust-analyzer")->pid();
  root().close_window();
  // Here the app runs once after the close, and the server has to be gone after that.
  idle();
  errno = 0;
  EXPECT_EQ(::kill(second, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// ---- real servers ----

// Why `command`, a node language server, cannot run here.
std::optional<std::string> missing_server(const std::string& command) {
  // Node is looked for first because the servers are node programs: with the command there but no
  // node, they would fail at their start.
  if (!find_executable("node")) return "node is not installed: the language servers need it";
  if (!find_executable(command)) return command + " is not on PATH (scripts/test installs the pinned servers)";
  return std::nullopt;
}

// Starts each test with pyright running on two files that both use greet, after its first
// diagnostics have arrived. The base SetUp must run first, since it puts the pinned servers on
// PATH, and a skip in SetUp keeps the test body from running. other.py is written before the
// server starts and gets no tab.
class PyrightWindow : public LspWindow {
 protected:
  void SetUp() override {
    LspWindow::SetUp();
    if (auto missing = missing_server("pyright-langserver")) GTEST_SKIP() << *missing;
    temp.write("p/other.py", "from main import greet\n\ngreet('b')\n");
    open("main.py", "def greet(name: str) -> str:\n    return 'hi ' + name\n\n\ngreet('a')\nprint(nowhere)\n");
    wait_for([&] { return root().diagnostic_count > 0; }, "pyright's first diagnostics");
  }
};

TEST_F(PyrightWindow, UndefinedNameIsAnErrorAndHoverShowsTheSignature) {
  const auto* list = root().diagnostics.find(root().document_uri(root().active_index));
  ASSERT_TRUE(list && list->size() == 1u);
  EXPECT_EQ((*list)[0].severity, DiagnosticSeverity::Error);
  // Zero-based: the sixth line, print(nowhere).
  EXPECT_EQ((*list)[0].range.start_line, 5u);
  place(5, 2);
  press("ctrl-l");
  wait_for([&] { return !hover_loading(); }, "pyright's hover");
  EXPECT_NE(hover_text().find("def greet(name: str) -> str"), std::string::npos) << hover_text();
  EXPECT_EQ(root().lsp_panel.hover_source, "pyright");
  EXPECT_TRUE(drew("(function) def greet(name: str) -> str"));
  shoot("hover");
}

TEST_F(PyrightWindow, ReferencesListEveryUseAndEnterOpensOne) {
  place(1, 6);
  press("shift-f12");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::References);
  // The definition and the call in main.py, the import and the call in other.py.
  wait_for([&] { return root().references.size() == 4; }, "four references");
  EXPECT_EQ(root().references_status, "4 reference(s) from pyright.");
  shoot("references");
  auto other = std::ranges::find(root().references, std::string("other.py"), &ReferenceRow::path);
  ASSERT_NE(other, root().references.end());
  EXPECT_EQ(other->line_text, "from main import greet");
  // "from main import " is 17 chars long, so the name starts at column 18. The first row of
  // other.py is the import.
  EXPECT_EQ(other->column, 18u);
  root().select_reference(static_cast<uint64_t>(other - root().references.begin()));
  wait_for([&] { return root().active_path() == "other.py"; }, "other.py to open");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  EXPECT_EQ(cursor(), (testing::Cursor{1, 18}));
}

TEST_F(PyrightWindow, RenameEditsAFileThatIsNotOpenAsADirtyTab) {
  place(1, 6);
  press("f2");
  ASSERT_EQ(root().overlay_kind(), OverlayKind::RenameBox);
  EXPECT_EQ(std::get<RenameBoxOverlay>(root().overlay).query, "greet");
  std::get<RenameBoxOverlay>(root().overlay).query = "welcome";
  // The query was set directly, so its cursor still belongs to "greet" and has to be set anew for
  // the longer text.
  root().reset_query_cursor();
  shoot("rename");
  press("enter");
  wait_for([&] { return root().rename_status.starts_with("Applied"); }, "the rename");
  EXPECT_EQ(root().rename_status, "Applied 4 edit(s).");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  EXPECT_EQ(root().active_path(), "main.py");
  EXPECT_EQ(text().substr(0, 12), "def welcome(");
  ASSERT_EQ(root().tabs.size(), 2u);
  EXPECT_EQ(root().tabs[1].path, "other.py");
  EXPECT_TRUE(root().tabs[1].dirty);
  EXPECT_EQ(root().buffers[1].text(), "from main import welcome\n\nwelcome('b')\n");
  // A rename changes buffers only: other.py is a dirty tab and its file stays as it was until it
  // is saved.
  EXPECT_EQ(testing::read_file(temp / "p/other.py"), "from main import greet\n\ngreet('b')\n");
}

TEST_F(PyrightWindow, RenameAnsweredAfterMoreTypingIsRefused) {
  place(1, 6);
  press("f2");
  // The text changes before the answer can arrive: both happen before the app runs again.
  root().submit_rename("welcome");
  root().close_overlay();
  place(3, 1);
  // The char goes on an empty line far from the name. The rename is refused all the same, because
  // any change since the request counts, not just one that touches the edits.
  root().insert_text("#");
  wait_for([&] { return !root().pending_rename; }, "the rename answer");
  EXPECT_EQ(root().rename_status, "Rename not applied: main.py changed since the request.");
  EXPECT_EQ(text().substr(0, 10), "def greet(");
}

// Skips its tests when node or the server is absent; otherwise each test opens its own files.
class TypeScriptWindow : public LspWindow {
 protected:
  void SetUp() override {
    LspWindow::SetUp();
    if (auto missing = missing_server("typescript-language-server")) GTEST_SKIP() << *missing;
  }
};

TEST_F(TypeScriptWindow, CodeActionsListWhatTheServerOffers) {
  open("a.ts", "const total: number = 2;\nexport const twice = totl * 2;\n");
  // The server finds its quick fixes by the diagnostic's code sent back with the request.
  wait_for([&] { return root().diagnostics.find(root().document_uri(root().active_index)) != nullptr; }, "the type error");
  root().selections = {{{2, 22}, {2, 30}}};  // "totl * 2"
  press("ctrl-.");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::CodeActions);
  wait_for([&] { return !root().pending_code_actions; }, "the code actions");
  // The server may offer other actions as well, so one title is looked for and the count is left
  // open.
  EXPECT_TRUE(std::ranges::any_of(root().code_actions, [](const CodeActionItem& item) {
    return item.title == "Change spelling to 'total'";
  })) << root().code_action_status;
  EXPECT_TRUE(root().code_action_status.ends_with("action(s) from typescript-language-server."))
      << root().code_action_status;
  shoot("code_actions");
}

TEST_F(TypeScriptWindow, JavaScriptReusesTheTypeScriptServer) {
  temp.write("p/b.js", "function twice(x) { return x * 2; }\ntwice(2);\n");
  open("a.ts", "export const n: number = 1;\n");
  wait_for([&] { return root().lsp_clients.contains("typescript-language-server"); }, "the server");
  const pid_t pid = root().lsp_clients.at("typescript-language-server")->pid();
  root().open_path("b.js");
  wait_for([&] { return root().active_path() == "b.js"; }, "b.js to open");
  place(2, 2);
  press("ctrl-l");
  wait_for([&] { return !hover_loading(); }, "the hover answer");
  EXPECT_NE(hover_text().find("function twice(x: any): number"), std::string::npos) << hover_text();
  // Still one client with the same process id, now holding both documents: a server is shared by
  // the languages it serves, not started for each.
  EXPECT_EQ(root().lsp_clients.size(), 1u);
  EXPECT_EQ(root().lsp_clients.at("typescript-language-server")->pid(), pid);
  EXPECT_EQ(root().opened_documents.size(), 2u);
}

}  // namespace
}  // namespace vyr
