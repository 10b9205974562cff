#include "git/index_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <span>

#include "base/read_file.hpp"
#include "base/unique_fd.hpp"
#include "git/libgit2.hpp"
#include "git/walk_paths.hpp"

namespace vyr {

namespace {

// The index file's layout (git's index format): a 12-byte header ("DIRC", version, entry count),
// the entries, the extensions (4-byte signature, 4-byte size, data), a SHA-1 of all before it.
constexpr size_t kHeaderSize = 12;
constexpr size_t kOidSize = GIT_OID_RAWSZ;
constexpr size_t kEntryFixedSize = 62;  // stat data, blob id, flags
constexpr size_t kFlagsOffset = 60;
constexpr uint16_t kExtendedFlag = 0x4000;
constexpr size_t kDeepestFolder = 4096;

uint32_t big_endian(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The offset just past the entries, which end before `end`; none when they run past it.
std::optional<size_t> end_of_entries(std::string_view file, uint32_t version, uint32_t count, size_t end) {
  size_t at = kHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t start = at;
    if (end - at < kEntryFixedSize) return std::nullopt;
    const auto flags = static_cast<uint16_t>(big_endian(file, at + kFlagsOffset, 2));
    at += kEntryFixedSize;
    if ((flags & kExtendedFlag) != 0) at += 2;
    if (version == 4) {
      // How much of the previous path to drop, a number of 7-bit groups, then the rest of it.
      while (at < end && (static_cast<unsigned char>(file[at]) & 0x80) != 0) ++at;
      ++at;
    }
    if (at >= end) return std::nullopt;
    const size_t nul = file.find('\0', at);
    if (nul == std::string_view::npos || nul >= end) return std::nullopt;
    // Before version 4 the path is padded with NULs to a multiple of 8 bytes of the entry.
    at = version == 4 ? nul + 1 : start + (nul - start + 8) / 8 * 8;
    if (at > end) return std::nullopt;
  }
  return at;
}

// Reads the "TREE" extension's data: each folder as its name, NUL, its entry count (-1 when not
// known), a space, its number of sub-folders, a newline and, when known, its id; its sub-folders
// follow it.
class CachedTreeReader {
 public:
  explicit CachedTreeReader(std::string_view data) : data_(data) {}

  std::optional<CachedTree> folder(size_t depth = 0) {
    if (depth > kDeepestFolder) return std::nullopt;
    CachedTree tree;
    const auto name = field('\0');
    const auto entries = name ? number<int64_t>(' ') : std::nullopt;
    const auto subtrees = entries ? number<uint64_t>('\n') : std::nullopt;
    if (!subtrees) return std::nullopt;
    tree.name = std::string(*name);
    if (*entries >= 0) {
      if (data_.size() - at_ < kOidSize) return std::nullopt;
      git_oid id;
      std::memcpy(id.id, data_.data() + at_, kOidSize);
      tree.id = id;
      at_ += kOidSize;
    }
    for (uint64_t i = 0; i < *subtrees; ++i) {
      auto child = folder(depth + 1);
      if (!child) return std::nullopt;
      tree.children.push_back(std::move(*child));
    }
    return tree;
  }

 private:
  std::optional<std::string_view> field(char end) {
    const size_t found = data_.find(end, at_);
    if (found == std::string_view::npos) return std::nullopt;
    std::string_view text = data_.substr(at_, found - at_);
    at_ = found + 1;
    return text;
  }

  template <class Number>
  std::optional<Number> number(char end) {
    const auto text = field(end);
    Number value{};
    if (!text || text->empty()) return std::nullopt;
    const auto [stop, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || stop != text->data() + text->size()) return std::nullopt;
    return value;
  }

  std::string_view data_;
  size_t at_ = 0;
};

// Finds where the index differs from HEAD, folder by folder, loading HEAD's trees only where the
// cached tree does not already match.
class UnlikeHead {
 public:
  explicit UnlikeHead(git_repository* repo) : repo_(repo) {}

  enum class Found { Nothing, Whole, Some };

  // What of `folder` ("" or ending in "/") may differ, its parts added to `out` when Some.
  // `paths` are the index's paths under it, sorted; `head_id` is HEAD's tree of it.
  Found collect(const CachedTree& cached, const git_oid& head_id, const std::string& folder,
                std::span<const std::string_view> paths, std::vector<std::string>& out) {
    if (cached.id && git_oid_equal(&*cached.id, &head_id)) return Found::Nothing;
    git_tree* raw = nullptr;
    if (git_tree_lookup(&raw, repo_, &head_id) != 0) return Found::Whole;
    GitTree head(raw);
    std::map<std::string_view, Child> children;
    for (const ChildPaths& group : child_paths(paths, folder.size())) {
      auto [it, added] = children.try_emplace(group.name, Child{.paths = group.paths, .folder = group.folder});
      if (!added) it->second.twice = true;
    }
    for (size_t i = 0; i < git_tree_entrycount(head.get()); ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(head.get(), i);
      children[git_tree_entry_name(entry)].head = entry;
    }
    std::map<std::string_view, const CachedTree*> cached_children;
    for (const CachedTree& child : cached.children) cached_children.emplace(child.name, &child);
    std::vector<std::string> found;
    bool skipped = false;
    for (const auto& [name, child] : children) {
      auto sub = cached_children.find(name);
      if (sub != cached_children.end() && child.folder && !child.twice && child.head != nullptr &&
          git_tree_entry_type(child.head) == GIT_OBJECT_TREE) {
        const std::string path = folder + std::string(name);
        const Found inside = collect(*sub->second, *git_tree_entry_id(child.head), path + "/", child.paths, found);
        skipped = skipped || inside != Found::Whole;
        if (inside != Found::Whole) continue;
      }
      found.push_back(folder + std::string(name));
    }
    if (!skipped) return Found::Whole;
    std::ranges::move(found, std::back_inserter(out));
    return Found::Some;
  }

 private:
  struct Child {
    std::span<const std::string_view> paths;
    bool folder = false;
    bool twice = false;
    const git_tree_entry* head = nullptr;
  };

  git_repository* repo_;
};

// The file `index` was read from, when it still holds what was read.
std::optional<MappedFile> index_file_as_read(git_index* index) {
  const git_oid* checksum = git_index_checksum(index);
  const char* path = git_index_path(index);
  if (checksum == nullptr || path == nullptr || git_oid_is_zero(checksum)) return std::nullopt;
  auto file = MappedFile::open(path);
  if (!file) return std::nullopt;
  std::string_view bytes = file->bytes();
  if (bytes.size() < kHeaderSize + kOidSize || std::memcmp(bytes.end() - kOidSize, checksum->id, kOidSize) != 0)
    return std::nullopt;
  return std::move(*file);
}

}  // namespace

size_t index_file_entry_count(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<char, kHeaderSize> header{};
  if (!file.valid() || ::read(file.get(), header.data(), header.size()) != static_cast<ssize_t>(header.size()))
    return 0;
  const std::string_view bytes(header.data(), header.size());
  return bytes.starts_with("DIRC") ? big_endian(bytes, 8, 4) : 0;
}

std::optional<CachedTree> parse_cached_tree(std::string_view file) {
  if (file.size() < kHeaderSize + kOidSize || !file.starts_with("DIRC")) return std::nullopt;
  const uint32_t version = big_endian(file, 4, 4);
  if (version < 2 || version > 4) return std::nullopt;
  const size_t end = file.size() - kOidSize;
  auto at = end_of_entries(file, version, big_endian(file, 8, 4), end);
  if (!at) return std::nullopt;
  while (end - *at >= 8) {
    std::string_view signature = file.substr(*at, 4);
    const uint32_t size = big_endian(file, *at + 4, 4);
    *at += 8;
    if (size > end - *at) return std::nullopt;
    if (signature == "TREE") return CachedTreeReader(file.substr(*at, size)).folder();
    *at += size;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> paths_unlike_head(git_repository* repo, git_index* index,
                                                          const git_oid& head_tree) {
  // The cache knows nothing of conflicts, and folded case would break the index's path order.
  if (git_index_has_conflicts(index) != 0 || (git_index_caps(index) & GIT_INDEX_CAPABILITY_IGNORE_CASE) != 0)
    return std::nullopt;
  auto file = index_file_as_read(index);
  auto cached = file ? parse_cached_tree(file->bytes()) : std::nullopt;
  if (!cached) return std::nullopt;
  // Nothing staged, the usual case, needs none of the index's paths.
  if (cached->id && git_oid_equal(&*cached->id, &head_tree)) return std::vector<std::string>{};
  std::vector<std::string_view> paths;
  paths.reserve(git_index_entrycount(index));
  for (size_t i = 0; i < git_index_entrycount(index); ++i) paths.emplace_back(git_index_get_byindex(index, i)->path);
  std::vector<std::string> unlike;
  switch (UnlikeHead(repo).collect(*cached, head_tree, "", paths, unlike)) {
    case UnlikeHead::Found::Nothing:
      return std::vector<std::string>{};
    case UnlikeHead::Found::Whole:
      return std::nullopt;
    case UnlikeHead::Found::Some:
      break;
  }
  return unlike;
}

}  // namespace vyr
