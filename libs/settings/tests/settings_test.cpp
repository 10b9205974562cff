/*
 * Runs loading and saving against a real config.toml in a temp config folder that ConfigEnv sets
 * up for each test. Loading gives a settings record and an optional error: unknown keys and odd
 * sizes are tolerated, while text that cannot be read or parsed yields an error and nothing but
 * defaults. Saving rewrites the whole file, and first sets an unusable one aside as
 * config.toml.bak. That choice rests on the file found on disk at the time of the save, so it does
 * not need an earlier load.
 */
#include "settings/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "config_env.hpp"
#include "settings/config_dir.hpp"
#include "settings/file_text.hpp"

namespace fs = std::filesystem;
using vyr::Settings;
using vyr::SettingsError;
using vyr::testing::ConfigEnv;
using vyr::testing::read_file;

namespace {

// gtest builds a new fixture for each test, so the config folder does not exist until write_config
// or a save creates it. Tests that need it for anything else must create it themselves.
class SettingsFile : public ::testing::Test {
 protected:
  fs::path write_config(std::string_view content) const {
    fs::create_directories(env_.config_folder());
    auto path = env_.config_folder() / "config.toml";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  fs::path config() const { return env_.config_folder() / "config.toml"; }

  ConfigEnv env_;
};

// The exact bytes expected when Settings{} is saved. A change to a default, to the order of tables
// or keys, or to the float format must be made here too.
const char* const kDefaultFile =
    "[window]\n"
    "width = 1360.0\n"
    "height = 860.0\n"
    "resizable = true\n"
    "\n"
    "[ui]\n"
    "tree_width = 244.0\n"
    "right_width = 300.0\n"
    "theme = \"light\"\n"
    "\n"
    "[editor]\n"
    "inline_blame = false\n"
    "soft_wrap = true\n"
    "show_minimap = true\n"
    "search_exclude_glob = \"target/**\"\n";

}  // namespace

TEST_F(SettingsFile, LoadsWhatItCanAndFillsTheRestWithDefaults) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no config.toml at all
    std::function<void(Settings&)> expected_change;
  };
  // In these cases a positive tree_width is clamped to 160..640, so 1000 becomes 640 and 100
  // becomes 160, while -500 falls back to the default. The window sizes nan, -inf and 1e300 and a
  // right_width of 0 also give defaults, not a nearest limit.
  const Case cases[] = {
      {"missing", std::nullopt, [](Settings&) {}},
      {"empty", "", [](Settings&) {}},
      {"only ui theme", "[ui]\ntheme = \"dark\"\n", [](Settings& s) { s.ui.theme = "dark"; }},
      {"unknown tables and keys", "top = 1\n[window]\nwidth = 1400.5\nfoo = \"x\"\n[extra]\ny = [1]\n",
       [](Settings& s) { s.window.width = 1400.5f; }},
      {"integer for a float", "[window]\nheight = 900\n", [](Settings& s) { s.window.height = 900.0f; }},
      {"every key",
       "[window]\nwidth=800.0\nheight=600.0\nresizable=false\n[ui]\ntree_width=300.0\nright_width=250.0\n"
       "theme=\"Dark\"\n[editor]\ninline_blame=true\nsoft_wrap=false\nshow_minimap=false\n"
       "search_exclude_glob='node_modules/**'\n",
       [](Settings& s) {
         s.window = {800.0f, 600.0f, false};
         s.ui = {300.0f, 250.0f, "Dark"};
         s.editor = {true, false, false, "node_modules/**"};
       }},
      // Nonsense sizes fall back; tree_width stays inside the explorer's drag range.
      {"bad sizes", "[window]\nwidth = nan\nheight = -inf\n[ui]\ntree_width = -500.0\nright_width = 0.0\n",
       [](Settings&) {}},
      {"huge sizes", "[window]\nwidth = 1e300\n[ui]\ntree_width = 1000.0\n",
       [](Settings& s) { s.ui.tree_width = 640.0f; }},
      {"narrow tree", "[ui]\ntree_width = 100.0\n", [](Settings& s) { s.ui.tree_width = 160.0f; }},
  };
  for (const auto& c : cases) {
    // Clears the previous case's file, since a case without text must find none.
    fs::remove(config());
    if (c.file) write_config(*c.file);
    Settings expected;
    c.expected_change(expected);
    auto loaded = vyr::load_settings();
    // gtest evaluates the streamed message only when the check fails, so error is set whenever it
    // is dereferenced here.
    EXPECT_FALSE(loaded.error) << c.name << ": " << loaded.error->message();
    EXPECT_EQ(loaded.settings, expected) << c.name;
  }
}

TEST_F(SettingsFile, BrokenFilesGiveOneErrorAndAllDefaults) {
  struct Case {
    const char* file;
    const char* prefix;   // of the error's text, after which the reader's own detail follows
    const char* detail;   // a piece of that detail
  };
  // Columns count from 1: "width = 1.0 " takes 12, so the character after it is at column 13. The
  // last case fails while reading, not parsing, because its bytes are not UTF-8.
  const Case cases[] = {
      {"[ui]\ntheme = \"dark\"\n[window]\nwidth = \"wide\"\n", "failed to parse ", "window.width"},
      {"[ui]\ntheme = 1\n", "failed to parse ", "ui.theme"},
      {"ui = 3\n", "failed to parse ", "`ui`"},
      {"[editor]\nsoft_wrap = \"yes\"\n", "failed to parse ", "editor.soft_wrap"},
      {"[window]\nwidth = 1.0\nwidth = 2.0\n", "failed to parse ", "line 3"},
      {"[window]\n[window]\n", "failed to parse ", "line 2"},
      {"[window\n", "failed to parse ", "line 1"},
      {"[\x01]\n", "failed to parse ", "line 1"},
      {"[window]\nwidth = 1.0 \xC3\xA9\n", "failed to parse ", "line 2, column 13"},
      {"[ui]\ntheme = \"\"\"dark\\\n  \xC2\xA1\"\"\"\n", "failed to parse ", "line 3"},
      {"[ui]\ntheme = \"d\xFFrk\"\n", "failed to read ", "UTF-8"},
  };
  for (const auto& c : cases) {
    const auto path = write_config(c.file);
    auto loaded = vyr::load_settings();
    // The first case has a valid theme ahead of its bad width, and even that theme must not be
    // taken over: a broken file is never applied in part.
    EXPECT_EQ(loaded.settings, Settings{}) << c.file;
    ASSERT_TRUE(loaded.error) << c.file;
    const std::string text = loaded.error->message();
    EXPECT_TRUE(text.starts_with(c.prefix + path.string() + ": ")) << text;
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
  }
}

TEST_F(SettingsFile, UnreadableFileIsAReadError) {
  struct Case {
    const char* name;
    std::function<void()> make;  // leaves config.toml unreadable
    const char* reason;          // the system's words for it
    bool root_reads_it = false;  // then the case runs only for other users
  };
  const Case cases[] = {
      {"a folder where the file should be", [&] { fs::create_directories(config()); }, "Is a directory"},
      {"a file where the config folder should be",
       [&] {
         // Only the parent is created, which leaves the config folder's own name free for a plain
         // file.
         fs::create_directories(env_.config_folder().parent_path());
         std::ofstream(env_.config_folder()) << "";
       },
       "Not a directory"},
      {"no read permission",
       [&] {
         write_config("");
         // Root ignores permission bits, so for root this file stays readable and the loop skips
         // the case.
         fs::permissions(config(), fs::perms::none);
       },
       "Permission denied", true},
      // Neither waits for a writer nor reads without end.
      {"a pipe no one writes to",
       [&] {
         fs::create_directories(env_.config_folder());
         // An ASSERT that fails in this lambda leaves only the lambda, not the test, and it
         // compiles because the lambda returns void.
         ASSERT_EQ(::mkfifo(config().c_str(), 0600), 0);
       },
       "not a regular file"},
      {"a link to an endless device",
       [&] {
         fs::create_directories(env_.config_folder());
         fs::create_symlink("/dev/zero", config());
       },
       "not a regular file"},
      {"a file too large for settings",
       [&] {
         write_config("[ui]\n");
         // Grows the file to one byte over the limit without having to build that much text in
         // memory.
         fs::resize_file(config(), vyr::kSettingsFileLimit + 1);
       },
       "larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes whatever the last case left at this path, be it a folder or the plain file standing
    // in for one.
    fs::remove_all(env_.config_folder());
    c.make();
    // The flag has to be tested first: opening the pipe case for reading would block until a
    // writer came.
    if (c.root_reads_it && std::ifstream(config()).is_open()) continue;
    auto loaded = vyr::load_settings();
    ASSERT_TRUE(loaded.error);
    EXPECT_EQ(loaded.error->kind, SettingsError::Kind::Read);
    EXPECT_EQ(loaded.error->message(), "failed to read " + config().string() + ": " + c.reason);
    EXPECT_EQ(loaded.settings, Settings{}) << "the defaults stand in";
  }
}

// Letter case is ignored but nothing else is: surrounding spaces are not trimmed and a longer word
// such as "darker" does not match.
TEST(SettingsTheme, DarkOnlyForTheWordDarkInAnyCase) {
  struct Case {
    const char* theme;
    bool dark;
  };
  const Case cases[] = {{"dark", true},   {"DARK", true},   {"dArK", true},   {"dark ", false},
                        {" dark", false}, {"light", false}, {"", false},      {"darker", false}};
  for (const auto& c : cases) EXPECT_EQ(vyr::is_dark_theme(c.theme), c.dark) << '"' << c.theme << '"';
}

// Loading does not normalise the word. Whether it means dark is decided when is_dark_theme is
// asked, so "DARK" counts as dark and still reads back as "DARK".
TEST_F(SettingsFile, ThemeWordIsKeptAsWrittenInTheFile) {
  for (const char* theme : {"DARK", "dark", "dark "}) {
    write_config(std::string("[ui]\ntheme = \"") + theme + "\"\n");
    auto loaded = vyr::load_settings();
    EXPECT_EQ(loaded.settings.ui.theme, theme);
    EXPECT_EQ(vyr::is_dark_theme(loaded.settings.ui.theme), std::string_view(theme) != "dark ");
  }
}

TEST_F(SettingsFile, SaveCreatesTheFolderAndWritesEveryTableInOrder) {
  ASSERT_FALSE(fs::exists(env_.config_folder()));
  ASSERT_TRUE(vyr::save_settings(Settings{}));
  EXPECT_EQ(read_file(config()), kDefaultFile);

  Settings changed;
  changed.ui.theme = "dark";
  changed.ui.tree_width = 312.5f;
  changed.editor.inline_blame = true;
  ASSERT_TRUE(vyr::save_settings(changed));
  std::string expected = kDefaultFile;
  // The counts 18, 7 and 20 are the lengths of the texts searched for, so each replace swaps
  // exactly that text. They must change along with it.
  expected.replace(expected.find("tree_width = 244.0"), 18, "tree_width = 312.5");
  expected.replace(expected.find("\"light\""), 7, "\"dark\"");
  expected.replace(expected.find("inline_blame = false"), 20, "inline_blame = true");
  EXPECT_EQ(read_file(config()), expected);
  // The file replaced by the second save was readable, so no backup is due.
  EXPECT_FALSE(fs::exists(env_.config_folder() / "config.toml.bak"));
}

TEST_F(SettingsFile, SavedRecordReadsBackTheSame) {
  Settings s;
  s.window = {1234.567f, 0.1f, false};
  // The widths are hard to print exactly: 299.99997f is the float just below 300. 161.3 also lies
  // within the range that loading clamps tree_width to, or it would come back changed. The theme
  // needs its quote, backslash and tab escaped.
  s.ui = {161.3f, 299.99997f, "d\"a\\rk\t"};
  s.editor.search_exclude_glob = R"({target,"build"}/**\*.o)";
  ASSERT_TRUE(vyr::save_settings(s));
  auto loaded = vyr::load_settings();
  ASSERT_FALSE(loaded.error) << loaded.error->message();
  EXPECT_EQ(loaded.settings, s);
}

TEST_F(SettingsFile, UnlistedKeysAreDroppedAtTheNextSave) {
  write_config("# mine\n[editor]\nsoft_wrap = true\nfancy = 1\n[plugins]\nx = 1\n");
  auto loaded = vyr::load_settings();
  ASSERT_FALSE(loaded.error);
  ASSERT_TRUE(vyr::save_settings(loaded.settings));
  // soft_wrap = true is already the default, so the result is the plain default file. The comment,
  // fancy and [plugins] are lost without a backup, because the file parsed.
  EXPECT_EQ(read_file(config()), kDefaultFile);
  EXPECT_FALSE(fs::exists(env_.config_folder() / "config.toml.bak"));
}

TEST_F(SettingsFile, BrokenFileIsKeptAsBakBeforeTheFirstSaveOverIt) {
  write_config("stale backup");
  // write_config can write only config.toml, so the older backup is made by renaming. It shows
  // that a new backup replaces an existing one.
  fs::rename(config(), env_.config_folder() / "config.toml.bak");
  const std::string broken = "[window]\nwidth = \"wide\"\n# my notes\n";
  write_config(broken);

  auto loaded = vyr::load_settings();
  ASSERT_TRUE(loaded.error);
  // The load failed, so this writes defaults over the user's text, which from here on survives
  // only in the backup.
  ASSERT_TRUE(vyr::save_settings(loaded.settings));
  EXPECT_EQ(read_file(env_.config_folder() / "config.toml.bak"), broken);
  EXPECT_EQ(read_file(config()), kDefaultFile);

  // The file now reads, so a later save leaves the backup alone.
  Settings dark;
  dark.ui.theme = "dark";
  ASSERT_TRUE(vyr::save_settings(dark));
  EXPECT_EQ(read_file(env_.config_folder() / "config.toml.bak"), broken);
}

TEST_F(SettingsFile, FileThatIsNotUtf8IsKeptByteForByte) {
  const std::string bytes = "[ui]\ntheme = \"\xFF\xFE\"\n";
  write_config(bytes);
  // Nothing was loaded first, so the save itself must notice that the old file is unusable. The
  // backup has to hold the raw bytes, with no replacement characters.
  ASSERT_TRUE(vyr::save_settings(Settings{}));
  EXPECT_EQ(read_file(env_.config_folder() / "config.toml.bak"), bytes);
}

TEST_F(SettingsFile, ConfigThatCannotBeReadAtAllIsMovedAside) {
  // A folder in the file's place cannot be read or copied, so it is renamed instead.
  fs::create_directories(config() / "inside");
  ASSERT_TRUE(vyr::load_settings().error);
  ASSERT_TRUE(vyr::save_settings(Settings{}));
  EXPECT_TRUE(fs::is_directory(env_.config_folder() / "config.toml.bak" / "inside"));
  EXPECT_EQ(read_file(config()), kDefaultFile);
}

TEST_F(SettingsFile, SaveFailsWithoutWritingWhenTheFolderCannotBeMade) {
  env_.dir().write("blocker", "a file where a folder should be");
  ConfigEnv::set("XDG_CONFIG_HOME", (env_.dir() / "blocker").string());
  auto saved = vyr::save_settings(Settings{});
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("blocker"), std::string::npos) << saved.error();
  EXPECT_EQ(read_file(env_.dir() / "blocker"), "a file where a folder should be");
}

TEST_F(SettingsFile, SaveThatFailsIsToldOnceOnStandardError) {
  env_.dir().write("blocker", "a file where a folder should be");
  ConfigEnv::set("XDG_CONFIG_HOME", (env_.dir() / "blocker").string());
  ::testing::internal::CaptureStderr();
  const auto first = vyr::save_settings_or_warn(Settings{});
  // The same failure a second time returns nothing and prints nothing, so what was already told
  // has to be remembered between calls.
  const auto again = vyr::save_settings_or_warn(Settings{});
  // Ends the capture before the first ASSERT, which could otherwise return early and leave
  // standard error redirected.
  const std::string told = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("blocker"), std::string::npos) << *first;
  EXPECT_FALSE(again) << *again;
  EXPECT_TRUE(told.starts_with("vyr: cannot save settings: ")) << told;
  EXPECT_NE(told.find("blocker"), std::string::npos) << told;
  // A single newline over both calls means one line in total.
  EXPECT_EQ(std::ranges::count(told, '\n'), 1) << told;
}
