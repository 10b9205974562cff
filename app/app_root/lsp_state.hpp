#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vyr {

// One running language server; defined by the language-server client.
class LspClient;

enum class ServerStatus : uint8_t { Running, Missing, Failed, Exited };

enum class DiagnosticSeverity : uint8_t { Error = 0, Warning = 1, Information = 2, Hint = 3 };

// An LSP range: 0-based lines, UTF-16 columns.
struct LspRange {
  uint64_t start_line = 0;
  uint64_t start_character = 0;
  uint64_t end_line = 0;
  uint64_t end_character = 0;
};

struct Diagnostic {
  std::string uri;
  std::string message;
  LspRange range;
  DiagnosticSeverity severity = DiagnosticSeverity::Error;
};

struct TextEdit {
  std::string uri;
  LspRange range;
  std::string new_text;
};

struct CodeActionItem {
  std::string title;
  std::optional<std::vector<TextEdit>> edit;
  std::optional<std::string> command;
};

struct ReferenceRow {
  std::string path;
  std::string line_text;
  uint64_t line = 1;
  uint64_t column = 1;
};

struct LspPanel {
  std::string hover_title = "LSP hover";
  std::string hover_text = "No hover request yet.";
  std::string hover_source = "idle";
  bool hover_loading = false;
};

// Language servers of the window and what they answered.
struct LspState {
  std::map<std::string, std::shared_ptr<LspClient>> lsp_clients;
  std::map<std::string, ServerStatus> server_statuses;
  std::map<std::string, uint64_t> opened_documents;  // URI -> version last sent
  std::map<std::string, std::vector<Diagnostic>> diagnostics;
  uint64_t diagnostic_count = 0;
  std::optional<uint64_t> pending_code_actions;
  std::optional<uint64_t> pending_rename;
  std::optional<uint64_t> pending_hover;
  std::optional<uint64_t> pending_references;
  LspPanel lsp_panel;
  std::vector<CodeActionItem> code_actions;
  std::string code_action_status = "idle";
  std::string rename_status = "idle";
  std::vector<ReferenceRow> references;
  std::string references_status = "idle";
};

}  // namespace vyr
