/*
 * Checks which folder the settings code picks as HOME and XDG_CONFIG_HOME change: each case sets
 * both variables, then compares config_dir() with the expected path. ConfigEnv puts the old values
 * back at the end, so the loop may overwrite them freely.
 */
#include "settings/config_dir.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "config_env.hpp"

namespace fs = std::filesystem;
using vyr::testing::ConfigEnv;

namespace {

std::string user_database_home() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

TEST(ConfigDir, FollowsXdgThenHomeThenTheUserDatabase) {
  ConfigEnv env;
  // Comes from getpwuid rather than HOME, because the cases with an empty or unset HOME expect
  // exactly this fallback.
  const std::string db_home = user_database_home();
  ASSERT_FALSE(db_home.empty()) << "the test user needs a home in the user database";
  struct Case {
    std::optional<std::string> home;
    std::optional<std::string> xdg;
    fs::path expected;
  };
  const Case cases[] = {
      {"/h", "/x/conf", "/x/conf/vyr"},
      {"/h", std::nullopt, "/h/.config/vyr"},
      {"/h", "", "/h/.config/vyr"},
      {"/h", "relative/conf", "/h/.config/vyr"},
      {"", std::nullopt, fs::path(db_home) / ".config/vyr"},
      {std::nullopt, std::nullopt, fs::path(db_home) / ".config/vyr"},
  };
  for (const auto& c : cases) {
    ConfigEnv::set("HOME", c.home);
    ConfigEnv::set("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(vyr::config_dir(), c.expected)
        << c.home.value_or("<unset>") << " " << c.xdg.value_or("<unset>");
  }
  // The last case left both variables unset, so these two paths also fall under the user
  // database's home.
  EXPECT_EQ(vyr::config_path(), fs::path(db_home) / ".config/vyr/config.toml");
  EXPECT_EQ(vyr::recent_files_path(), fs::path(db_home) / ".config/vyr/recent.toml");
}
