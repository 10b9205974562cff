/*
 * Checks the desktop entry's text and the registration built on it. The entry tests work on the
 * returned strings alone. The registration tests point the data folder and PATH into a temporary
 * folder, where a fake xdg-mime records what it was called with.
 */
#include "desktop/default_editor.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// The 6 is the length of "\nExec=". The search for the line's end starts at `at + 1` because `at`
// is itself a newline; finding that one again would make the length wrap around and return the
// rest of the entry.
std::string exec_line(const std::string& entry) {
  const size_t at = entry.find("\nExec=");
  return entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

// Two layers add up: `$` becomes `\$`, then `\\$`, while a backslash becomes two, then four. A
// percent sign is doubled because a single one starts a field code such as %F.
TEST(DesktopEntry, ExecLineQuotesEveryReservedCharacter) {
  struct Case {
    std::string path;
    std::string exec;
  };
  // Quoting escapes " ` $ \ with a backslash; the string escape then doubles each backslash.
  const Case cases[] = {
      {"/usr/bin/vyr", R"("/usr/bin/vyr" %F)"},
      {"/opt/my apps/vyr", R"("/opt/my apps/vyr" %F)"},
      {"/o/$HOME/`id`/vyr", R"("/o/\\$HOME/\\`id\\`/vyr" %F)"},
      {"/o/a\"b\\c/vyr", R"("/o/a\\"b\\\\c/vyr" %F)"},
      {"/o/100%/vyr", R"("/o/100%%/vyr" %F)"},
  };
  for (const auto& c : cases) {
    auto entry = desktop_entry_text(c.path);
    ASSERT_TRUE(entry) << c.path;
    EXPECT_EQ(exec_line(*entry), c.exec) << c.path;
  }
  // A path with a line break and an empty path both yield no entry at all.
  EXPECT_FALSE(desktop_entry_text("/o/line\nbreak/vyr"));
  EXPECT_FALSE(desktop_entry_text(""));
}

TEST(DesktopEntry, ClaimsTheSystemsTypesAndNeverTransportStreams) {
  auto types = default_editor_mime_types();
  for (auto wanted : {"text/plain", "text/markdown", "text/css", "application/javascript", "text/x-python3",
                      "application/x-shellscript", "application/json", "application/x-yaml", "application/toml"}) {
    EXPECT_NE(std::ranges::find(types, wanted), types.end()) << wanted;
  }
  EXPECT_EQ(std::ranges::find(types, "video/mp2t"), types.end());
  auto entry = desktop_entry_text("/usr/bin/vyr");
  ASSERT_TRUE(entry);
  // The leading newline and the `=` pin text/plain as the first type of the list.
  EXPECT_NE(entry->find("\nMimeType=text/plain;"), std::string::npos);
  EXPECT_EQ(entry->find("mp2t"), std::string::npos);
}

class Registration : public ::testing::Test {
 protected:
  // A fake xdg-mime that records its arguments, one a line, and exits with `status`.
  void fake_xdg_mime(int status) {
    temp.write("bin/xdg-mime", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (temp / "args").native() +
                                   "\"\nexit " + std::to_string(status) + "\n");
    ::chmod((temp / "bin/xdg-mime").c_str(), 0755);
  }

  testing::TempDir temp;
  // Declared after `temp`, whose path it uses. PATH holds the fake's folder alone, so a real
  // xdg-mime is never found; the script gets by with shell built-ins.
  testing::ScopedEnv env{{{"XDG_DATA_HOME", (temp / "data").string()}, {"PATH", (temp / "bin").string()}}};
};

TEST_F(Registration, WritesTheDesktopFileThenSetsEveryTypeThroughXdgMime) {
  fake_xdg_mime(0);
  EXPECT_EQ(register_default_editor("/opt/my apps/vyr"), RegistrationOutcome::Registered);
  EXPECT_EQ(desktop_entry_text("/opt/my apps/vyr").value(), testing::read_file(temp / "data/applications/vyr.desktop"));
  std::string expected = "default\nvyr.desktop\n";
  // The fake overwrites its record at each run, so this match needs one call carrying all types,
  // in list order.
  for (auto type : default_editor_mime_types()) (expected += type) += '\n';
  EXPECT_EQ(testing::read_file(temp / "args"), expected);
}

TEST_F(Registration, ReportsAFailingOrMissingXdgMime) {
  fake_xdg_mime(3);
  EXPECT_EQ(register_default_editor("/usr/bin/vyr"), RegistrationOutcome::Failed);
  // With the program gone the start itself fails, an outcome kept apart from the exit status 3
  // above.
  fs::remove(temp / "bin/xdg-mime");
  EXPECT_EQ(register_default_editor("/usr/bin/vyr"), RegistrationOutcome::LaunchFailed);
}

}  // namespace
}  // namespace vyr
