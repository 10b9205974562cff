#pragma once

// What language servers answer, as plain records: the client fills them, the window holds them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vyr {

enum class ServerStatus : uint8_t { Running, Missing, Failed, Exited };

enum class DiagnosticSeverity : uint8_t { Error = 0, Warning = 1, Information = 2, Hint = 3 };

// An LSP range: 0-based lines, UTF-16 columns.
struct LspRange {
  uint64_t start_line = 0;
  uint64_t start_character = 0;
  uint64_t end_line = 0;
  uint64_t end_character = 0;
};

// A diagnostic's code as the server gave it: a number, a string, or none.
using DiagnosticCode = std::variant<std::monostate, int64_t, std::string>;

struct Diagnostic {
  std::string uri;
  std::string message;
  LspRange range;
  DiagnosticSeverity severity = DiagnosticSeverity::Error;
  // Sent back with code-action requests: servers find their quick fixes by it.
  DiagnosticCode code;
  std::string source;
};

struct TextEdit {
  std::string uri;
  LspRange range;
  std::string new_text;
};

// A place in a document that a server pointed to.
struct LspLocation {
  std::string uri;
  LspRange range;
};

struct CodeActionItem {
  std::string title;
  std::optional<std::vector<TextEdit>> edit;
  std::optional<std::string> command;
};

// A reference found by a server, with its line's text for the references list.
struct ReferenceRow {
  std::string path;
  std::string line_text;
  uint64_t line = 1;
  uint64_t column = 1;
};

}  // namespace vyr
