/*
 * Builds LspError values, each pairing a kind with a finished text for the user that names the
 * language, the command or the underlying detail.
 */
#include "lsp/lsp_error.hpp"

#include <string>

namespace vyr {

LspError LspError::unsupported_language(Language language) {
  return {LspErrorKind::UnsupportedLanguage, "unsupported language: " + std::string(language_name(language))};
}

LspError LspError::not_on_path(const ServerSpec& spec) {
  return {LspErrorKind::NotOnPath, spec.command + " is not on PATH"};
}

LspError LspError::spawn(const ServerSpec& spec, std::string_view os_error) {
  return {LspErrorKind::Spawn, "failed to spawn " + spec.command + ": " + std::string(os_error)};
}

// The detail follows a fixed prefix: "broken pipe" reads "LSP I/O error: broken pipe".
LspError LspError::io(std::string_view detail) { return {LspErrorKind::Io, "LSP I/O error: " + std::string(detail)}; }

LspError LspError::json(std::string_view detail) {
  return {LspErrorKind::Json, "LSP JSON error: " + std::string(detail)};
}

}  // namespace vyr
