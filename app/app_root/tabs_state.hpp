#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/buffer.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

// The welcome page's key. A NUL byte can never be part of a file path, so no file's key equals
// it and no file opened later is mistaken for the welcome page.
inline constexpr std::string_view kWelcomeKey{"\0welcome", 8};

// A file read into its tab in the background. Until its text arrives the tab shows that it is
// loading and takes no edit and no save. The read stops once no tab holds it any more (the tab
// was closed, the window went away).
struct FileLoad {
  std::filesystem::path full;
  uint64_t bytes = 0;              // the file's size when the read started
  std::optional<Position> place;   // where the cursor goes once the text is in
  std::stop_source stop;

  FileLoad(std::filesystem::path file, uint64_t size, std::optional<Position> at)
      : full(std::move(file)), bytes(size), place(at) {}
  FileLoad(const FileLoad&) = delete;
  FileLoad& operator=(const FileLoad&) = delete;
  ~FileLoad() { stop.request_stop(); }
};

// One open file of the window, known by its tab key.
struct Tab {
  std::string title;
  std::string path;  // the tab key: workspace-relative slash path, absolute outside the root
  uint64_t cursor_line = 1;
  uint64_t cursor_column = 1;
  float scroll_y = 0.0f;
  bool dirty = false;
  bool missing_on_disk = false;  // a clean tab whose file is gone (another branch has none)
  std::shared_ptr<FileLoad> load;  // set while the file is read; its buffer is then an empty stand-in

  bool loading() const { return load != nullptr; }

  // A tab at 1, 1 with no scroll, titled after the key's file name.
  static Tab make(std::string key, bool dirty);
};

// A path to open in a tab: its key, and the file.
struct FileToOpen {
  std::string key;
  std::filesystem::path full;
};

// What reading a file to open gave.
struct ReadFile {
  std::string key;
  std::filesystem::path full;
  std::expected<Buffer, std::string> read;
};

// The situation the tab strip was last scrolled for.
struct TabScrollKey {
  uint64_t active_index = 0;
  uint64_t tab_count = 0;
  uint32_t window_width = 0;
  friend bool operator==(const TabScrollKey&, const TabScrollKey&) = default;
};

// Tabs and, at the same indexes, their buffers.
struct TabsState {
  std::vector<Tab> tabs;
  std::vector<Buffer> buffers;
  uint64_t active_index = 0;
  ui::ScrollHandle tab_scroll;
  std::optional<TabScrollKey> tab_scroll_key;
  // Document URI -> the highest version a text of that file had in this window before it left
  // (closed, read again from disk, dropped with the workspace); the file's next text continues
  // above it.
  std::map<std::string, uint64_t> retired_versions;
  // Keys of files read in the background to open: asked for again meanwhile, they are not read twice.
  std::set<std::string, std::less<>> files_being_read;
};

}  // namespace vyr
