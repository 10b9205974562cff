// Saving in place and through the save panel, failed saves, and the unsaved-changes guard.

#include "app_root/tests/app_fixture.hpp"
#include "settings/recent_files.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Tests drive the app with key presses, direct calls on the root and prompt or panel answers. They
// then compare what is on disk with the tabs and the prompt, since a save can go wrong in any of
// the three.
class Saving : public testing::AppFixture {
 protected:
  // The prompt shown; when none is, the test fails here and goes on with an empty one.
  ui::PromptRequest prompt() {
    if (const ui::PromptRequest* shown = window().current_prompt()) return *shown;
    ADD_FAILURE() << "no prompt is shown";
    // Callers dereference `detail` straight away, so the fallback holds an empty string; with no
    // value there, a missing prompt would end in undefined behaviour, not a plain test failure.
    return {.detail = std::string()};
  }
  // `index` counts the prompt's answers from 0: in the unsaved-changes guard 0 is Save, 1 Don't
  // Save and 2 Cancel. Running to idle lets a follow-up prompt appear, so two calls in a row
  // answer two prompts.
  void answer(size_t index) {
    window().answer_prompt(index);
    idle();
  }
  // b.txt opened beside a.txt, which stays active.
  void open_second_tab() {
    // Expects a.txt to be open already at index 0; opening b.txt makes it the active tab, hence
    // the switch back at the end.
    temp.write("p/b.txt", "b");
    root().open_path("b.txt");
    idle();
    root().activate_tab(0);
  }
  // The tabs' paths in tab order. An untitled buffer has its made-up name here, such as
  // "untitled-1".
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& tab : root().tabs) out.push_back(tab.path);
    return out;
  }
};

TEST_F(Saving, SaveWritesInPlaceAndCountsAGitGeneration) {
  open("a.txt", "one\r\n");
  type("x");
  // Read after typing, so that the difference below comes from the save alone.
  const uint64_t before = root().git_generation;
  press("cmd-s");
  // Typing starts at the beginning of the file, which gives "xone", and the CRLF ending must
  // survive the save.
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "xone\r\n");
  EXPECT_FALSE(root().tabs[0].dirty);
  EXPECT_EQ(root().git_generation, before + 2);  // the save's own and its status refresh's
  EXPECT_EQ(window().current_prompt(), nullptr);
}

TEST_F(Saving, AFailedSaveShowsTheAlertAndStaysDirty) {
  open("a.txt", "one");
  type("x");
  // With its folder gone the file can't be written, while the buffer keeps its edit.
  fs::remove_all(temp / "p");
  press("cmd-s");
  EXPECT_EQ(prompt().message, "Save failed");
  EXPECT_TRUE(prompt().detail->starts_with("Could not save a.txt: ")) << *prompt().detail;
  EXPECT_EQ(prompt().answers, std::vector<std::string>{"OK"});
  // The tab and the buffer each hold a dirty flag; both must stay set, or the edit could later be
  // closed without a question.
  EXPECT_TRUE(root().tabs[0].dirty);
  EXPECT_TRUE(root().active_buffer().dirty());
  answer(0);
  EXPECT_FALSE(root().save_error);
}

TEST_F(Saving, AFileChangedOnDiskSinceItWasOpenedIsOverwrittenOnlyWhenAsked) {
  open("a.txt", "one");
  type("x");
  // Written after the open, so the disk no longer holds what the buffer was loaded from.
  temp.write("p/a.txt", "another program's text\n");
  press("cmd-s");
  EXPECT_EQ(prompt().message, (temp / "p/a.txt").string() + " changed on disk since it was opened.");
  EXPECT_EQ(prompt().answers, (std::vector<std::string>{"Overwrite", "Cancel"}));
  answer(1);
  // Neither a habitual Enter nor Escape loses the other program's change.
  for (std::string_view key : {"enter", "escape"}) {
    // The question must come back on each pass: cancelling it doesn't accept the other program's
    // text as the new starting point for later saves.
    press("cmd-s");
    press(key);
    EXPECT_EQ(window().current_prompt(), nullptr) << key;
  }
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "another program's text\n");
  EXPECT_EQ(text(), "xone");
  EXPECT_TRUE(root().tabs[0].dirty);

  press("cmd-s");
  answer(0);
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "xone");
  EXPECT_FALSE(root().tabs[0].dirty);
  // The cursor still stands after the "x", so "y" gives "xyone". The overwrite has to update what
  // the editor knows of the file, or this second save would ask again.
  type("y");  // what the editor wrote itself is no change from outside
  press("cmd-s");
  EXPECT_EQ(window().current_prompt(), nullptr);
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "xyone");
}

TEST_F(Saving, SaveAsNamesTheTabDetectsTheLanguageAndRemembersTheFile) {
  open("a.txt", "a");
  press("cmd-n");
  type("print(1)\n");
  // The answer is queued before the key press and is used as soon as the panel is asked for.
  // `answer_new_path_panel` instead answers a panel that is already open.
  platform.script_new_path_answer(temp / "p/tool.py");
  press("cmd-s");
  // The panel starts in the project folder and proposes the tab's current name.
  EXPECT_EQ(platform.new_path_panel_requests.back(), temp / "p");
  EXPECT_EQ(platform.new_path_panel_names.back(), "untitled-1");
  EXPECT_EQ(testing::read_file(temp / "p/tool.py"), "print(1)\n");
  // The chosen path is absolute, but the tab's key becomes relative to the project: p/tool.py
  // under root p turns into "tool.py".
  EXPECT_EQ(root().active_path(), "tool.py");
  EXPECT_EQ(root().tabs[root().active_index].title, "tool.py");
  EXPECT_FALSE(root().tabs[root().active_index].dirty);
  EXPECT_EQ(root().active_buffer().language(), Language::Python);
  EXPECT_EQ(RecentFiles::read().files_for((temp / "p").native()).front(), "tool.py");
  // One undo takes back the whole typed text, which works only if the buffer kept its history
  // through the change of name.
  press("cmd-z");  // the history came along
  EXPECT_EQ(text(), "");
}

TEST_F(Saving, AnAnswerForAChangedBufferOrACancelledPanelDoesNothing) {
  open("a.txt", "a");
  press("cmd-n");
  type("x");
  press("cmd-s");
  type("y");  // edited while the panel is open
  // The panel was opened for "x" but the buffer now holds "xy", so the late answer is dropped: no
  // file is written and the tab keeps its name.
  platform.answer_new_path_panel(temp / "p/late.txt");
  idle();
  EXPECT_FALSE(fs::exists(temp / "p/late.txt"));
  EXPECT_EQ(root().active_path(), "untitled-1");
  press("cmd-s");
  platform.answer_new_path_panel(std::nullopt);
  idle();
  EXPECT_EQ(root().active_path(), "untitled-1");
  EXPECT_EQ(window().current_prompt(), nullptr);
}

TEST_F(Saving, WithoutAPanelProgramOpeningAndSavingSayWhyInTheWindow) {
  open("a.txt", "a");
  press("cmd-n");
  type("draft");
  // This reason shows up in the alert with its first letter capitalised, followed by advice on
  // what to install.
  platform.panels_unavailable = "neither zenity nor kdialog is installed";
  struct Case {
    std::string_view what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"open file", [&] { press("cmd-o"); }},
      {"open folder", [&] { root().prompt_open_folder(); }},
      {"save an untitled buffer", [&] { press("cmd-s"); }},
      {"save it when its tab closes", [&] {
         // Closing a dirty tab raises the guard first; answer 0 is Save, which needs a panel
         // because the buffer has no file yet.
         press("cmd-w");
         answer(0);
       }},
  };
  for (const auto& c : cases) {
    c.act();
    idle();
    const ui::PromptRequest* shown = window().current_prompt();
    ASSERT_NE(shown, nullptr) << c.what;
    EXPECT_EQ(shown->message, "No File Panel") << c.what;
    EXPECT_EQ(shown->detail,
              "Neither zenity nor kdialog is installed. Install zenity or kdialog to choose files to open and places to "
              "save.")
        << c.what;
    // Dismisses the alert so that the next case starts without a prompt.
    answer(0);
  }
  EXPECT_EQ(window().current_prompt(), nullptr);
  // Neither kind of panel request was recorded: the commands stopped at the alert.
  EXPECT_TRUE(platform.paths_panel_requests.empty());
  EXPECT_TRUE(platform.new_path_panel_requests.empty());
  EXPECT_FALSE(root().pending_guard);  // the close was abandoned, the draft kept
  EXPECT_EQ(keys(), (std::vector<std::string>{"a.txt", "untitled-1"}));
}

TEST_F(Saving, SaveAsOntoAFileOpenInAnotherTabNeverLeavesTwoTabsWithOneKey) {
  temp.write("p/b.txt", "b");
  open("a.txt", "a");
  root().open_path("b.txt");
  idle();
  press("cmd-n");
  type("new");
  platform.script_new_path_answer(temp / "p/b.txt");
  // Before the save the tabs are a.txt, b.txt and untitled-1, with the last one active at index 2.
  // Dropping the old b.txt tab moves the saved buffer to index 1, so `active_index` has to follow.
  press("cmd-s");  // the clean tab of b.txt gives way
  EXPECT_EQ(keys(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(root().active_index, 1u);
  EXPECT_EQ(text(), "new");
  EXPECT_EQ(testing::read_file(temp / "p/b.txt"), "new");

  type("!");  // now b.txt has unsaved edits
  press("cmd-n");
  type("other");
  platform.script_new_path_answer(temp / "p/b.txt");
  // The other tab's unsaved edits would be lost if it gave way, so the save is refused before
  // anything is written: the disk still holds "new" and the untitled tab keeps its name.
  press("cmd-s");
  EXPECT_EQ(prompt().message, "Save failed");
  EXPECT_EQ(keys(), (std::vector<std::string>{"a.txt", "b.txt", "untitled-1"}));
  EXPECT_EQ(testing::read_file(temp / "p/b.txt"), "new");
}

TEST_F(Saving, GuardOnCloseTabDontSaveLosesTheEditsAndEditsWaitMeanwhile) {
  open("a.txt", "a");
  open_second_tab();
  type("x");
  press("cmd-w");
  EXPECT_EQ(prompt().message, "Unsaved changes");
  EXPECT_EQ(prompt().answers, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
  // The prompt is modal; edits arriving by other ways are refused while it waits.
  root().insert_text("y");
  root().undo();
  root().request_close_tab(0);  // a second close is dropped: still one prompt
  idle();
  EXPECT_EQ(text(), "xa");
  // Don't Save closes the tab without writing, so a.txt keeps its old "a".
  answer(1);
  EXPECT_EQ(keys(), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "a");
  EXPECT_FALSE(root().pending_guard);
}

// "Save" in the guard meets the same question as cmd-s when another program wrote the file:
// Cancel ends the request with the buffer and the file as they are; Overwrite saves and goes on.
TEST_F(Saving, GuardSaveOfAFileChangedOnDiskAsksBeforeOverwriting) {
  open("a.txt", "a");
  open_second_tab();
  type("x");
  temp.write("p/a.txt", "another program's text\n");
  press("cmd-w");
  answer(0);  // Save
  EXPECT_EQ(prompt().message, (temp / "p/a.txt").string() + " changed on disk since it was opened.");
  answer(1);  // Cancel
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "another program's text\n");
  EXPECT_EQ(keys(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(text(), "xa");
  EXPECT_FALSE(root().pending_guard);
  EXPECT_EQ(window().current_prompt(), nullptr);

  press("cmd-w");
  answer(0);  // Save
  // Overwrite resumes the close that was waiting: the file is written first, then the tab goes.
  answer(0);  // Overwrite
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "xa");
  EXPECT_EQ(keys(), std::vector<std::string>{"b.txt"});
  EXPECT_FALSE(root().pending_guard);
}

TEST_F(Saving, GuardOnReplacingTheWorkspaceAsksAboutEachDirtyBufferInOrder) {
  temp.write("p/b.txt", "b");
  temp.write("p/c.txt", "c");
  temp.write("q/README.md", "q");
  open("a.txt", "a");
  for (std::string_view file : {"b.txt", "c.txt"}) {
    root().open_path(file);
    idle();
  }
  // Each buffer gets "!" at its start, giving "!a", "!b" and "!c", and the loop leaves c.txt
  // active.
  for (uint64_t i = 0; i < 3; ++i) {
    root().activate_tab(i);
    type("!");
  }
  root().open_folder(temp / "q");
  idle();
  EXPECT_EQ(*prompt().detail, "Save changes to " + (temp / "p/a.txt").native() + "?");
  answer(1);
  EXPECT_EQ(*prompt().detail, "Save changes to " + (temp / "p/b.txt").native() + "?");
  // Don't Save for a.txt takes effect only if the whole request goes through. After this Cancel
  // a.txt is still dirty, and the second attempt asks about it again.
  answer(2);  // Cancel keeps the workspace and every edit
  EXPECT_EQ(root().root, temp / "p");
  EXPECT_EQ(window().current_prompt(), nullptr);
  // Edits are accepted again once the guard is gone; the "?" lands after the "!" in c.txt, the
  // active tab.
  type("?");
  EXPECT_EQ(text(), "!?c");

  root().open_folder(temp / "q");
  idle();
  EXPECT_EQ(*prompt().detail, "Save changes to " + (temp / "p/a.txt").native() + "?");
  answer(0);  // Save writes a.txt, then b.txt and c.txt are asked about
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "!a");
  answer(1);
  answer(1);
  EXPECT_EQ(root().root, temp / "q");
  EXPECT_EQ(testing::read_file(temp / "p/c.txt"), "c");
}

TEST_F(Saving, GuardSavesAnUntitledBufferThroughThePanel) {
  open("a.txt", "a");
  press("cmd-n");
  type("draft");
  press("cmd-w");
  answer(0);
  EXPECT_EQ(platform.new_path_panel_names.back(), "untitled-1");
  // The panel can be cancelled after Save was chosen; the draft then has no file, so closing its
  // tab would lose it.
  platform.answer_new_path_panel(std::nullopt);  // cancelling the panel abandons the close
  idle();
  EXPECT_FALSE(root().pending_guard);
  EXPECT_EQ(keys(), (std::vector<std::string>{"a.txt", "untitled-1"}));

  press("cmd-w");
  // Queued before the answer, because choosing Save opens the panel at once.
  platform.script_new_path_answer(temp / "p/draft.txt");
  answer(0);
  EXPECT_EQ(testing::read_file(temp / "p/draft.txt"), "draft");
  EXPECT_EQ(keys(), std::vector<std::string>{"a.txt"});
}

TEST_F(Saving, GuardSavesAFileWhoseNameIsNotUtf8UnderItsOwnName) {
  open("a.txt", "a");
  // The byte 0xFF never occurs in valid UTF-8, so this name can't pass through UTF-8 text
  // unchanged.
  const std::string name = "b\xff.txt";
  temp.write("p/" + name, "b");
  root().open_path(temp / "p" / name);
  idle();
  type("x");
  press("cmd-w");
  answer(0);
  EXPECT_EQ(testing::read_file(temp / "p" / name), "xb");
  // U+FFFD is the usual replacement for an invalid byte. A file of this name would mean that the
  // save used the display text instead of the real path.
  EXPECT_FALSE(fs::exists(temp / "p/b\uFFFD.txt"));
  EXPECT_EQ(keys(), std::vector<std::string>{"a.txt"});
}

TEST_F(Saving, AFailedSaveInTheGuardKeepsTheTabAndShowsTheAlert) {
  open("a.txt", "a");
  open_second_tab();
  type("x");
  fs::remove_all(temp / "p");
  press("cmd-w");
  answer(0);
  EXPECT_EQ(prompt().message, "Save failed");
  // The guard's alert gives the full path, where the alert after cmd-s gives the tab's short name.
  std::string prefix = "Could not save " + (temp / "p/a.txt").native() + ": ";
  EXPECT_TRUE(prompt().detail->starts_with(prefix)) << *prompt().detail;
  // Some reason must follow the prefix, whatever its wording, which depends on the system.
  EXPECT_GT(prompt().detail->size(), prefix.size());
  answer(0);
  EXPECT_EQ(root().tabs.size(), 2u);
  EXPECT_FALSE(root().pending_guard);
}

TEST_F(Saving, ClosingTheWindowAsksAboutEveryDirtyBuffer) {
  temp.write("p/b.txt", "b");
  open("a.txt", "a");
  root().open_path("b.txt");
  idle();
  type("1");
  root().activate_tab(0);
  type("2");
  root().request_window_close();
  idle();
  EXPECT_EQ(*prompt().detail, "Save changes to " + (temp / "p/a.txt").native() + "?");
  // a.txt is saved and b.txt's edit is dropped; the window has closed once both are answered.
  answer(0);
  answer(1);
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "2a");
  EXPECT_EQ(testing::read_file(temp / "p/b.txt"), "b");
}

}  // namespace
}  // namespace vyr
