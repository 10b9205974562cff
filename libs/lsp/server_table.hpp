#pragma once

#include <optional>
#include <string>
#include <vector>

#include "buffer/language.hpp"

namespace vyr {

// One language server vyr knows: the program found on PATH, its arguments, and the language
// identifier its documents are opened with.
struct ServerSpec {
  std::string name;
  std::string command;
  std::vector<std::string> args;
  std::string language_id;
};

// The server for a language, none for languages without one (TOML, Markdown, plain text).
// TypeScript and JavaScript share one server name, so one process serves both.
std::optional<ServerSpec> server_for_language(Language language);

}  // namespace vyr
