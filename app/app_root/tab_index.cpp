#include "app_root/tab_index.hpp"

namespace vyr {

std::optional<FileStamp> held_file(const Buffer& buffer) {
  if (const auto& disk = buffer.disk_stamp()) return disk->stamp;
  return std::nullopt;
}

TabIndex::TabIndex(const std::vector<Tab>& tabs, const std::vector<Buffer>& buffers) {
  for (uint64_t i = 0; i < tabs.size() && i < buffers.size(); ++i) add(i, tabs[i].path, held_file(buffers[i]));
}

std::optional<uint64_t> TabIndex::find(std::string_view key, const std::optional<FileStamp>& file) const {
  if (auto by_key = by_key_.find(key); by_key != by_key_.end()) return by_key->second;
  if (!file) return std::nullopt;
  auto by_file = by_file_.find({file->device, file->inode});
  if (by_file == by_file_.end()) return std::nullopt;
  return by_file->second;
}

void TabIndex::add(uint64_t index, const std::string& key, const std::optional<FileStamp>& file) {
  // The first tab of a key or a file is the one found, as a search in tab order would.
  by_key_.emplace(key, index);
  if (file) by_file_.emplace(std::pair{file->device, file->inode}, index);
}

}  // namespace vyr
