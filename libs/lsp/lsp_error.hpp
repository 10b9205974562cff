#pragma once

#include <cstdint>
#include <string>

#include "buffer/language.hpp"
#include "lsp/server_table.hpp"

namespace vyr {

enum class LspErrorKind : uint8_t { UnsupportedLanguage, NotOnPath, Spawn, Io, Json };

// A failure of the language-server client; `text` is what the user sees.
struct LspError {
  LspErrorKind kind;
  std::string text;

  static LspError unsupported_language(Language language);
  static LspError not_on_path(const ServerSpec& spec);
  static LspError spawn(const ServerSpec& spec, std::string_view os_error);
  static LspError io(std::string_view detail);
  static LspError json(std::string_view detail);
};

}  // namespace vyr
