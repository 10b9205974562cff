/*
 * Watches a folder tree with one inotify watch per folder and queues the changes until drain takes
 * them. open_state makes a State with the root's watch; the folders below get theirs from Setup,
 * which walks the tree itself or is filled through add_folder during another walk. Setup::start
 * then starts the thread that runs State::run: poll, read, decode, and apply, which updates the
 * watches and queues the events. Once it runs, `dirs` belongs to that thread and only `queue` is
 * shared, under `mutex`. stop wakes the thread through the eventfd and joins it before the state
 * goes.
 */
#include "base/watcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/unique_fd.hpp"
#include "base/walker.hpp"

namespace vyr {
namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                     IN_EXCL_UNLINK;

// Compares whole components: "/r/a/b" and "/r/a" are under "/r/a", "/r/ab" is not.
bool is_under(const std::filesystem::path& path, const std::filesystem::path& dir) {
  auto [d, p] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
  return d == dir.end();
}

}  // namespace

// Kept behind a unique_ptr so that its address stays put when the Watcher moves; the thread holds
// a raw pointer to it.
struct Watcher::State {
  std::filesystem::path root;
  std::vector<std::filesystem::path> skipped;
  UniqueFd inotify;
  UniqueFd wake;                                        // an eventfd: written to stop the thread
  std::unordered_map<int, std::filesystem::path> dirs;  // touched by the thread only, once it runs
  std::mutex mutex;
  std::vector<WatchItem> queue;
  std::thread thread;
  bool limit_told = false;  // the watch limit was met in the current walk
  // While a Setup is filled from another walk's threads: it guards `dirs`, `unread` and `setup_items`.
  std::mutex setup_mutex;
  std::vector<std::filesystem::path> unread;
  std::vector<WatchItem> setup_items;

  void push(std::vector<WatchItem> items) {
    if (items.empty()) return;
    std::lock_guard lock(mutex);
    for (auto& item : items) queue.push_back(std::move(item));
  }

  bool is_skipped(const std::filesystem::path& dir) const {
    return std::ranges::any_of(skipped, [&](const std::filesystem::path& s) { return is_under(dir, s); });
  }

  // Adds one folder's watch. A folder gone meanwhile needs none; the watch limit is told once.
  void add_watch(std::filesystem::path dir, std::vector<WatchItem>& items) {
    const int wd = ::inotify_add_watch(inotify.get(), dir.c_str(), kWatchMask);
    record_watch(wd, errno, std::move(dir), items);
  }

  void record_watch(int wd, int error, std::filesystem::path dir, std::vector<WatchItem>& items) {
    if (wd >= 0) {
      // inotify gives a folder already watched the same descriptor again, so a second walk
      // replaces its entry instead of adding one.
      dirs[wd] = std::move(dir);
    } else if (error != ENOENT && error != ENOTDIR && !limit_told) {
      limit_told = error == ENOSPC;
      items.push_back(std::unexpected(watch_add_error(error, dir)));
    }
  }

  // Watches `top` and every folder below it. With `report`, also queues a create event
  // for everything found, since it may have appeared before the watch did.
  void watch_tree(const std::filesystem::path& top, bool report, std::vector<WatchItem>& items) {
    if (is_skipped(top)) return;
    limit_told = false;
    // The watch comes before the walk lists the folder: what appears in between is then either
    // listed or reported, perhaps both.
    add_watch(top, items);
    WalkOptions options;
    // Folders named by ignore files are watched too; only `skipped` leaves folders out.
    options.use_ignore_files = false;
    std::vector<std::filesystem::path> found;
    Walker::open(top, options).walk([&](const WalkItem& item) {
      // A folder that vanished meanwhile has nothing to watch.
      if (!item) return WalkStep::Continue;
      if (item->kind == EntryKind::Dir) {
        std::filesystem::path dir(item->path);
        if (is_skipped(dir)) return WalkStep::Skip;
        add_watch(dir, items);
      }
      if (report) found.emplace_back(item->path);
      return WalkStep::Continue;
    });
    if (!found.empty()) items.push_back(WatchEvent{WatchKind::Create, std::move(found)});
  }

  void forget_tree(const std::filesystem::path& top) {
    for (auto it = dirs.begin(); it != dirs.end();) {
      if (is_under(it->second, top)) {
        ::inotify_rm_watch(inotify.get(), it->first);
        it = dirs.erase(it);
      } else {
        ++it;
      }
    }
  }

  void rename_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The kernel's watches stay with the moved folders, so only the stored paths change: after a
    // move of "/r/a" to "/r/b", "/r/a/x" becomes "/r/b/x".
    for (auto& [wd, dir] : dirs)
      if (is_under(dir, from)) dir = to / dir.lexically_relative(from);
  }

  void apply(DecodedBatch batch) {
    for (int wd : batch.dropped_wds) dirs.erase(wd);
    // Forgetting comes before renaming: if "/r/a" left the tree and "/r/b" then took its name, the
    // other order would drop the watch of the new "/r/a".
    for (const auto& dir : batch.gone_dirs) forget_tree(dir);
    for (const auto& [from, to] : batch.moved_dirs) rename_tree(from, to);
    for (const auto& dir : batch.new_dirs) watch_tree(dir, true, batch.items);
    if (batch.overflowed) watch_tree(root, false, batch.items);
    // Published last, so when the owner learns of an overflow, the walk that adds the watches
    // again is already done.
    push(std::move(batch.items));
  }

  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return push({std::unexpected(WatchError{std::string("file watcher stopped: ") + std::strerror(errno)})});
      }
      // Looked at before the inotify descriptor, so a stop takes effect even while changes keep
      // coming.
      if (fds[1].revents != 0) return;
      const ssize_t n = ::read(inotify.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return push({std::unexpected(WatchError{std::string("file watcher stopped: ") + std::strerror(errno)})});
      }
      // The records point into `buffer`, so they are used up before the next read overwrites it.
      const auto records = split_watch_records({buffer, static_cast<std::size_t>(n)});
      apply(decode_watch_records(records, dirs));
    }
  }
};

Watcher::Watcher(std::unique_ptr<State> state) : state_(std::move(state)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&& other) noexcept {
  if (this != &other) {
    // The old thread must be joined first: destroying a std::thread that is still joinable ends
    // the program.
    stop();
    state_ = std::move(other.state_);
  }
  return *this;
}
Watcher::~Watcher() { stop(); }

std::expected<std::unique_ptr<Watcher::State>, std::string> Watcher::open_state(
    const std::filesystem::path& root, std::vector<std::filesystem::path> skipped) {
  auto state = std::make_unique<State>();
  state->root = std::filesystem::absolute(root).lexically_normal();
  for (auto& folder : skipped) folder = std::filesystem::absolute(folder).lexically_normal();
  state->skipped = std::move(skipped);
  state->inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!state->inotify.valid())
    return std::unexpected(std::string("cannot start the file watcher: ") + std::strerror(errno));
  state->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->wake.valid())
    return std::unexpected(std::string("cannot start the file watcher: ") + std::strerror(errno));
  // A root that cannot be watched at all is an error, except at the watch limit, where
  // the queued error makes the owner rescan instead.
  const int wd = ::inotify_add_watch(state->inotify.get(), state->root.c_str(), kWatchMask);
  if (wd < 0 && errno != ENOSPC) return std::unexpected(watch_add_error(errno, state->root).message);
  // A walk does not report its own root, so the root's watch is recorded here; at the watch limit
  // this queues the error instead.
  state->record_watch(wd, errno, state->root, state->setup_items);
  return state;
}

std::expected<Watcher, std::string> Watcher::start(const std::filesystem::path& root,
                                                   std::vector<std::filesystem::path> skipped) {
  auto setup = open_state(root, std::move(skipped));
  if (!setup) return std::unexpected(std::move(setup.error()));
  return Setup(std::move(*setup)).start(false);
}

Watcher::Setup::Setup(std::unique_ptr<State> state) : state_(std::move(state)) {}
Watcher::Setup::Setup(Setup&&) noexcept = default;
Watcher::Setup& Watcher::Setup::operator=(Setup&&) noexcept = default;
Watcher::Setup::~Setup() = default;

std::expected<Watcher::Setup, std::string> Watcher::Setup::open(const std::filesystem::path& root) {
  auto state = open_state(root, {});
  if (!state) return std::unexpected(std::move(state.error()));
  return Setup(std::move(*state));
}

void Watcher::Setup::add_folder(std::string_view relative, bool entered) {
  std::filesystem::path dir = state_->root / relative;
  if (!entered) {
    std::lock_guard lock(state_->setup_mutex);
    state_->unread.push_back(std::move(dir));
    return;
  }
  // The walk's threads add their watches at once; only the bookkeeping takes turns.
  const int wd = ::inotify_add_watch(state_->inotify.get(), dir.c_str(), kWatchMask);
  // Saved at once, since taking the lock may change errno.
  const int error = errno;
  std::lock_guard lock(state_->setup_mutex);
  state_->record_watch(wd, error, std::move(dir), state_->setup_items);
}

Watcher Watcher::Setup::start(bool walked) && {
  State& state = *state_;
  std::vector<WatchItem> items = std::move(state.setup_items);
  if (walked) {
    // Folders the other walk did not enter still lack their watches and those of the folders below
    // them.
    for (const auto& folder : state.unread) state.watch_tree(folder, false, items);
  } else {
    state.watch_tree(state.root, false, items);
  }
  state.unread.clear();
  // Queued before the thread starts, so setup errors come ahead of the first changes.
  state.push(std::move(items));
  state.thread = std::thread([raw = &state] { raw->run(); });
  return Watcher(std::move(state_));
}

void Watcher::stop() {
  // A Watcher that was moved from has no state and nothing to stop.
  if (!state_) return;
  const std::uint64_t one = 1;
  // One write to a fresh eventfd cannot fail.
  [[maybe_unused]] const ssize_t written = ::write(state_->wake.get(), &one, sizeof one);
  // Waits until the thread has finished the batch in hand; if run already ended on an error, this
  // returns at once.
  state_->thread.join();
  state_.reset();
}

std::vector<WatchItem> Watcher::drain() {
  // Swapping the whole queue out keeps the lock short and leaves it empty for the next batch.
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->queue, {});
}

const std::filesystem::path& Watcher::root() const { return state_->root; }

}  // namespace vyr
