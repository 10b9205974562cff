// Editing in the real `vyr` program under a virtual X server: text typed through the X keyboard
// (ASCII and beyond), undo, redo and save reach the file on disk byte for byte, and a new file is
// saved through the save panel of a stand-in `zenity` first on PATH.
//
// The server must run with -noreset: it would put back its default keymap whenever its last
// client leaves, and the keymap below is loaded before `vyr` connects.

#include <fstream>

#include "desktop_e2e.hpp"

namespace vyr {
namespace {

using namespace desktop_e2e;

// A US keyboard whose spare function keys F13 to F21 type the characters beyond ASCII used here:
// two- three- and four-byte UTF-8. xdotool finds them in the keymap and presses those keys; left to
// itself it would bind a spare key for each press and put the old binding back at once, and the
// program may look the key up after that (the character is then lost).
constexpr std::string_view kKeymap = R"xkb(xkb_keymap {
  xkb_keycodes { include "evdev+aliases(qwerty)" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols {
    include "pc+us+inet(evdev)"
    override key <FK13> { [ udiaeresis ] };
    override key <FK14> { [ ssharp ] };
    override key <FK15> { [ eacute ] };
    override key <FK16> { [ ntilde ] };
    override key <FK17> { [ emdash ] };
    override key <FK18> { [ U2713 ] };
    override key <FK19> { [ U65E5 ] };
    override key <FK20> { [ U672C ] };
    override key <FK21> { [ U1F600 ] };
  };
  xkb_geometry { include "pc(pc105)" };
};
)xkb";

class VyrEditing : public VyrDesktopFixture {
 protected:
  VyrEditing() : VyrDesktopFixture("vyr_editing_e2e") {}

  void SetUp() override {
    VyrDesktopFixture::SetUp();
    fs::path keymap = temp.write("keymap.xkb", std::string(kKeymap));
    command_output({"xkbcomp", "-w", "0", keymap.string(), std::getenv("DISPLAY")});
    std::string loaded = command_output({"xkbcomp", "-w", "0", "-xkb", std::getenv("DISPLAY"), "-"});
    ASSERT_NE(loaded.find("U2713"), std::string::npos) << "the keymap did not stay: is the server run with -noreset?";
  }

  // Focuses the window; the keys that follow go to it.
  void focus(const std::string& id) { command_output({"xdotool", "windowfocus", "--sync", id}); }
  void type(const std::string& text) { command_output({"xdotool", "type", "--delay", "40", text}); }
  void key(const std::string& keys) { command_output({"xdotool", "key", keys}); }

  // Waits for `path` to hold exactly `expected`, then checks it (the check shows the bytes).
  void expect_file(const fs::path& path, const std::string& expected) {
    wait_until([&] { return fs::exists(path) && testing::read_file(path) == expected; });
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(testing::read_file(path), expected) << path;
  }

  // A screenshot named `name` of the settled window, which shows something on its background.
  void expect_window_drawn(const std::string& id, const std::string& name) {
    Rect window = geometry(id);
    Pixels p(settled_screenshot(name, window), window);
    ASSERT_TRUE(p.valid());
    EXPECT_GT(p.ink(p.background()), 0u);
  }

  // Ctrl+Q, then Return for the prompt's default answer; the program ends cleanly.
  void quit(Child& app, const std::string& id) {
    Rect window = geometry(id);
    Pixels before(screenshot("before_quit"), window);
    key("ctrl+q");
    // Return goes to the prompt only once it is drawn.
    Pixels asking(screenshot_showing("quit_prompt", window,
                                     [&](const Pixels& p) {
                                       return prompt_button_pixels(p) >
                                              prompt_button_pixels(before) + kPromptButtonPixels;
                                     }),
                  window);
    EXPECT_GT(prompt_button_pixels(asking), prompt_button_pixels(before) + kPromptButtonPixels)
        << "the quit prompt is drawn";
    key("Return");
    auto status = exit_within(app, 20s);
    ASSERT_TRUE(status) << "still running after Ctrl+Q and Return";
    EXPECT_EQ(status->code, 0) << "signal " << status->signal.value_or(0);
  }
};

TEST_F(VyrEditing, TypingUndoRedoAndCtrlSReachTheFileByteForByte) {
  const std::string tail = "last line\n";
  fs::path file = temp.write("proj/notes.txt", tail);
  Child app = start({file.string()});
  std::string id = the_window();
  ASSERT_FALSE(id.empty());
  focus(id);

  // The cursor starts at the top of the file.
  const std::string ascii = "Plain ASCII, (1+1=2); ";
  const std::string wide = "Gr\u00fc\u00dfe caf\u00e9 \u2014 \u2713 \u65e5\u672c \U0001F600 ";
  type(ascii);
  type(wide);
  key("ctrl+s");
  expect_file(file, ascii + wide + tail);

  // Two more characters, each its own step: two undos take both back, one redo brings one back.
  type("\u00f1");
  type("!");
  key("ctrl+s");
  expect_file(file, ascii + wide + "\u00f1!" + tail);
  key("ctrl+z");
  key("ctrl+z");
  key("ctrl+s");
  expect_file(file, ascii + wide + tail);
  key("ctrl+shift+z");
  key("ctrl+s");
  expect_file(file, ascii + wide + "\u00f1" + tail);

  expect_window_drawn(id, "typed");
  quit(app, id);
}

TEST_F(VyrEditing, CtrlSOnANewFileSavesWhereTheSavePanelAnswers) {
  fs::create_directories(temp / "proj");
  fs::create_directories(temp / "bin");
  fs::path chosen = temp / "proj" / "fresh \u00e9.txt";
  fs::path asked = temp / "panel-args";
  // The save panel: it notes how it was asked and answers with `chosen`.
  fs::path zenity = temp / "bin" / "zenity";
  std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << asked.string() << "'\nprintf '%s\\n' '"
                        << chosen.string() << "'\n";
  fs::permissions(zenity, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  Child app = start({(temp / "proj").string()},
                    {{"PATH", (temp / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}});
  std::string id = the_window();
  ASSERT_FALSE(id.empty());
  focus(id);

  key("ctrl+n");
  const std::string text = "new \u00fc text";
  type(text);
  key("Return");
  type("second");
  key("ctrl+s");
  expect_file(chosen, text + "\nsecond");
  std::string args = testing::read_file(asked);
  EXPECT_NE(args.find("--save\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--filename=" + (temp / "proj/untitled-1").string() + "\n"), std::string::npos) << args;

  // The tab now belongs to the saved file: a later Ctrl+S writes there without asking again.
  fs::remove(asked);
  type("!");
  key("ctrl+s");
  expect_file(chosen, text + "\nsecond!");
  EXPECT_FALSE(fs::exists(asked)) << "the panel was shown again";

  expect_window_drawn(id, "saved_as");
  quit(app, id);
}

// Files copied in a file manager are on the clipboard as a "text/uri-list" alone, with no text:
// pasting types their paths.
TEST_F(VyrEditing, PastingCopiedFilesTypesTheirPaths) {
  fs::path file = temp.write("proj/notes.txt", "");
  fs::path spaced = temp.write("proj/My Notes.md", "m");
  fs::path plain = temp.write("proj/plain.rs", "p");
  Child app = start({file.string()});
  std::string id = the_window();
  ASSERT_FALSE(id.empty());

  auto url = [](const fs::path& path) {
    std::string out = "file://";
    for (char c : path.string()) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
  };
  fs::path list = temp.write("uri-list", "# copied\r\n" + url(spaced) + "\r\n" + url(plain) + "\r\n");
  // xclip offers the list under that one target and serves it from the background; its own
  // output streams go nowhere, so nothing waits for them.
  SpawnOptions offer;
  offer.argv = {"xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i", list.string()};
  offer.stdin_mode = offer.stdout_mode = offer.stderr_mode = Stdio::Null;
  auto xclip = spawn(offer);
  ASSERT_TRUE(xclip) << xclip.error();
  auto offered = xclip->wait();
  ASSERT_TRUE(offered && offered->success());
  EXPECT_EQ(command_output({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}).find("UTF8_STRING"),
            std::string::npos)
      << "the clipboard holds no text";

  focus(id);
  key("ctrl+v");
  key("ctrl+s");
  expect_file(file, spaced.string() + "\n" + plain.string());
  quit(app, id);
}

// The measurement aid of the keystroke benchmark: one line per key press that draws, in
// microseconds from the X server's stamp on the key, once the frame that shows the key is
// presented; the Shift of a capital is no key of its own, and letters that the unsaved-changes
// prompt ignores draw nothing, so no frame (such as the one after the prompt closes) times them.
TEST_F(VyrEditing, TheKeyLatencyLogHoldsOneServerTimedLineForEachKeyThatDraws) {
  fs::path file = temp.write("proj/notes.txt", "x\n");
  fs::path log = temp / "latency.log";
  Child app = start({file.string()}, {{"VYR_KEY_LATENCY_LOG", log.string()}});
  std::string id = the_window();
  ASSERT_FALSE(id.empty());
  focus(id);
  auto lines = [&] {
    std::vector<std::string> out;
    std::istringstream in(fs::exists(log) ? testing::read_file(log) : std::string());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  auto settled_lines = [&](size_t at_least) {
    wait_until([&] { return lines().size() >= at_least; });
    std::this_thread::sleep_for(500ms);  // room for a wrong extra line to arrive
    return lines();
  };

  type("ab Cd");
  ASSERT_EQ(settled_lines(5).size(), 5u) << testing::read_file(log);
  key("ctrl+w");  // the tab has unsaved changes: the prompt is drawn
  ASSERT_EQ(settled_lines(6).size(), 6u) << testing::read_file(log);
  type("xyz");
  key("Escape");  // cancels the prompt, which is drawn away
  auto times = settled_lines(7);
  ASSERT_EQ(times.size(), 7u) << testing::read_file(log);
  for (const auto& t : times) {
    auto blank = t.find(' ');
    ASSERT_NE(blank, std::string::npos) << t;
    EXPECT_EQ(t.substr(blank), " server") << t;
    std::string micros = t.substr(0, blank);
    EXPECT_FALSE(micros.empty()) << t;
    EXPECT_EQ(micros.find_first_not_of("0123456789"), std::string::npos) << t;
    EXPECT_GT(std::stoll(micros), 0) << t;
  }
  key("ctrl+s");
  expect_file(file, "ab Cdx\n");
  quit(app, id);
}

}  // namespace
}  // namespace vyr
