#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_root/kept_diagnostics.hpp"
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

// Document URI -> buffer version of every open document when a request was sent: an edit in
// its answer is applied only to documents that have not changed since.
using DocumentVersions = std::map<std::string, uint64_t>;

// The one outstanding request of a kind. Every server numbers its requests from 1, so an answer
// is matched by server and id together.
struct PendingRequest {
  std::string server;
  uint64_t id = 0;
  DocumentVersions versions;
};

// Language servers of the window and what they answered.
struct LspState {
  std::map<std::string, std::shared_ptr<LspClient>> lsp_clients;
  std::map<std::string, ServerStatus> server_statuses;
  std::map<std::string, uint64_t> opened_documents;  // URI -> version last sent
  // By URI in one spelling (path_to_uri of the decoded path), whatever the server wrote.
  KeptDiagnostics diagnostics;
  uint64_t diagnostic_count = 0;
  std::optional<PendingRequest> pending_code_actions;
  std::optional<PendingRequest> pending_rename;
  std::optional<PendingRequest> pending_hover;
  std::optional<PendingRequest> pending_references;
  LspPanel lsp_panel;
  std::vector<CodeActionItem> code_actions;
  DocumentVersions code_action_versions;  // of the request the listed actions answered
  std::string code_action_status = "idle";
  std::string rename_status = "idle";
  // How the last rename or code action ended, shown in the status bar until the next one, so
  // an outcome decided after its overlay closed is still seen.
  std::string lsp_notice;
  std::vector<ReferenceRow> references;
  std::string references_status = "idle";
};

}  // namespace vyr
