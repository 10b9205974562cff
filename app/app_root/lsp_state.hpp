#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lsp/records.hpp"

namespace vyr {

// One running language server; defined by the language-server client.
class LspClient;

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
