#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vyr {

// The language of a buffer, chosen from its file extension.
enum class Language : uint8_t {
  Rust = 0,
  TypeScript = 1,
  Python = 2,
  Json = 3,
  JavaScript = 4,
  Yaml = 5,
  Bash = 6,
  Css = 7,
  Toml = 8,
  Markdown = 9,
  Plain = 10,
};

Language language_for_path(const std::filesystem::path& path);

// The variant name, as shown to users ("TypeScript").
std::string_view language_name(Language language);

}  // namespace vyr
