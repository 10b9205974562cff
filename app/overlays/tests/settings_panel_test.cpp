// The settings panel in the real window: each switch and preset changes the window and is read
// back from config.toml, the glob field edits the search's glob in place, the install row, and
// screenshots in both themes to look at.

#include "app_root/tests/app_fixture.hpp"
#include "overlays/settings_panel_overlay.hpp"
#include "theme/theme_mode.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// The tests drive the panel with simulated clicks and keys, then compare the live settings in
// root(), the file parsed again from disk and what the window drew.
class SettingsPanel : public testing::AppFixture {
 protected:
  // The click lands on the centre of the element's current bounds, so the window is let settle
  // first; the second idle() lets the effects of the click arrive before the caller checks them.
  void click(const ui::ElementId& id) {
    idle();
    ui::simulate_click(window(), ui::center_of(window(), id), ui::MouseButton::Primary, 1, {});
    idle();
  }
  // Parses the file afresh on each call, so a match shows that the change reached the disk. A
  // failed read is recorded here, and the caller goes on with default Settings.
  Settings saved() {
    auto read = read_settings(temp / "config/vyr/config.toml");
    EXPECT_TRUE(read.has_value());
    return read.value_or(Settings{});
  }
  // Compares whole texts: a phrase drawn in two pieces is not found by its joined words.
  bool drew(std::string_view text) {
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }
};

TEST_F(SettingsPanel, EverySwitchAndPresetShowsAtOnceAndIsSaved) {
  open("a.txt", "a\n");
  root().view_mode = ViewMode::Full;
  // Points the install row at the temporary folder, so the click on it below creates temp/bin/vyr
  // there.
  root().shell_command_path = temp / "bin/vyr";
  fs::create_directories(temp / "bin");
  press("cmd-,");
  ASSERT_EQ(root().overlay_kind(), OverlayKind::SettingsPanel);

  // One click has to give false, so this relies on soft wrap, and the minimap below, being on by
  // default.
  click("toggle-soft-wrap");
  EXPECT_FALSE(root().settings->editor.soft_wrap);
  EXPECT_FALSE(saved().editor.soft_wrap);
  click("toggle-show-minimap");
  EXPECT_FALSE(root().settings->editor.show_minimap);
  EXPECT_FALSE(saved().editor.show_minimap);
  EXPECT_FALSE(window().bounds_of("minimap").has_value());

  // The preset's width is part of its element id, and the same number must come back from the file
  // and from the explorer's drawn width.
  click(ui::ElementId("preset-sidebar", 320));
  EXPECT_EQ(saved().ui.tree_width, 320);
  EXPECT_EQ(window().bounds_of("explorer")->size.width, 320);
  click(ui::ElementId("preset-rightpane", 240));
  EXPECT_EQ(saved().ui.right_width, 240);

  // Blame starts off, so the first click turns it on and the second off. The window's own flag and
  // the stored setting are separate fields and must agree after both.
  for (bool on : {true, false}) {
    click("toggle-inline-blame");
    EXPECT_EQ(root().inline_blame, on);
    EXPECT_EQ(root().settings->editor.inline_blame, on);
    EXPECT_EQ(saved().editor.inline_blame, on);
  }

  EXPECT_TRUE(drew("Install"));
  click("install-cli");
  ASSERT_NE(window().current_prompt(), nullptr);
  EXPECT_EQ(window().current_prompt()->message, "CLI Command Installed");
  window().answer_prompt(0);
  EXPECT_TRUE(fs::exists(temp / "bin/vyr"));
  press("cmd-,");
  EXPECT_TRUE(drew("Installed ✓"));
}

// A save that fails keeps the change and says so in the window: once for a failure, which is
// told again after a save has worked.
TEST_F(SettingsPanel, ASaveThatFailsIsToldInTheWindow) {
  open("a.txt", "a\n");
  // A folder cannot be made beneath a regular file, so pointing the config home at this path makes
  // the save fail.
  temp.write("blocker", "a file where the config folder should be");
  // Returns the prompt's text and also answers it, so a second call reports a new prompt and not
  // the one already seen.
  auto shown = [&]() -> std::optional<std::string> {
    const ui::PromptRequest* prompt = window().current_prompt();
    if (prompt == nullptr) return std::nullopt;
    std::string text = prompt->message + ": " + prompt->detail.value_or("");
    window().answer_prompt(0);
    idle();
    return text;
  };
  press("cmd-,");
  // The second round shows that a save that worked makes the next failure be told again. Soft wrap
  // flips once per round, to false and then to true, hence round == 1 below.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    setenv("XDG_CONFIG_HOME", (temp / "blocker").c_str(), 1);
    click("toggle-soft-wrap");
    EXPECT_EQ(root().settings->editor.soft_wrap, round == 1) << "the change stays";
    auto told = shown();
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->starts_with("Settings not saved: ")) << *told;
    EXPECT_NE(told->find("blocker"), std::string::npos) << *told;
    click("toggle-show-minimap");
    EXPECT_FALSE(shown()) << "the same failure again";
    // With the folder usable again, the next click must save without a prompt. It is also the
    // second minimap toggle of the round, so the minimap ends the round as it began.
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    click("toggle-show-minimap");
    EXPECT_FALSE(shown());
    EXPECT_EQ(saved().editor.show_minimap, root().settings->editor.show_minimap);
  }
}

TEST_F(SettingsPanel, TheGlobFieldEditsTheSearchGlobInPlace) {
  open("a.txt", "a\n");
  press("cmd-,");
  EXPECT_TRUE(drew("target/**"));
  // The field is not clicked first: keys pressed after the panel opens must go straight to the
  // glob.
  press("cmd-a");
  press("backspace");
  EXPECT_EQ(root().settings->editor.search_exclude_glob, "");
  EXPECT_TRUE(drew("e.g. {target,node_modules}/**"));
  type("{build,out}/**");
  EXPECT_EQ(root().settings->editor.search_exclude_glob, "{build,out}/**");
  EXPECT_EQ(saved().editor.search_exclude_glob, "{build,out}/**");
  press("left");
  press("shift-left");
  // The glob has 14 characters, so the caret starts at 14; left moves it to 13, and shift-left
  // selects from 12 to 13.
  EXPECT_EQ(root().query_selection(), (std::pair<uint64_t, uint64_t>{12, 13}));

  for (auto mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
    theme::set_theme_mode(mode);
    root().redraw();
    idle();
    auto image = ui::screenshot(app, window());
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(ui::write_png(fs::current_path() / (mode == theme::ThemeMode::Dark ? "vyr_settings_panel_dark.png"
                                                                                   : "vyr_settings_panel_light.png"),
                              *image));
  }
  // The mode is set outside the fixture, so it is put back for tests that run later in the same
  // process.
  theme::set_theme_mode(theme::ThemeMode::Light);

  press("escape");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
}

// The field's texts as drawn: each piece of the glob (or the placeholder) and the label.
TEST_F(SettingsPanel, TheGlobFieldKeepsItsTextAndCaretInsideTheCard) {
  open("a.txt", "a\n");
  press("cmd-,");
  press("cmd-a");
  press("backspace");
  auto drawn = [&](std::string_view text) -> std::optional<ui::Bounds> {
    for (const auto& t : window().drawn_texts())
      if (t.text == text) return t.bounds;
    return std::nullopt;
  };
  const ui::Bounds card = *window().bounds_of("overlay-card");
  // Measured once while the glob is short; the checks on the long glob below still compare against
  // this box.
  const ui::Bounds field = *window().bounds_of("settings-glob-field");
  EXPECT_LE(field.right(), card.right());
  auto label = drawn("Focused (Type to Edit)");
  auto placeholder = drawn("e.g. {target,node_modules}/**");
  ASSERT_TRUE(label && placeholder);
  EXPECT_LE(label->right(), field.right());
  EXPECT_LE(placeholder->right(), label->left());

  // The head has 62 characters and the tail 64. Their different letters let either half be found
  // by its exact text.
  const std::string head = "{" + std::string(60, 'a') + ",";
  const std::string tail = std::string(60, 'b') + "}/**";
  type(head + tail);
  ASSERT_EQ(root().settings->editor.search_exclude_glob, head + tail);
  // The caret at the end: the text before it ends inside the field, before the label.
  auto before = drawn(head + tail);
  label = drawn("Focused (Type to Edit)");
  ASSERT_TRUE(before && label);
  // The left edge of the text is not checked, since a long glob may start to the left of the field
  // when its end is in view.
  EXPECT_GT(before->right(), field.left());
  EXPECT_LE(before->right(), label->left());
  EXPECT_LE(label->right(), field.right());
  // The caret in the middle: the text after it starts right behind it, inside the field.
  for (size_t i = 0; i < tail.size(); ++i) press("left");
  // After 64 steps left the caret stands between the comma and the first b, so the glob is drawn
  // as two texts, head and tail.
  before = drawn(head);
  auto after = drawn(tail);
  ASSERT_TRUE(before && after);
  EXPECT_GT(before->right(), field.left());
  EXPECT_LT(after->left(), label->left());
  EXPECT_GE(after->left(), before->right());
  auto image = ui::screenshot(app, window());
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(ui::write_png(fs::current_path() / "vyr_settings_panel_long_glob.png", *image));
}

}  // namespace
}  // namespace vyr
