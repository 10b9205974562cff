#pragma once

// What the answers and notifications of a server mean as records. Elements that cannot be
// decoded are skipped; a value of the wrong shape gives nothing.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lsp/records.hpp"

namespace vyr {

// The diagnostics of a publishDiagnostics notification: its URI and list, none when either is
// missing.
struct PublishedDiagnostics {
  std::string uri;
  std::vector<Diagnostic> diagnostics;
};
std::optional<PublishedDiagnostics> decode_published_diagnostics(const nlohmann::json& params);

// A hover answer's text, trimmed; empty when it has none.
std::string decode_hover_text(const nlohmann::json& result);

// A WorkspaceEdit's text edits in the answer's order. "documentChanges" wins when it holds any
// edit; "changes" counts only without them (a server may send both for the same edits).
std::vector<TextEdit> decode_workspace_edit(const nlohmann::json& edit);

std::vector<CodeActionItem> decode_code_actions(const nlohmann::json& result);

// Locations and location links alike.
std::vector<LspLocation> decode_locations(const nlohmann::json& result);

// The LSP position {"line", "character"}.
nlohmann::json lsp_position(uint64_t line, uint64_t character);

}  // namespace vyr
