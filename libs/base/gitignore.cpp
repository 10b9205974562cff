#include "base/gitignore.hpp"

#include <fcntl.h>

#include <cstring>
#include <optional>

#include "base/git_wildmatch.hpp"
#include "base/read_file.hpp"

namespace vyr {

// One line of an ignore file, split the way git splits it.
struct GitPattern {
  enum class Shape : std::uint8_t { Literal, Suffix, Wild };

  bool negated = false;
  bool dir_only = false;
  bool basename_only = false;  // no "/" inside: matched against the last component
  Shape shape = Shape::Wild;
  std::string literal;  // the whole literal, the suffix after "*", or the literal prefix
  WildPattern wild;

  bool matches(std::string_view rel_path, bool is_dir) const;
};

namespace {

bool is_wild(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

std::size_t literal_length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && !is_wild(s[i])) ++i;
  return i;
}

// Trailing spaces go unless escaped with a backslash; a trailing lone backslash stays.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::size_t keep = line.size();
  std::size_t last_space = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (last_space == std::string_view::npos) last_space = i;
    } else if (line[i] == '\\') {
      if (++i == line.size()) return line;
      last_space = std::string_view::npos;
    } else {
      last_space = std::string_view::npos;
    }
  }
  if (last_space != std::string_view::npos) keep = last_space;
  return line.substr(0, keep);
}

std::optional<GitPattern> parse_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == '#') return std::nullopt;
  line = trim_trailing_spaces(line);
  GitPattern p;
  if (!line.empty() && line.front() == '!') {
    p.negated = true;
    line.remove_prefix(1);
  }
  if (!line.empty() && line.back() == '/') {
    p.dir_only = true;
    line.remove_suffix(1);
  }
  if (line.empty()) return std::nullopt;
  p.basename_only = line.find('/') == std::string_view::npos;
  if (p.basename_only) {
    if (literal_length(line) == line.size()) {
      p.shape = GitPattern::Shape::Literal;
      p.literal = line;
    } else if (line.front() == '*' && literal_length(line.substr(1)) == line.size() - 1) {
      p.shape = GitPattern::Shape::Suffix;
      p.literal = line.substr(1);
    } else {
      p.wild = WildPattern(line);
    }
    return p;
  }
  if (line.front() == '/') line.remove_prefix(1);
  // git compares the literal head first and runs wildmatch on the rest only, so the
  // rest's start counts as the start of the pattern (this matters for "**").
  const std::size_t head = literal_length(line);
  p.literal = line.substr(0, head);
  if (head == line.size()) {
    p.shape = GitPattern::Shape::Literal;
  } else {
    p.wild = WildPattern(line.substr(head));
  }
  return p;
}

}  // namespace

bool GitPattern::matches(std::string_view rel_path, bool is_dir) const {
  if (dir_only && !is_dir) return false;
  std::string_view text = rel_path;
  if (basename_only) {
    const auto slash = text.rfind('/');
    if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
    switch (shape) {
      case Shape::Literal: return text == literal;
      case Shape::Suffix: return text.ends_with(literal);
      case Shape::Wild: return wild.matches(text);
    }
  }
  if (!text.starts_with(literal)) return false;
  if (shape == Shape::Literal) return text.size() == literal.size();
  return wild.matches(text.substr(literal.size()));
}

Gitignore::Gitignore() = default;
Gitignore::~Gitignore() = default;
Gitignore::Gitignore(Gitignore&&) noexcept = default;
Gitignore& Gitignore::operator=(Gitignore&&) noexcept = default;
Gitignore::Gitignore(const Gitignore&) = default;
Gitignore& Gitignore::operator=(const Gitignore&) = default;

Gitignore Gitignore::parse(std::filesystem::path root, std::string_view text) {
  Gitignore g;
  g.root_ = std::move(root);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (auto pattern = parse_line(line)) g.patterns_.push_back(std::move(*pattern));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return g;
}

std::expected<Gitignore, std::string> Gitignore::load(std::filesystem::path root,
                                                      const std::filesystem::path& file) {
  auto text = read_file_at(AT_FDCWD, file.c_str());
  if (!text)
    return std::unexpected("cannot read ignore file " + file.string() + ": " + std::strerror(text.error()));
  return parse(std::move(root), text->value_or(""));
}

bool Gitignore::empty() const { return patterns_.empty(); }
std::size_t Gitignore::size() const { return patterns_.size(); }

IgnoreMatch Gitignore::matched(std::string_view rel_path, bool is_dir) const {
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->matches(rel_path, is_dir))
      return it->negated ? IgnoreMatch::Whitelisted : IgnoreMatch::Ignored;
  }
  return IgnoreMatch::None;
}

IgnoreMatch Gitignore::matched_path_or_any_parents(std::string_view rel_path, bool is_dir) const {
  IgnoreMatch m = matched(rel_path, is_dir);
  for (auto slash = rel_path.rfind('/'); m == IgnoreMatch::None && slash != std::string_view::npos;
       slash = rel_path.rfind('/')) {
    rel_path = rel_path.substr(0, slash);
    m = matched(rel_path, true);
  }
  return m;
}

}  // namespace vyr
