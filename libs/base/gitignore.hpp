#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// What one ignore file says about a path.
enum class IgnoreMatch : std::uint8_t { None, Ignored, Whitelisted };

struct GitRules;

// The rules of one ignore file, with git's syntax and meaning; patterns are rooted at the
// folder that holds the file. Paths are given relative to that folder with "/" separators.
// Patterns are grouped when the file is parsed (literal names and paths, "*.ext" suffixes and
// "name*" prefixes in tables), so that a path costs a few lookups and only the true wildcards
// are tried one by one; the last rule that matches still decides, as in git.
class Gitignore {
 public:
  Gitignore();
  ~Gitignore();
  Gitignore(Gitignore&&) noexcept;
  Gitignore& operator=(Gitignore&&) noexcept;
  Gitignore(const Gitignore&);
  Gitignore& operator=(const Gitignore&);

  static Gitignore parse(std::filesystem::path root, std::string_view text);
  // A missing file has no rules; any other failure to read it is returned as text.
  static std::expected<Gitignore, std::string> load(std::filesystem::path root, const std::filesystem::path& file);

  // The last rule that matches `rel_path` itself decides; parents are not consulted.
  IgnoreMatch matched(std::string_view rel_path, bool is_dir) const;
  // As `matched`, or when no rule matches the path, the verdict for its nearest parent
  // folder that some rule matches.
  IgnoreMatch matched_path_or_any_parents(std::string_view rel_path, bool is_dir) const;

  const std::filesystem::path& root() const { return root_; }
  bool empty() const;
  std::size_t size() const;

 private:
  std::filesystem::path root_;
  std::shared_ptr<const GitRules> rules_;  // immutable once parsed, so copies share it
};

}  // namespace vyr
