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

class SettingsPanel : public testing::AppFixture {
 protected:
  void click(const ui::ElementId& id) {
    idle();
    ui::simulate_click(window(), ui::center_of(window(), id), ui::MouseButton::Primary, 1, {});
    idle();
  }
  Settings saved() {
    auto read = read_settings(temp / "config/vyr/config.toml");
    EXPECT_TRUE(read.has_value());
    return read.value_or(Settings{});
  }
  bool drew(std::string_view text) {
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }
};

TEST_F(SettingsPanel, EverySwitchAndPresetShowsAtOnceAndIsSaved) {
  open("a.txt", "a\n");
  root().view_mode = ViewMode::Full;
  root().shell_command_path = temp / "bin/vyr";
  fs::create_directories(temp / "bin");
  press("cmd-,");
  ASSERT_EQ(root().overlay_kind(), OverlayKind::SettingsPanel);

  click("toggle-soft-wrap");
  EXPECT_FALSE(root().settings->editor.soft_wrap);
  EXPECT_FALSE(saved().editor.soft_wrap);
  click("toggle-show-minimap");
  EXPECT_FALSE(root().settings->editor.show_minimap);
  EXPECT_FALSE(saved().editor.show_minimap);
  EXPECT_FALSE(window().bounds_of("minimap").has_value());

  click(ui::ElementId("preset-sidebar", 320));
  EXPECT_EQ(saved().ui.tree_width, 320);
  EXPECT_EQ(window().bounds_of("explorer")->size.width, 320);
  click(ui::ElementId("preset-rightpane", 240));
  EXPECT_EQ(saved().ui.right_width, 240);

  click("toggle-inline-blame");
  EXPECT_TRUE(root().inline_blame);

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
  temp.write("blocker", "a file where the config folder should be");
  auto shown = [&]() -> std::optional<std::string> {
    const ui::PromptRequest* prompt = window().current_prompt();
    if (prompt == nullptr) return std::nullopt;
    std::string text = prompt->message + ": " + prompt->detail.value_or("");
    window().answer_prompt(0);
    idle();
    return text;
  };
  press("cmd-,");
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
  press("cmd-a");
  press("backspace");
  EXPECT_EQ(root().settings->editor.search_exclude_glob, "");
  EXPECT_TRUE(drew("e.g. {target,node_modules}/** (one glob; a comma is text)"));
  type("{build,out}/**");
  EXPECT_EQ(root().settings->editor.search_exclude_glob, "{build,out}/**");
  EXPECT_EQ(saved().editor.search_exclude_glob, "{build,out}/**");
  press("left");
  press("shift-left");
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
  theme::set_theme_mode(theme::ThemeMode::Light);

  press("escape");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
}

}  // namespace
}  // namespace vyr
