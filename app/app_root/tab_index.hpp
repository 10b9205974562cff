#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_root/tabs_state.hpp"
#include "base/file_stamp.hpp"

namespace vyr {

// The window's tabs by key and by the file their buffer holds (device and inode, as the buffer
// last read or wrote it), so that finding the tab of a path is a lookup, not a look at every
// tab's file on disk. Two tabs on one file would each save over the other's edits.
// The file a buffer holds, as it last read or wrote it.
std::optional<FileStamp> held_file(const Buffer& buffer);

class TabIndex {
 public:
  TabIndex(const std::vector<Tab>& tabs, const std::vector<Buffer>& buffers);

  // The first tab with `key`, else one whose buffer holds `file`.
  std::optional<uint64_t> find(std::string_view key, const std::optional<FileStamp>& file) const;
  // Takes in a tab added at `index`.
  void add(uint64_t index, const std::string& key, const std::optional<FileStamp>& file);

 private:
  std::map<std::string, uint64_t, std::less<>> by_key_;
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> by_file_;
};

}  // namespace vyr
