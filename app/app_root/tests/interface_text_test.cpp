// The fixed texts the window draws, gathered by walking it through its layouts, overlays, menus,
// context menus and prompts on a small git workspace: every key hint is written with this
// desktop's key names, and every glyph drawn comes from a font that has it (none is the font's
// missing-glyph box).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "app_root/command_table.hpp"
#include "app_root/tests/app_fixture.hpp"
#include "base/testing/temp_dir.hpp"
#include "git/tests/git_repo.hpp"
#include "main/bundled_fonts.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

class InterfaceText : public testing::AppFixture {
 protected:
  void SetUp() override {
    testing::AppFixture::SetUp();
    theme::set_theme_mode(theme::ThemeMode::Light);
    ASSERT_TRUE(register_bundled_fonts(app.text_system()).has_value());
    repo.write("src/main.rs",
               "use std::fmt;\nmod outer {\n    enum Kind { A }\n    struct Point { x: i32 }\n"
               "    impl Point {\n        fn run(&self) {}\n    }\n}\nfn main() {}\n");
    repo.write("style.css", "a,\nb {\n  color: red;\n}\n");
    repo.write("notes.md", "# Notes\n\ntext\n");
    repo.write("data.json", "{\"key\": 1}\n");
    repo.write(".hidden", "x\n");
    repo.commit("start");
    repo.git({"branch", "feature"});
    repo.write("src/main.rs", "use std::fmt;\nfn main() { changed(); }\n");
    repo.write("untracked.py", "def f():\n    pass\n");
  }
  void TearDown() override { theme::set_theme_mode(theme::ThemeMode::Light); }

  // Draws the window as it is now and keeps what it drew: its texts, and each missing glyph with
  // the text it belongs to.
  void look(const std::string& where) {
    idle();
    window().draw();
    const auto& texts = window().drawn_texts();
    for (const ui::DrawnText& t : texts) seen.emplace(t.text, where);
    for (const ui::Primitive& p : window().scene().primitives) {
      const auto* run = std::get_if<ui::GlyphRun>(&p);
      if (run == nullptr) continue;
      for (const ui::PositionedGlyph& g : run->glyphs) {
        if (g.key.glyph != 0) continue;
        auto owner = std::ranges::find_if(texts, [&](const ui::DrawnText& t) {
          return t.bounds.left() <= g.origin.x + 0.5f && g.origin.x <= t.bounds.right() + 0.5f &&
                 t.bounds.top() <= g.origin.y && g.origin.y <= t.bounds.bottom();
        });
        missing.emplace(owner == texts.end() ? std::string("(no text)") : owner->text, where);
      }
    }
  }
  void overlay(std::string_view keys, const std::string& where) {
    press(keys);
    look(where);
    press("escape");
  }

  testing::GitRepo repo;
  std::map<std::string, std::string> seen;     // text → where it was first drawn
  std::map<std::string, std::string> missing;  // text with a missing glyph → where
};

TEST_F(InterfaceText, HintsUseThisDesktopsKeyNamesAndEveryGlyphIsInAFont) {
  launch_on(repo.path());
  look("welcome page");

  root().open_path("src/main.rs");
  root().view_mode = ViewMode::Full;
  root().expanded_folders.insert("src");
  root().explorer_stale = true;
  type("x");  // a dirty tab draws its dot
  root().redraw();
  look("full layout");
  overlay("cmd-p", "file finder");
  overlay("cmd-k", "command palette");
  press("cmd-shift-f");
  type("main");
  look("project search");
  press("escape");
  overlay("cmd-shift-f", "project search, empty");
  root().cursor_line = 6;
  overlay("cmd-r", "symbol finder");
  overlay("cmd-.", "code actions");
  overlay("shift-f12", "references");
  overlay("f2", "rename box");
  overlay("cmd-l", "hover card");
  overlay("cmd-,", "settings panel");
  run_command(root(), "vyr::ShowBranches");
  look("branch picker");
  press("down");
  look("branch picker, another branch");
  press("escape");

  root().context_menu = EditorContextMenu{};
  root().context_menu_position = std::pair{300.0f, 200.0f};
  look("editor context menu");
  root().context_menu = ExplorerContextMenu{"src/main.rs"};
  look("explorer context menu");
  root().context_menu.reset();

  press("f10");
  for (size_t menu = 0; menu < app.menus().size(); ++menu) {
    look("menu " + app.menus()[menu].name);
    press("right");
  }
  press("escape");

  press("cmd-q");
  look("quit prompt");
  press("escape");

  press("cmd-alt-b");
  root().view_mode = ViewMode::Minimal;
  root().redraw();
  look("minimal layout with blame");
  press("cmd-alt-b");
  look("minimal layout");

  press("cmd-shift-d");
  look("git diff screen");
  press("tab");
  look("git diff screen, split");
  press("escape");

  ASSERT_GT(seen.size(), 200u) << "the walk drew the window's texts";
  // ⌘, ⌥ and ⇧ are keys of another desktop; "cmd", "opt" and "ctrl" are the notation of the key
  // bindings, not of the keyboard.
  const std::regex foreign(R"((⌘|⌥|⇧|⌃)|\b(cmd|opt|ctrl|alt|shift)[- +][A-Za-z0-9,.]\b)");
  for (const auto& [text, where] : seen) {
    EXPECT_FALSE(std::regex_search(text, foreign)) << "\"" << text << "\" in the " << where;
  }
  for (const auto& [text, where] : missing) ADD_FAILURE() << "a glyph of \"" << text << "\" (" << where << ") is missing";

  // Every drawn hint comes from the key bindings, so the palette shows the menus' keys.
  for (std::string_view command : {"vyr::Save", "vyr::ShowGitDiff", "vyr::ToggleInlineBlame", "vyr::ShowReferences"}) {
    EXPECT_TRUE(seen.contains(key_hint(command))) << key_hint(command);
  }
}

// The README's key table lists every key binding as the window's hints write it.
TEST(ReadmeKeys, TheTableNamesEveryBindingInThisDesktopsNotation) {
  const std::string readme = testing::read_file(std::filesystem::path(VYR_SOURCE_DIR) / "README.md");
  const size_t start = readme.find("\n## Keys\n");
  ASSERT_NE(start, std::string::npos);
  const std::string keys = readme.substr(start, readme.find("\n## ", start + 1) - start);
  for (const KeyBindingRow& row : key_binding_rows()) {
    auto stroke = ui::parse_keystroke(row.keystroke);
    ASSERT_TRUE(stroke) << row.keystroke;
    const std::string hint = ui::keystroke_hint(*stroke);
    const std::regex cell("[| ]" + std::regex_replace(hint, std::regex(R"([.+])"), R"(\$&)") + "[ ,]");
    EXPECT_TRUE(std::regex_search(keys, cell)) << hint << " (" << row.command << ")";
  }
  EXPECT_FALSE(std::regex_search(keys, std::regex(R"(\b(cmd|ctrl|alt|shift)-)"))) << "the bindings' own notation";
}

}  // namespace
}  // namespace vyr
