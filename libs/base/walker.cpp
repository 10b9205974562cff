#include "base/walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "base/git_config.hpp"
#include "base/ignore_levels.hpp"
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

EntryKind kind_of(int dir_fd, const dirent& e) {
  switch (e.d_type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Dir;
    case DT_LNK: return EntryKind::Symlink;
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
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
  bool has_level = false;  // this folder pushed its ignore rules

  std::string_view name(const Child& c) const { return {names.data() + c.offset, c.length}; }
};

std::string lexical_absolute(const std::filesystem::path& path) {
  std::string text = std::filesystem::absolute(path).lexically_normal().string();
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

class Walker::Run {
 public:
  Run(const Walker& walker, const std::function<void(const WalkEntry&)>& on_entry,
      const std::function<void(const WalkError&)>& on_error)
      : walker_(walker), on_entry_(on_entry), on_error_(on_error), levels_(walker.parents_) {}

  void walk_root() {
    path_ = walker_.root_text_;
    walk_dir(0);
  }

 private:
  bool ignores() const { return walker_.options_.use_ignore_files; }

  void report(const std::string& path, std::string message) { on_error_(WalkError{path, std::move(message)}); }

  std::optional<Listing> list(int fd) {
    UniqueDir dir(::fdopendir(fd));
    if (!dir) {
      ::close(fd);
      report(path_, error_text("cannot read folder", path_, errno));
      return std::nullopt;
    }
    Listing listing;
    IgnoreNames names;
    errno = 0;
    while (const dirent* e = ::readdir(dir.get())) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      if (name == ".gitignore") names.gitignore = true;
      if (name == ".ignore") names.dot_ignore = true;
      if (name == ".git") names.git = true;
      listing.children.push_back({static_cast<std::uint32_t>(listing.names.size()),
                                  static_cast<std::uint32_t>(name.size()), kind_of(::dirfd(dir.get()), *e)});
      listing.names += name;
    }
    if (errno != 0) report(path_, error_text("cannot read folder", path_, errno));
    if (ignores()) {
      std::vector<WalkError> errors;
      auto level = load_ignore_level(::dirfd(dir.get()), path_, names, errors);
      for (auto& e : errors) on_error_(e);
      if (level) {
        levels_.push_back(std::move(*level));
        listing.has_level = true;
      }
    }
    return listing;
  }

  void walk_dir(std::size_t depth) {
    // Below the root a folder must not have turned into a link since it was listed.
    const int nofollow = depth > 0 ? O_NOFOLLOW : 0;
    const int fd = ::open(path_.empty() ? "/" : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | nofollow);
    if (fd < 0) {
      report(path_, error_text("cannot read folder", path_, errno));
      return;
    }
    auto listing = list(fd);
    if (!listing) return;
    if (walker_.options_.sorted) {
      std::sort(listing->children.begin(), listing->children.end(),
                [&](const auto& a, const auto& b) { return listing->name(a) < listing->name(b); });
    }
    const std::size_t base = path_.size();
    for (const auto& child : listing->children) {
      path_.resize(base);
      path_ += '/';
      path_ += listing->name(child);
      visit(child.kind, listing->name(child), depth + 1);
    }
    path_.resize(base);
    if (listing->has_level) levels_.pop_back();
  }

  void visit(EntryKind kind, std::string_view name, std::size_t depth) {
    const bool is_dir = kind == EntryKind::Dir;
    const bool ignored =
        ignores() && match_ignore_levels(levels_, &walker_.global_, path_, is_dir,
                                         walker_.root_text_) == IgnoreMatch::Ignored;
    if (ignored && !walker_.options_.report_ignored) return;
    const std::string_view rel = std::string_view(path_).substr(walker_.root_text_.size() + 1);
    const WalkEntry entry{path_, rel, name, kind, depth, ignored};
    if (walker_.options_.filter && !walker_.options_.filter(entry)) return;
    on_entry_(entry);
    if (is_dir && !ignored) walk_dir(depth);
  }

  const Walker& walker_;
  const std::function<void(const WalkEntry&)>& on_entry_;
  const std::function<void(const WalkError&)>& on_error_;
  std::vector<IgnoreLevel> levels_;
  std::string path_;
};

Walker::Walker() = default;
Walker::~Walker() = default;
Walker::Walker(Walker&&) noexcept = default;
Walker& Walker::operator=(Walker&&) noexcept = default;

Walker Walker::open(const std::filesystem::path& root, WalkOptions options) {
  Walker w;
  w.root_text_ = lexical_absolute(root);
  w.root_ = w.root_text_.empty() ? "/" : w.root_text_;
  w.options_ = std::move(options);
  if (!w.options_.use_ignore_files) return w;
  // The folders above the root, outermost first.
  std::vector<std::string> above;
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
      w.parents_.push_back(std::move(*level));
  }
  if (auto file = global_excludes_file(GitUserEnv::from_process())) {
    auto rules = Gitignore::load(w.root_, *file);
    if (rules) {
      w.global_ = std::move(*rules);
    } else {
      w.setup_errors_.push_back({file->string(), rules.error()});
    }
  }
  return w;
}

void Walker::walk(const std::function<void(const WalkEntry&)>& on_entry,
                  const std::function<void(const WalkError&)>& on_error) const {
  for (const auto& e : setup_errors_) on_error(e);
  Run(*this, on_entry, on_error).walk_root();
}

bool Walker::is_ignored(const std::filesystem::path& path, bool is_dir) const {
  if (!options_.use_ignore_files) return false;
  const std::string text = lexical_absolute(path);
  if (text.size() <= root_text_.size() || !text.starts_with(root_text_) || text[root_text_.size()] != '/')
    return false;
  const Gitignore* global = &global_;
  std::vector<IgnoreLevel> levels = parents_;
  std::vector<WalkError> errors;  // the walk reports these; a yes/no question cannot
  // Each folder on the way down must not be ignored itself before its own rules count.
  for (std::size_t slash = root_text_.size(); slash != std::string::npos; slash = text.find('/', slash + 1)) {
    const std::string dir = text.substr(0, slash);
    if (slash > root_text_.size() &&
        match_ignore_levels(levels, global, dir, true, root_text_) == IgnoreMatch::Ignored)
      return true;
    UniqueFd fd(::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) continue;
    if (auto level = load_ignore_level(fd.get(), dir, ignore_names_at(fd.get()), errors))
      levels.push_back(std::move(*level));
  }
  return match_ignore_levels(levels, global, text, is_dir, root_text_) == IgnoreMatch::Ignored;
}

}  // namespace vyr
