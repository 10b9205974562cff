#include "base/gitignore.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "base/git_wildmatch.hpp"
#include "base/read_file.hpp"

namespace vyr {
namespace {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Rules keyed by the exact text they compare with; each key keeps only its last rule, as
// rules of equal text and kind match the same paths and the last one decides.
class RuleTable {
 public:
  void add(std::string_view key, int index, bool dir_only) { (dir_only ? dirs_ : any_)[std::string(key)] = index; }

  // The last rule for `key` that applies to an entry of this kind, or -1.
  int last(std::string_view key, bool is_dir) const {
    int found = -1;
    if (auto it = any_.find(key); it != any_.end()) found = it->second;
    if (is_dir && !dirs_.empty()) {
      if (auto it = dirs_.find(key); it != dirs_.end()) found = std::max(found, it->second);
    }
    return found;
  }
  bool empty() const { return any_.empty() && dirs_.empty(); }

 private:
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> any_, dirs_;
};

// "*.ext" or "name*" rules of a basename: a table per key length, so a name costs one lookup
// per distinct length rather than one comparison per rule.
class AffixTable {
 public:
  enum class End : std::uint8_t { Suffix, Prefix };
  explicit AffixTable(End end) : end_(end) {}

  void add(std::string_view affix, int index, bool dir_only) {
    if (std::ranges::find(lengths_, affix.size()) == lengths_.end()) lengths_.push_back(affix.size());
    table_.add(affix, index, dir_only);
  }
  int last(std::string_view name, bool is_dir) const {
    int found = -1;
    for (const std::size_t length : lengths_) {
      if (length > name.size()) continue;
      const auto affix = end_ == End::Suffix ? name.substr(name.size() - length) : name.substr(0, length);
      found = std::max(found, table_.last(affix, is_dir));
    }
    return found;
  }

 private:
  End end_;
  std::vector<std::size_t> lengths_;
  RuleTable table_;
};

bool is_wild(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

std::size_t literal_length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && !is_wild(s[i])) ++i;
  return i;
}

// A pattern that needs the wildcard matcher.
struct WildRule {
  int index = 0;
  bool dir_only = false;
  bool basename_only = false;  // matched against the last component
  std::string literal;         // for a path pattern: the literal head, compared first
  WildPattern wild;

  bool matches(std::string_view rel_path, std::string_view name, bool is_dir) const {
    if (dir_only && !is_dir) return false;
    if (basename_only) return wild.matches(name);
    // git compares the literal head first and runs wildmatch on the rest only, so the
    // rest's start counts as the start of the pattern (this matters for "**").
    return rel_path.starts_with(literal) && wild.matches(rel_path.substr(literal.size()));
  }
};

// One line of an ignore file, split the way git splits it.
struct Line {
  std::string_view body;
  bool negated = false;
  bool dir_only = false;
};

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

std::optional<Line> split_line(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.empty() || text.front() == '#') return std::nullopt;
  Line line{trim_trailing_spaces(text)};
  if (!line.body.empty() && line.body.front() == '!') {
    line.negated = true;
    line.body.remove_prefix(1);
  }
  if (!line.body.empty() && line.body.back() == '/') {
    line.dir_only = true;
    line.body.remove_suffix(1);
  }
  if (line.body.empty()) return std::nullopt;
  return line;
}

}  // namespace

struct GitRules {
  std::vector<bool> negated;  // by rule index
  RuleTable names;            // literal basenames
  AffixTable suffixes{AffixTable::End::Suffix};
  AffixTable prefixes{AffixTable::End::Prefix};
  RuleTable paths;              // literal paths relative to the file's folder
  std::vector<WildRule> wilds;  // in file order

  void add(const Line& line);
  int last_match(std::string_view rel_path, bool is_dir) const;
};

void GitRules::add(const Line& line) {
  const int index = static_cast<int>(negated.size());
  negated.push_back(line.negated);
  std::string_view body = line.body;
  const bool basename_only = body.find('/') == std::string_view::npos;
  if (basename_only) {
    const std::size_t head = literal_length(body);
    if (head == body.size()) return names.add(body, index, line.dir_only);
    if (body.front() == '*' && literal_length(body.substr(1)) == body.size() - 1)
      return suffixes.add(body.substr(1), index, line.dir_only);
    if (body.back() == '*' && head == body.size() - 1) return prefixes.add(body.substr(0, head), index, line.dir_only);
    wilds.push_back({index, line.dir_only, true, {}, WildPattern(body)});
    return;
  }
  if (body.front() == '/') body.remove_prefix(1);
  const std::size_t head = literal_length(body);
  if (head == body.size()) return paths.add(body, index, line.dir_only);
  wilds.push_back({index, line.dir_only, false, std::string(body.substr(0, head)), WildPattern(body.substr(head))});
}

int GitRules::last_match(std::string_view rel_path, bool is_dir) const {
  const auto slash = rel_path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? rel_path : rel_path.substr(slash + 1);
  int found = -1;
  if (!names.empty()) found = names.last(name, is_dir);
  found = std::max(found, suffixes.last(name, is_dir));
  found = std::max(found, prefixes.last(name, is_dir));
  if (!paths.empty()) found = std::max(found, paths.last(rel_path, is_dir));
  // Only a later wildcard rule can change the verdict.
  for (auto it = wilds.rbegin(); it != wilds.rend() && it->index > found; ++it) {
    if (it->matches(rel_path, name, is_dir)) return it->index;
  }
  return found;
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
  auto rules = std::make_shared<GitRules>();
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (auto line = split_line(text.substr(0, end))) rules->add(*line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (!rules->negated.empty()) g.rules_ = std::move(rules);
  return g;
}

std::expected<Gitignore, std::string> Gitignore::load(std::filesystem::path root, const std::filesystem::path& file) {
  auto text = read_file_at(AT_FDCWD, file.c_str());
  if (!text) return std::unexpected("cannot read ignore file " + file.string() + ": " + std::strerror(text.error()));
  return parse(std::move(root), text->value_or(""));
}

bool Gitignore::empty() const { return rules_ == nullptr; }
std::size_t Gitignore::size() const { return rules_ ? rules_->negated.size() : 0; }

IgnoreMatch Gitignore::matched(std::string_view rel_path, bool is_dir) const {
  if (!rules_) return IgnoreMatch::None;
  const int index = rules_->last_match(rel_path, is_dir);
  if (index < 0) return IgnoreMatch::None;
  return rules_->negated[static_cast<std::size_t>(index)] ? IgnoreMatch::Whitelisted : IgnoreMatch::Ignored;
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
