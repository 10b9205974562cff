/*
 * Walks a folder tree: each folder is opened, listed and closed before its children go to the
 * visitor. read_folder does this for one folder and passes child folders on to an `enter`
 * callback, which walk answers by recursing at once and walk_parallel by queueing the folder in
 * Parallel for the next free thread. Ignore rules travel down with the folders: open loads the
 * levels above the root, and read_folder adds a folder's own level before judging its children. A
 * Quit from the visitor travels back as false through read_folder and enter.
 */
#include "base/walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "base/git_config.hpp"
#include "base/ignore_levels.hpp"
#include "base/path_parts.hpp"
#include "base/unique_fd.hpp"

namespace vyr {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Dir;
  if (S_ISLNK(mode)) return EntryKind::Symlink;
  return EntryKind::Other;
}

// The d_type of an entry normally spares a stat; only file systems that leave it DT_UNKNOWN cost
// one. An entry whose stat fails counts as Other, so it is still visited but not entered.
EntryKind kind_of(int dir_fd, const dirent& e) {
  switch (e.d_type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Dir;
    case DT_LNK:
      return EntryKind::Symlink;
    case DT_UNKNOWN:
      break;
    default:
      return EntryKind::Other;
  }
  struct stat st {};
  if (::fstatat(dir_fd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
  return kind_of_mode(st.st_mode);
}

std::string error_text(std::string_view what, std::string_view path, int err) {
  return std::string(what) + " " + std::string(path) + ": " + std::strerror(err);
}

// The children of one folder, names packed in one buffer.
struct Listing {
  struct Child {
    std::uint32_t offset;
    std::uint32_t length;
    EntryKind kind;
  };
  std::string names;
  std::vector<Child> children;
  IgnoreNames ignore_names;

  std::string_view name(const Child& c) const { return {names.data() + c.offset, c.length}; }
};

// Lists an open folder; a read error after some entries keeps what was read.
Listing list(DIR* dir, std::optional<int>& read_error) {
  Listing listing;
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name == ".gitignore") listing.ignore_names.gitignore = true;
    if (name == ".ignore") listing.ignore_names.dot_ignore = true;
    if (name == ".git") listing.ignore_names.git = true;
    // The offset is the buffer's size before the name is appended: "a" then "bc" give offset 0,
    // length 1 and offset 1, length 2.
    listing.children.push_back({static_cast<std::uint32_t>(listing.names.size()),
                                static_cast<std::uint32_t>(name.size()), kind_of(::dirfd(dir), *e)});
    listing.names += name;
  }
  if (errno != 0) read_error = errno;
  return listing;
}

std::string lexical_absolute(const std::filesystem::path& path) {
  // Works on the text alone and resolves no links: "/r/x/../a/" gives "/r/a", and "/" gives an
  // empty string, so that appending "/" and a name works there too.
  std::string text = std::filesystem::absolute(path).lexically_normal().string();
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

struct Walker::Folder {
  std::string path;       // absolute, without a trailing "/"; empty for "/"
  std::size_t depth = 0;  // components below the root
  IgnoreChain levels;     // the levels above the folder's children
};

// Folders waiting to be read, shared by the threads of one walk; taken newest first, so the
// walk stays close to depth first and the queue stays short. A sorted walk takes the smallest
// path first instead, which keeps it as close to path order as the threads allow.
class Walker::Parallel {
 public:
  Parallel(Folder root, bool by_path) : by_path_(by_path) { pending_.push_back(std::move(root)); }

  void run(const Walker& walker, const WalkVisitor& visit) {
    const std::function<bool(Folder)> enter = [this](Folder folder) {
      push(std::move(folder));
      return !quit_.load(std::memory_order_relaxed);
    };
    while (auto folder = pop()) {
      if (!walker.read_folder(*folder, visit, enter)) quit();
      // Only after read_folder has pushed the children may this thread stop counting as busy;
      // otherwise the others could find the queue empty and leave too early.
      finish();
    }
  }

  void quit() {
    // Set under the mutex, so that a thread between testing its wait condition and going to sleep
    // cannot miss the wake-up.
    std::lock_guard lock(mutex_);
    quit_ = true;
    ready_.notify_all();
  }

 private:
  // Waits for a folder; none once the walk is over (nothing queued and no thread reading a
  // folder that may queue more) or quit.
  std::optional<Folder> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !pending_.empty() || busy_ == 0 || quit_; });
    if (pending_.empty() || quit_) return std::nullopt;
    // Counted under the same lock that takes the folder, so no thread sees an empty queue and
    // busy_ at 0 while this one is about to read.
    ++busy_;
    // Moves the smallest path to the back; in an unsorted walk the back is already the folder
    // queued last.
    if (by_path_) std::ranges::pop_heap(pending_, later);
    Folder folder = std::move(pending_.back());
    pending_.pop_back();
    return folder;
  }

  void push(Folder folder) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(folder));
      if (by_path_) std::ranges::push_heap(pending_, later);
    }
    ready_.notify_one();
  }

  // Orders the heap of a sorted walk so that its top is the smallest path.
  static bool later(const Folder& a, const Folder& b) { return path_less(b.path, a.path); }

  void finish() {
    std::lock_guard lock(mutex_);
    if (--busy_ == 0 && pending_.empty()) ready_.notify_all();
  }

  const bool by_path_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Folder> pending_;
  std::size_t busy_ = 0;
  std::atomic<bool> quit_ = false;
};

bool Walker::ignored(const IgnoreNode* levels, std::string_view path, bool is_dir) const {
  return options_.use_ignore_files &&
         match_ignore_levels(levels, &global_, path, is_dir, root_text_) == IgnoreMatch::Ignored;
}

bool Walker::read_folder(const Folder& folder, const WalkVisitor& visit,
                         const std::function<bool(Folder)>& enter) const {
  auto report = [&](std::string message) {
    return visit(std::unexpected(WalkError{folder.path, std::move(message)})) != WalkStep::Quit;
  };
  // Below the root a folder must not have turned into a link since it was listed.
  const int nofollow = folder.depth > 0 ? O_NOFOLLOW : 0;
  const int fd = ::open(folder.path.empty() ? "/" : folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | nofollow);
  UniqueDir dir(fd < 0 ? nullptr : ::fdopendir(fd));
  if (!dir) {
    // fdopendir owns the descriptor only if it succeeds, so on failure it is closed here, after
    // errno is saved, since close may change it.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    return report(error_text("cannot read folder", folder.path, err));
  }
  std::optional<int> read_error;
  Listing listing = list(dir.get(), read_error);
  if (read_error && !report(error_text("cannot read folder", folder.path, *read_error))) return false;
  IgnoreChain levels = folder.levels;
  if (options_.use_ignore_files) {
    std::vector<WalkError> errors;
    auto level = load_ignore_level(::dirfd(dir.get()), folder.path, listing.ignore_names, errors);
    for (auto& e : errors)
      if (visit(std::unexpected(std::move(e))) == WalkStep::Quit) return false;
    if (level) levels = push_ignore_level(std::move(levels), std::move(*level));
  }
  // Closed before the visits, since in walk `enter` recurses from the loop below and would
  // otherwise hold one descriptor open per level.
  dir.reset();
  if (options_.sorted) {
    std::ranges::sort(listing.children,
                      [&](const auto& a, const auto& b) { return listing.name(a) < listing.name(b); });
  }
  std::string path = folder.path;
  const std::size_t base = path.size();
  for (const auto& child : listing.children) {
    // One buffer serves all children, cut back to the folder's path each time, which is why an
    // entry's views last only for the callback.
    path.resize(base);
    path += '/';
    path += listing.name(child);
    const bool is_dir = child.kind == EntryKind::Dir;
    const bool is_ignored = ignored(levels.get(), path, is_dir);
    if (is_ignored && !options_.report_ignored) continue;
    // Skips the root and its slash: under "/r", "/r/a/b" gives "a/b"; for "/" the root text is
    // empty and only the slash goes.
    const std::string_view rel = std::string_view(path).substr(root_text_.size() + 1);
    const WalkStep step = visit(WalkEntry{path, rel, listing.name(child), child.kind, folder.depth + 1, is_ignored});
    if (step == WalkStep::Quit) return false;
    if (is_dir && !is_ignored && step == WalkStep::Continue && !enter(Folder{path, folder.depth + 1, levels}))
      return false;
  }
  return true;
}

Walker::Walker() = default;
Walker::~Walker() = default;
Walker::Walker(Walker&&) noexcept = default;
Walker& Walker::operator=(Walker&&) noexcept = default;

Walker Walker::open(const std::filesystem::path& root, WalkOptions options) {
  Walker w;
  w.root_text_ = lexical_absolute(root);
  w.root_ = w.root_text_.empty() ? "/" : w.root_text_;
  w.options_ = options;
  if (!w.options_.use_ignore_files) return w;
  // The folders above the root, outermost first.
  std::vector<std::string> above;
  // For "/a/b" this collects "/a" and then "", which stands for "/"; a root of "/" has nothing
  // above it.
  for (auto slash = w.root_text_.rfind('/'); slash != std::string::npos && !w.root_text_.empty();
       slash = above.back().rfind('/')) {
    above.push_back(w.root_text_.substr(0, slash));
    if (slash == 0) break;
  }
  std::reverse(above.begin(), above.end());
  for (const auto& dir : above) {
    UniqueFd fd(::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) continue;
    if (auto level = load_ignore_level(fd.get(), dir, ignore_names_at(fd.get()), w.setup_errors_))
      w.parents_ = push_ignore_level(std::move(w.parents_), std::move(*level));
  }
  if (auto file = global_excludes_file(GitUserEnv::from_process())) {
    auto rules = Gitignore::load(w.root_, *file);
    if (rules) {
      w.global_ = std::move(*rules);
    } else {
      // Kept for later, as there is no visitor yet; each walk reports these errors before it reads
      // the root.
      w.setup_errors_.push_back({file->string(), rules.error()});
    }
  }
  return w;
}

void Walker::walk(const WalkVisitor& visit) const {
  for (const auto& e : setup_errors_)
    if (visit(std::unexpected(e)) == WalkStep::Quit) return;
  // Refers to itself, so a folder is read in full before its next sibling is visited.
  const std::function<bool(Folder)> enter = [&](Folder folder) { return read_folder(folder, visit, enter); };
  read_folder(Folder{root_text_, 0, parents_}, visit, enter);
}

void Walker::walk_parallel(std::size_t threads, const std::function<WalkVisitor()>& make_visitor) const {
  std::vector<WalkVisitor> visitors;
  // At least one visitor, for the calling thread. They are made here before a helper starts, so
  // make_visitor runs on one thread only and the vector no longer changes.
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) visitors.push_back(make_visitor());
  for (const auto& e : setup_errors_)
    if (visitors.front()(std::unexpected(e)) == WalkStep::Quit) return;
  Parallel parallel(Folder{root_text_, 0, parents_}, options_.sorted);
  // Declared last so that it is destroyed first: its jthreads join on return while `parallel` and
  // `visitors` still exist.
  std::vector<std::jthread> helpers;
  for (std::size_t i = 1; i < visitors.size(); ++i) helpers.emplace_back([&, i] { parallel.run(*this, visitors[i]); });
  parallel.run(*this, visitors.front());
}

bool Walker::is_ignored(const std::filesystem::path& path, bool is_dir) const {
  if (!options_.use_ignore_files) return false;
  const std::string text = lexical_absolute(path);
  // Rejects the root itself and siblings that merely share its prefix, such as "/rx" for the root
  // "/r".
  if (text.size() <= root_text_.size() || !text.starts_with(root_text_) || text[root_text_.size()] != '/') return false;
  IgnoreLevelCache levels(root_text_, parents_);
  // Each folder on the way down must not be ignored itself before its own rules count.
  for (std::size_t slash = text.find('/', root_text_.size() + 1); slash != std::string::npos;
       slash = text.find('/', slash + 1)) {
    // For the root "/r" and the path "/r/a/b/c" this tests "/r/a" by the rules down to "/r", then
    // "/r/a/b" by those down to "/r/a"; the path itself comes last.
    const std::string_view dir = std::string_view(text).substr(0, slash);
    if (ignored(levels.chain_to(dir.substr(0, dir.rfind('/'))).get(), dir, true)) return true;
  }
  return ignored(levels.chain_to(std::string_view(text).substr(0, text.rfind('/'))).get(), text, is_dir);
}

}  // namespace vyr
