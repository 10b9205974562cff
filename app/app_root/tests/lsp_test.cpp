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

  // Runs the app until `done` holds (at most 60 s: a server that never answers fails the test).
  template <typename Done>
  void wait_for(Done done, std::string_view what) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "waited 60 s for " << what;
        return;
      }
      idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Whether the full layout (status bar, tab strip, panes) draws `text`.
  bool drew(std::string_view text) {
    root().view_mode = ViewMode::Full;
    window().draw();
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }

  // A software-rendered screenshot of the full layout, written to the test's folder to be looked at.
  void shoot(const std::string& name) {
    root().view_mode = ViewMode::Full;
    window().draw();
    auto shot = ui::screenshot(app, window());
    ASSERT_TRUE(shot) << shot.error();
    ASSERT_TRUE(ui::write_png(std::filesystem::current_path() / ("lsp_" + name + ".png"), *shot));
  }

  std::string hover_text() { return root().lsp_panel.hover_text; }
  bool hover_loading() { return root().lsp_panel.hover_loading; }

  std::unique_ptr<testing::ScopedEnv> path_;
};

TEST_F(LspWindow, DiagnosticsReachTheCodePaneAndTheStatusBar) {
  open("main.rs", "fn main() {}\nlet bad = 1;\n");
  wait_for([&] { return root().diagnostic_count == 1; }, "the stand-in's diagnostic");
  EXPECT_EQ(root().server_statuses.at("rust-analyzer"), ServerStatus::Running);
  EXPECT_TRUE(drew("1 diagnostics"));
  const auto& list = root().diagnostics.at(root().document_uri(root().active_index));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].range.start_line, 1u);
  EXPECT_EQ(list[0].severity, DiagnosticSeverity::Error);

  // An edit sends the new text; the server clears the diagnostic.
  place(2, 8);
  press("backspace backspace backspace");
  wait_for([&] { return root().diagnostic_count == 0; }, "the cleared diagnostics");
  EXPECT_TRUE(drew("0 diagnostics"));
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

TEST_F(LspWindow, HoverCardHangsBelowTheCursorRowUnderClosedFolds) {
  open("main.rs", "fn a() {\n    1\n}\nfn b() {}\n");
  ASSERT_TRUE(root().press_fold_marker(0));  // lines 2 and 3 hidden
  place(4, 1);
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
  root().open_path("run.sh");
  wait_for([&] { return root().active_path() == "run.sh"; }, "run.sh to open");

  root().open_path("main.rs");
  place(1, 4);
  root().request_hover();
  root().open_path("run.sh");
  root().show_references();
  ASSERT_TRUE(root().pending_hover && root().pending_references);
  EXPECT_EQ(root().pending_hover->id, root().pending_references->id);
  wait_for([&] { return !root().pending_hover && !root().pending_references; }, "both answers");
  EXPECT_EQ(hover_text(), "stand-in hover at 0:3");
  EXPECT_EQ(root().lsp_panel.hover_source, "rust-analyzer");
  EXPECT_EQ(root().references_status, "1 reference(s) from bash-language-server.");
}

TEST_F(LspWindow, ReferenceInAFileNotOpenLandsAtItsLineAndColumn) {
  temp.write("p/other.rs", "fn other() {}\n    use_it();\n");
  open("main.rs", "fn main() {}\n");
  press("shift-f12");
  wait_for([&] { return !root().pending_references; }, "the references");
  ASSERT_EQ(root().references.size(), 1u);
  EXPECT_EQ(root().references[0].path, "other.rs");
  EXPECT_EQ(root().references[0].line_text, "use_it();");
  press("enter");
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
  EXPECT_EQ(root().tabs.size(), 1u);

  // Three inserts at one place: "<", the name, ">".
  root().submit_rename("start");
  wait_for([&] { return !root().pending_rename; }, "the rename");
  EXPECT_EQ(root().rename_status, "Applied 3 edit(s).");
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
    ASSERT_TRUE(root().opened_documents.contains(root().document_uri(root().active_index))) << key;
  };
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
    c.replace();
    place(c.on_name.first, c.on_name.second);
    root().show_rename();
    root().submit_rename(c.new_name);
    wait_for([&] { return !root().pending_rename; }, "the rename");
    for (const auto& [key, text] : c.saved) {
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
      EXPECT_GT(version, last[uri]) << method << " " << uri;
    }
    last[uri] = version;
  }
  EXPECT_EQ(last.size(), 5u);
}

TEST_F(LspWindow, NoServerRowAndMissingProgram) {
  open("a.toml", "x = 1\n");
  press("ctrl-l");
  EXPECT_EQ(hover_text(), "No LSP server is configured for Toml.");
  EXPECT_EQ(root().lsp_panel.hover_source, "unsupported");

  // Only our folder on PATH: a toolchain installer may have put a rust-analyzer elsewhere.
  std::filesystem::remove(temp / "bin/rust-analyzer");
  ::setenv("PATH", (temp / "bin").c_str(), 1);
  temp.write("p/m.rs", "fn m() {}\n");
  root().open_path("m.rs");
  wait_for([&] { return root().active_path() == "m.rs"; }, "m.rs to open");
  press("ctrl-l");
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
  wait_for([&] { return root().server_statuses.at("rust-analyzer") == ServerStatus::Exited; }, "the crash");
  EXPECT_EQ(hover_text(), "rust-analyzer is exited.");
  EXPECT_FALSE(hover_loading());
  press("escape");
  type("x");
  EXPECT_EQ(text(), "xfn main() {}\n");
  press("ctrl-l");
  EXPECT_EQ(root().lsp_panel.hover_source, "error");
  EXPECT_TRUE(hover_text().starts_with("LSP I/O error: ")) << hover_text();
}

TEST_F(LspWindow, GarbageFailsTheServerWithItsText) {
  stand_in_mode("garbage");
  open("main.rs", "fn main() {}\n");
  wait_for([&] { return root().server_statuses.at("rust-analyzer") == ServerStatus::Failed; }, "the failure");
  press("ctrl-l");
  EXPECT_EQ(hover_text(), "LSP I/O error: missing Content-Length header");
  EXPECT_TRUE(drew("failed"));
}

TEST_F(LspWindow, ServerThatStopsReadingNeverStallsTyping) {
  stand_in_mode("stop-reading");
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "let value_" + std::to_string(i) + " = 1; // padding to fill the pipe\n";
  open("main.rs", big);
  auto& client = *root().lsp_clients.at("rust-analyzer");
  testing::finish_within(std::chrono::seconds(120), "typing while the server does not read", [&] {
    for (int i = 0; i < 100; ++i) type("b");
  });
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
  EXPECT_EQ(::kill(first, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(root().server_statuses.empty());
  EXPECT_EQ(root().lsp_panel.hover_text, "No hover request yet.");

  root().open_path("main.rs");
  wait_for([&] { return root().lsp_clients.contains("rust-analyzer"); }, "the new workspace's server");
  const pid_t second = root().lsp_clients.at("rust-analyzer")->pid();
  root().close_window();
  idle();
  errno = 0;
  EXPECT_EQ(::kill(second, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// ---- real servers ----

class PyrightWindow : public LspWindow {
 protected:
  void SetUp() override {
    LspWindow::SetUp();
    if (!find_executable("node")) GTEST_SKIP() << "node is not installed: the language servers need it";
    temp.write("p/other.py", "from main import greet\n\ngreet('b')\n");
    open("main.py", "def greet(name: str) -> str:\n    return 'hi ' + name\n\n\ngreet('a')\nprint(nowhere)\n");
    wait_for([&] { return root().diagnostic_count > 0; }, "pyright's first diagnostics");
  }
};

TEST_F(PyrightWindow, UndefinedNameIsAnErrorAndHoverShowsTheSignature) {
  const auto& list = root().diagnostics.at(root().document_uri(root().active_index));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].severity, DiagnosticSeverity::Error);
  EXPECT_EQ(list[0].range.start_line, 5u);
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
  wait_for([&] { return root().references.size() == 4; }, "four references");
  EXPECT_EQ(root().references_status, "4 reference(s) from pyright.");
  shoot("references");
  auto other = std::ranges::find(root().references, std::string("other.py"), &ReferenceRow::path);
  ASSERT_NE(other, root().references.end());
  EXPECT_EQ(other->line_text, "from main import greet");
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
  EXPECT_EQ(testing::read_file(temp / "p/other.py"), "from main import greet\n\ngreet('b')\n");
}

TEST_F(PyrightWindow, RenameAnsweredAfterMoreTypingIsRefused) {
  place(1, 6);
  press("f2");
  // The text changes before the answer can arrive: both happen before the app runs again.
  root().submit_rename("welcome");
  root().close_overlay();
  place(3, 1);
  root().insert_text("#");
  wait_for([&] { return !root().pending_rename; }, "the rename answer");
  EXPECT_EQ(root().rename_status, "Rename not applied: main.py changed since the request.");
  EXPECT_EQ(text().substr(0, 10), "def greet(");
}

class TypeScriptWindow : public LspWindow {
 protected:
  void SetUp() override {
    LspWindow::SetUp();
    if (!find_executable("node")) GTEST_SKIP() << "node is not installed: the language servers need it";
  }
};

TEST_F(TypeScriptWindow, CodeActionsListWhatTheServerOffers) {
  open("a.ts", "const total: number = 2;\nexport const twice = totl * 2;\n");
  // The server finds its quick fixes by the diagnostic's code sent back with the request.
  wait_for([&] { return !root().diagnostics[root().document_uri(root().active_index)].empty(); }, "the type error");
  root().selections = {{{2, 22}, {2, 30}}};  // "totl * 2"
  press("ctrl-.");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::CodeActions);
  wait_for([&] { return !root().pending_code_actions; }, "the code actions");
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
  EXPECT_EQ(root().lsp_clients.size(), 1u);
  EXPECT_EQ(root().lsp_clients.at("typescript-language-server")->pid(), pid);
  EXPECT_EQ(root().opened_documents.size(), 2u);
}

}  // namespace
}  // namespace vyr
