/*
 * Finds a language by looking up a path's last extension in a fixed table, with Plain for anything
 * unlisted, and turns a language into its display name.
 */
#include "buffer/language.hpp"

#include <array>
#include <utility>

namespace vyr {
namespace {

// In table order; the first match wins.
constexpr std::array<std::pair<std::string_view, Language>, 19> kExtensions{{
    {"rs", Language::Rust},
    {"ts", Language::TypeScript},
    {"tsx", Language::TypeScript},
    {"py", Language::Python},
    {"json", Language::Json},
    {"jsonc", Language::Json},
    {"js", Language::JavaScript},
    {"jsx", Language::JavaScript},
    {"mjs", Language::JavaScript},
    {"cjs", Language::JavaScript},
    {"yml", Language::Yaml},
    {"yaml", Language::Yaml},
    {"sh", Language::Bash},
    {"bash", Language::Bash},
    {"css", Language::Css},
    {"toml", Language::Toml},
    {"lock", Language::Toml},
    {"md", Language::Markdown},
    {"markdown", Language::Markdown},
}};

}  // namespace

// Matching is case-sensitive and the file is not opened: "Cargo.lock" gives "lock" and so Toml,
// while "main.RS" gives Plain.
Language language_for_path(const std::filesystem::path& path) {
  // extension() already treats a lone leading dot (".bashrc") as part of the name.
  std::string ext = path.extension().string();
  // Covers no extension and the lone "." that "name." yields; on an empty string the substr(1)
  // below would throw.
  if (ext.size() < 2) return Language::Plain;
  std::string_view name = std::string_view(ext).substr(1);
  for (const auto& [candidate, language] : kExtensions) {
    if (candidate == name) return language;
  }
  return Language::Plain;
}

std::string_view language_name(Language language) {
  switch (language) {
    case Language::Rust: return "Rust";
    case Language::TypeScript: return "TypeScript";
    case Language::Python: return "Python";
    case Language::Json: return "Json";
    case Language::JavaScript: return "JavaScript";
    case Language::Yaml: return "Yaml";
    case Language::Bash: return "Bash";
    case Language::Css: return "Css";
    case Language::Toml: return "Toml";
    case Language::Markdown: return "Markdown";
    case Language::Plain: return "Plain";
  }
  // Reached only by a value outside the enumerators; leaving out a default case lets compilers
  // warn when a new enumerator has no name here.
  return "Plain";
}

}  // namespace vyr
