/*
 * Checks what exists before any folder has been read: first the one-entry scan that stands for a
 * workspace root, then the fields of an AppRoot just built in a headless window. The folders are
 * made-up paths, so names come from the path text alone.
 */
#include <gtest/gtest.h>

#include "app_root/app_root.hpp"
#include "app_root/workspace_scan.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

TEST(WorkspaceDisplayName, NamesTheRootEntryAfterTheLastComponent) {
  struct Case {
    std::filesystem::path root;
    std::string name;
  };
  // A trailing slash leaves an empty last component, yet "proj" is still found. "/" has no name to
  // give and \xff is not valid UTF-8, so both fall back to "workspace".
  const Case cases[] = {
      {"/home/u/proj", "proj"}, {"/home/u/proj/", "proj"}, {"/", "workspace"}, {"/tmp/bad\xff", "workspace"}};
  for (const auto& c : cases) {
    WorkspaceScan scan = root_only_scan(c.root);
    EXPECT_EQ(scan.root, c.root);
    ASSERT_EQ(scan.entries.size(), 1u) << c.root;
    EXPECT_EQ(scan.entries[0], (WorkspaceEntry{c.name, "", 0, false, false})) << c.root;
    EXPECT_EQ(scan.file_count, 0u);
  }
}

TEST(AppRootRecord, StartsWithTheConstructionValues) {
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  Settings settings;
  settings.editor.inline_blame = true;
  std::shared_ptr<AppRoot> root;
  // The outer `root` keeps a share of the view, so its fields can be read once the callback has
  // returned.
  app.open_window({"vyr", {800, 600}}, [&](ui::Window& w, ui::App& a) {
    root = std::make_shared<AppRoot>(a, w, "/w/proj", std::make_shared<Settings>(settings));
    return root;
  });
  EXPECT_EQ(root->active_path(), "");
  EXPECT_EQ(root->visible_rows, 43u);
  EXPECT_EQ(root->cursor_line, 1u);
  EXPECT_EQ(root->root, "/w/proj");
  EXPECT_EQ(root->workspace.entries.at(0).name, "proj");
  EXPECT_TRUE(root->explorer_rows.empty());
  EXPECT_TRUE(root->explorer_stale);
  EXPECT_TRUE(root->search_match_case);
  EXPECT_TRUE(root->inline_blame);
  EXPECT_EQ(root->git_info_generation, kNoGeneration);
  EXPECT_EQ(root->highlight_cache.first_line, kNoGeneration);
  EXPECT_EQ(root->lsp_panel.hover_text, "No hover request yet.");
  EXPECT_EQ(root->code_action_status, "idle");
  EXPECT_EQ(root->diff_press.side, DiffSide::None);
  // Compared by value, since the window holds its own copy of the local settings.
  EXPECT_EQ(*root->settings, settings);
}

}  // namespace
}  // namespace vyr
