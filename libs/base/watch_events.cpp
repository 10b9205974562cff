/*
 * Turns the bytes of an inotify read into change events. split_watch_records cuts the buffer into
 * records whose names still point into it, so the buffer must outlive them; decode_watch_records
 * then maps watch descriptors to folders and pairs renames. No state is kept between batches, so a
 * rename split over two reads comes out as a remove and a create.
 */
#include "base/watch_events.hpp"

#include <sys/inotify.h>

#include <cerrno>
#include <cstring>

namespace vyr {
namespace {

// Appends to the last item when it is the same kind of change, so a burst of writes
// becomes one event with many paths.
void add_event(std::vector<WatchItem>& items, WatchKind kind, std::vector<std::filesystem::path> paths) {
  // Renames stay apart, since their two paths mean from and to. An error item also ends a run.
  if (kind != WatchKind::Rename && !items.empty() && items.back() && items.back()->kind == kind) {
    auto& last = items.back()->paths;
    // Repeated records for one file collapse only when they are neighbours: a, a, b, a becomes a,
    // b, a.
    for (auto& p : paths)
      if (last.empty() || last.back() != p) last.push_back(std::move(p));
    return;
  }
  items.push_back(WatchEvent{kind, std::move(paths)});
}

WatchError overflow_error() {
  return {"too many changes at once: some were missed"};
}

}  // namespace

std::vector<RawWatchRecord> split_watch_records(std::span<const char> buffer) {
  std::vector<RawWatchRecord> records;
  std::size_t offset = 0;
  while (offset + sizeof(inotify_event) <= buffer.size()) {
    inotify_event header;
    std::memcpy(&header, buffer.data() + offset, sizeof header);
    const char* name = buffer.data() + offset + sizeof header;
    // `len` counts the zero padding: "a.txt" may come with a len of 16, and strnlen gives 5.
    const std::size_t name_room = std::min<std::size_t>(header.len, buffer.size() - offset - sizeof header);
    records.push_back({header.wd, header.mask, header.cookie, std::string_view(name, strnlen(name, name_room))});
    offset += sizeof header + header.len;
  }
  return records;
}

DecodedBatch decode_watch_records(std::span<const RawWatchRecord> records,
                                  const std::unordered_map<int, std::filesystem::path>& dirs) {
  DecodedBatch out;
  std::vector<bool> consumed(records.size(), false);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const RawWatchRecord& r = records[i];
    if (consumed[i]) continue;
    // Tested before the lookup, as an overflow record belongs to no watched folder.
    if (r.mask & IN_Q_OVERFLOW) {
      out.items.push_back(std::unexpected(overflow_error()));
      out.overflowed = true;
      continue;
    }
    if (r.mask & IN_IGNORED) {
      out.dropped_wds.push_back(r.wd);
      continue;
    }
    const auto dir = dirs.find(r.wd);
    if (dir == dirs.end()) continue;
    const std::filesystem::path path = r.name.empty() ? dir->second : dir->second / r.name;
    const bool is_dir = (r.mask & IN_ISDIR) != 0;
    if (r.mask & IN_MOVED_FROM) {
      // Other records may lie between the two halves. Without a matching record in a watched
      // folder the move counts as a removal.
      std::size_t j = i + 1;
      while (j < records.size() && !((records[j].mask & IN_MOVED_TO) && records[j].cookie == r.cookie)) ++j;
      const auto to_dir = j < records.size() ? dirs.find(records[j].wd) : dirs.end();
      if (to_dir != dirs.end()) {
        consumed[j] = true;
        const auto to = to_dir->second / records[j].name;
        if (is_dir) out.moved_dirs.emplace_back(path, to);
        add_event(out.items, WatchKind::Rename, {path, to});
      } else {
        // Watches follow a folder when it moves, so these would go on reporting under the old
        // path.
        if (is_dir) out.gone_dirs.push_back(path);
        add_event(out.items, WatchKind::Remove, {path});
      }
    } else if (r.mask & (IN_CREATE | IN_MOVED_TO)) {
      if (is_dir) out.new_dirs.push_back(path);
      add_event(out.items, WatchKind::Create, {path});
    } else if (r.mask & IN_DELETE) {
      add_event(out.items, WatchKind::Remove, {path});
    } else if (r.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
      add_event(out.items, WatchKind::Modify, {path});
    } else if (r.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
      // A watched folder itself went away; for the root no parent watch tells it.
      add_event(out.items, WatchKind::Other, {path});
    }
  }
  return out;
}

WatchError watch_add_error(int err, const std::filesystem::path& dir) {
  // The strerror text for ENOSPC speaks of device space, which would mislead here.
  if (err == ENOSPC)
    return {"cannot watch " + dir.string() + ": the limit of watched folders was reached"};
  return {"cannot watch " + dir.string() + ": " + std::strerror(err)};
}

}  // namespace vyr
