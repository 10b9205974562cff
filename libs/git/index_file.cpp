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

// A number in git's variable-length offset encoding at `at`, moved past it; none when it runs
// past `end` or overflows.
std::optional<size_t> offset_number(std::string_view file, size_t& at, size_t end) {
  if (at >= end) return std::nullopt;
  auto byte = static_cast<unsigned char>(file[at++]);
  size_t value = byte & 0x7f;
  while ((byte & 0x80) != 0) {
    if (at >= end || value > (SIZE_MAX >> 8)) return std::nullopt;
    byte = static_cast<unsigned char>(file[at++]);
    value = ((value + 1) << 7) | (byte & 0x7f);
  }
  return value;
}

// Walks the entries, which end before `end`, handing each one's whole path and its stage to
// `visit`; the offset just past them, none when they run past `end` or are malformed.
template <class Visit>
std::optional<size_t> read_entries(std::string_view file, uint32_t version, uint32_t count, size_t end, Visit visit) {
  size_t at = kHeaderSize;
  std::string path;  // in version 4 each path is told as a change to the one before
  for (uint32_t i = 0; i < count; ++i) {
    const size_t start = at;
    if (end - at < kEntryFixedSize) return std::nullopt;
    const auto flags = static_cast<uint16_t>(big_endian(file, at + kFlagsOffset, 2));
    at += kEntryFixedSize;
    if ((flags & kExtendedFlag) != 0) at += 2;
    std::optional<size_t> dropped = 0;
    if (version == 4) dropped = offset_number(file, at, end);  // bytes to drop from the path before
    if (!dropped || *dropped > path.size() || at >= end) return std::nullopt;
    const size_t nul = file.find('\0', at);
    if (nul == std::string_view::npos || nul >= end) return std::nullopt;
    const std::string_view rest = file.substr(at, nul - at);
    if (version == 4) {
      path.resize(path.size() - *dropped);
      path += rest;
      visit(std::string_view(path), (flags >> 12) & 3u);
    } else {
      visit(rest, (flags >> 12) & 3u);
    }
    // Before version 4 the path is padded with NULs to a multiple of 8 bytes of the entry.
    at = version == 4 ? nul + 1 : start + (nul - start + 8) / 8 * 8;
    if (at > end) return std::nullopt;
  }
  return at;
}

// The header's version when the file is an index of a version this reads; none otherwise.
std::optional<uint32_t> index_version(std::string_view file) {
  if (file.size() < kHeaderSize + kOidSize || !file.starts_with("DIRC")) return std::nullopt;
  const uint32_t version = big_endian(file, 4, 4);
  if (version < 2 || version > 4) return std::nullopt;
  return version;
}

// The cached trees among the extensions from `at` to `end`; none when there are none.
std::optional<CachedTree> cached_tree_after(std::string_view file, size_t at, size_t end) {
  while (end - at >= 8) {
    std::string_view signature = file.substr(at, 4);
    const uint32_t size = big_endian(file, at + 4, 4);
    at += 8;
    if (size > end - at) return std::nullopt;
    if (signature == "TREE") return CachedTreeReader(file.substr(at, size)).folder();
    at += size;
  }
  return std::nullopt;
}

// Finds where the index differs from HEAD, folder by folder, loading HEAD's trees only where the
// cached tree does not already match.
class UnlikeHead {
 public:
  explicit UnlikeHead(git_repository* repo) : repo_(repo) {}

  enum class Found { Nothing, Whole, Some };

  // What `collect` finds from the top, as paths_unlike_head answers; `index_paths` gives the
  // index's paths, which nothing staged, the usual case, never needs.
  template <class IndexPaths>
  std::optional<std::vector<std::string>> paths(const CachedTree& cached, const git_oid& head_tree,
                                                IndexPaths index_paths) {
    if (cached.id && git_oid_equal(&*cached.id, &head_tree)) return std::vector<std::string>{};
    const std::span<const std::string_view> paths = index_paths();
    std::vector<std::string> unlike;
    switch (collect(cached, head_tree, "", paths, unlike)) {
      case Found::Nothing:
        return std::vector<std::string>{};
      case Found::Whole:
        return std::nullopt;
      case Found::Some:
        break;
    }
    return unlike;
  }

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

std::vector<std::string_view> index_paths(git_index* index) {
  std::vector<std::string_view> paths;
  paths.reserve(git_index_entrycount(index));
  for (size_t i = 0; i < git_index_entrycount(index); ++i) paths.emplace_back(git_index_get_byindex(index, i)->path);
  return paths;
}

size_t index_file_entry_count(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::array<char, kHeaderSize> header{};
  if (!file.valid() || ::read(file.get(), header.data(), header.size()) != static_cast<ssize_t>(header.size()))
    return 0;
  const std::string_view bytes(header.data(), header.size());
  return bytes.starts_with("DIRC") ? big_endian(bytes, 8, 4) : 0;
}

std::optional<CachedTree> parse_cached_tree(std::string_view file) {
  const auto version = index_version(file);
  if (!version) return std::nullopt;
  const size_t end = file.size() - kOidSize;
  auto at = read_entries(file, *version, big_endian(file, 8, 4), end, [](std::string_view, unsigned) {});
  return at ? cached_tree_after(file, *at, end) : std::nullopt;
}

std::optional<IndexFileContents> read_index_file(const std::string& path) {
  auto mapped = MappedFile::open(path.c_str());
  if (!mapped) return std::nullopt;
  const std::string_view file = mapped->bytes();
  const auto version = index_version(file);
  if (!version) return std::nullopt;
  const size_t end = file.size() - kOidSize;
  const uint32_t count = big_endian(file, 8, 4);
  IndexFileContents contents{.file = std::move(*mapped)};
  std::optional<size_t> at;
  if (*version == 4) {
    // Each path is told as a change to the one before: spelled out here, and the views made once
    // every path is in (they can add up to more than the file).
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(count);
    at = read_entries(file, *version, count, end, [&](std::string_view entry_path, unsigned stage) {
      spans.emplace_back(contents.path_bytes.size(), entry_path.size());
      contents.path_bytes.insert(contents.path_bytes.end(), entry_path.begin(), entry_path.end());
      contents.conflicts = contents.conflicts || stage != 0;
    });
    contents.paths.reserve(spans.size());
    for (const auto& [offset, length] : spans) contents.paths.emplace_back(contents.path_bytes.data() + offset, length);
  } else {
    // The paths stand whole in the file: viewed where they are, as the mapping stays with them.
    contents.paths.reserve(count);
    at = read_entries(file, *version, count, end, [&](std::string_view entry_path, unsigned stage) {
      contents.paths.push_back(entry_path);
      contents.conflicts = contents.conflicts || stage != 0;
    });
  }
  if (!at) return std::nullopt;
  contents.cached_tree = cached_tree_after(file, *at, end);
  std::memcpy(contents.checksum.id, file.data() + end, kOidSize);
  return contents;
}

bool index_follows_file(git_index* index, const git_oid& file_checksum) {
  const git_oid* checksum = git_index_checksum(index);
  return checksum != nullptr && git_oid_equal(checksum, &file_checksum) &&
         (git_index_caps(index) & GIT_INDEX_CAPABILITY_IGNORE_CASE) == 0;
}

std::optional<std::vector<std::string>> paths_unlike_head(git_repository* repo, git_index* index,
                                                          const git_oid& head_tree) {
  // The cache knows nothing of conflicts, and folded case would break the index's path order.
  if (git_index_has_conflicts(index) != 0 || (git_index_caps(index) & GIT_INDEX_CAPABILITY_IGNORE_CASE) != 0)
    return std::nullopt;
  auto file = index_file_as_read(index);
  auto cached = file ? parse_cached_tree(file->bytes()) : std::nullopt;
  if (!cached) return std::nullopt;
  std::vector<std::string_view> paths;  // read only when something is staged
  return UnlikeHead(repo).paths(*cached, head_tree, [&] {
    paths = index_paths(index);
    return std::span<const std::string_view>(paths);
  });
}

std::optional<std::vector<std::string>> paths_unlike_head(git_repository* repo, const IndexFileContents& index,
                                                          const git_oid& head_tree) {
  if (index.conflicts || !index.cached_tree) return std::nullopt;
  return UnlikeHead(repo).paths(*index.cached_tree, head_tree,
                                [&index] { return std::span<const std::string_view>(index.paths); });
}

}  // namespace vyr
