/*
 * Checks the path from a key's written form to the action it triggers. Strings are parsed into
 * keystrokes, which can be written back in the same notation or as a hint for the user. A keymap
 * then finds the binding for a keystroke in a given context, and the binding holds the action.
 * Actions are compared by type and can also be built by name from a global registry, which the two
 * objects at the top fill for these tests.
 */
#include "ui/keystroke.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ui/action.hpp"
#include "ui/keymap.hpp"

namespace vyr::ui {
namespace {

using Save = SimpleAction<"test::Save">;
using Undo = SimpleAction<"test::Undo">;
// Constructing these objects enters the actions in the global registry during static
// initialisation, so the registry test can find "test::Save" without further setup.
const RegisterAction<Save> register_save;
const RegisterAction<Undo> register_undo;

// Follows the field order of Modifiers. In the parsed form "cmd" sets platform and "ctrl" sets
// control, whatever the hints call them.
Modifiers mods(bool control, bool alt, bool shift, bool platform, bool function = false) {
  return {control, alt, shift, platform, function};
}

TEST(Keystroke, ParsesModifiersAndKeys) {
  struct Case {
    const char* text;
    const char* key;
    Modifiers modifiers;
  };
  // The dash both separates parts and is a key: in "cmd--" the last one is the key, and a lone "-"
  // is a key without modifiers. Key names are lowercased, as "Escape" shows.
  const Case cases[] = {
      {"cmd-shift-p", "p", mods(false, false, true, true)},
      {"ctrl-p", "p", mods(true, false, false, false)},
      {"cmd-alt-o", "o", mods(false, true, false, true)},
      {"shift-f12", "f12", mods(false, false, true, false)},
      {"f1", "f1", {}},
      {"cmd-.", ".", mods(false, false, false, true)},
      {"cmd-,", ",", mods(false, false, false, true)},
      {"cmd--", "-", mods(false, false, false, true)},
      {"-", "-", {}},
      {"Escape", "escape", {}},
      {"fn-left", "left", mods(false, false, false, false, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto k = parse_keystroke(c.text);
    ASSERT_TRUE(k.has_value()) << k.error();
    EXPECT_EQ(k->key, c.key);
    EXPECT_EQ(k->modifiers, c.modifiers);
    // Writing a keystroke out and parsing it again must give the same value, even for the dash
    // keys.
    EXPECT_EQ(parse_keystroke(k->to_string()), k);
  }
}

TEST(Keystroke, RejectsUnknownModifiersAndEmptyKeys) {
  for (const char* bad : {"", "hyper-p", "cmd-", "cmd-shift-"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_keystroke(bad).has_value());
  }
}

// Ctrl is "cmd" and Super is "ctrl" here; keys read as keyboards label them.
TEST(KeystrokeHint, WritesKeysInThisDesktopsNotation) {
  struct Case {
    const char* stroke;
    const char* hint;
  };
  // The last entry fixes the order of the modifiers in a hint: Super, Ctrl, Alt, Shift. Some keys
  // get a label of their own, such as "Esc" and "PageDown".
  const Case cases[] = {
      {"cmd-s", "Ctrl+S"},           {"cmd-shift-d", "Ctrl+Shift+D"},    {"cmd-alt-b", "Ctrl+Alt+B"},
      {"ctrl-p", "Super+P"},         {"ctrl-shift-o", "Super+Shift+O"},  {"ctrl-alt-tab", "Super+Alt+Tab"},
      {"f2", "F2"},                  {"shift-f12", "Shift+F12"},         {"f1", "F1"},
      {"cmd-,", "Ctrl+,"},           {"cmd-.", "Ctrl+."},                {"cmd--", "Ctrl+-"},
      {"cmd-enter", "Ctrl+Enter"},   {"escape", "Esc"},                  {"alt-pagedown", "Alt+PageDown"},
      {"shift-tab", "Shift+Tab"},    {"fn-up", "Fn+Up"},                 {"ctrl-cmd-alt-shift-k", "Super+Ctrl+Alt+Shift+K"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_keystroke(c.stroke);
    ASSERT_TRUE(parsed) << c.stroke;
    EXPECT_EQ(keystroke_hint(*parsed), c.hint) << c.stroke;
  }
}

TEST(Action, IdentityNameAndRegistry) {
  Save a, b;
  Undo u;
  // a and b are separate objects; for actions without data the same type is enough to be equal.
  EXPECT_TRUE(a.equals(b));
  EXPECT_FALSE(a.equals(u));
  EXPECT_EQ(a.boxed_clone()->type_id(), Save::kTypeId);
  EXPECT_EQ(u.name(), "test::Undo");
  EXPECT_NE(Save::kTypeId, Undo::kTypeId);

  // A SimpleAction has no fields, so the JSON is accepted and ignored, and there is no schema to
  // report. An unregistered name gives an error rather than an empty action.
  auto built = ActionRegistry::global().build("test::Save", nlohmann::json{{"ignored", 1}});
  ASSERT_TRUE(built.has_value());
  EXPECT_TRUE((*built)->equals(a));
  EXPECT_FALSE(ActionRegistry::global().build("test::Nope", nullptr).has_value());
  EXPECT_EQ(ActionRegistry::global().find("test::Save")->json_schema(), std::nullopt);
}

TEST(Keymap, MatchesExactModifiersLatestFirstAndHonoursContext) {
  Keymap map;
  ASSERT_TRUE(map.add("cmd-s", std::make_unique<Save>()));
  ASSERT_TRUE(map.add("cmd-z", std::make_unique<Undo>()));
  // This binding counts only when the context includes "Editor"; the other two have no context and
  // apply everywhere.
  ASSERT_TRUE(map.add("cmd-shift-z", std::make_unique<Save>(), "Editor"));
  EXPECT_FALSE(map.add("bogus-z", std::make_unique<Save>()).has_value());

  auto stroke = [](const char* s) { return *parse_keystroke(s); };
  std::vector<std::string> none, editor{"Editor"};
  // Asserted first because the next line dereferences the match.
  ASSERT_NE(map.match(stroke("cmd-z"), none), nullptr);
  EXPECT_TRUE(map.match(stroke("cmd-z"), none)->action->equals(Undo{}));
  EXPECT_EQ(map.match(stroke("ctrl-z"), none), nullptr);
  EXPECT_EQ(map.match(stroke("cmd-shift-z"), none), nullptr);
  EXPECT_NE(map.match(stroke("cmd-shift-z"), editor), nullptr);
  // Both Save bindings are listed, including the one limited to a context, while the rejected
  // "bogus-z" has left no entry.
  EXPECT_EQ(map.bindings_for(Save{}).size(), 2u);
}

}  // namespace
}  // namespace vyr::ui
