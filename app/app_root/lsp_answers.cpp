// What the language servers sent, applied on the UI thread: diagnostics per document, the
// answers to the four requests in the panel's texts and lists, edits applied to buffers, and
// the servers' deaths as statuses.

#include <algorithm>
#include <set>

#include "app_root/app_root.hpp"
#include "app_root/workspace_paths.hpp"
#include "base/file_url.hpp"
#include "base/utf8.hpp"
#include "buffer/text_util.hpp"
#include "lsp/client.hpp"
#include "lsp/decode.hpp"

namespace vyr {
namespace {

using nlohmann::json;

constexpr size_t kKeptHoverBytes = 4'096;

// The one spelling of a document's URI that buffers are matched by: servers may encode a path
// differently from us.
std::string normalized_uri(const std::string& uri) {
  auto path = path_from_file_url(uri);
  return path ? path_to_uri(*path) : uri;
}

std::string count_text(uint64_t count, std::string_view noun, const std::string& server) {
  return std::to_string(count) + " " + std::string(noun) + "(s) from " + server + ".";
}

// The selected row of the list overlay of type T, when that one is shown.
template <typename T>
void select_row(AppRoot& root, uint64_t row) {
  if (auto* shown = std::get_if<T>(&root.overlay)) shown->row = row;
}

// What one pump gathered for after every server was drained.
struct PumpResults {
  std::optional<std::pair<std::vector<TextEdit>, DocumentVersions>> rename_edit;
  std::optional<std::pair<std::string, std::vector<LspLocation>>> references;  // server, locations
  std::optional<std::set<std::string>> open_uris;  // of the open buffers, found once per pump
  bool changed = false;
};

// Takes the answer when it belongs to `pending` (same server, same id).
bool takes(std::optional<PendingRequest>& pending, const std::string& server, uint64_t id) {
  if (!pending || pending->server != server || pending->id != id) return false;
  return true;
}

// Sets a rename or code-action status that ends the request: the status bar shows it too.
void report(AppRoot& root, std::string& status, std::string text) {
  status = std::move(text);
  root.lsp_notice = status;
}

void apply_code_actions(AppRoot& root, const std::string& server, const LspResponse& answer) {
  root.code_actions.clear();
  select_row<CodeActionsOverlay>(root, 0);
  if (answer.error) {
    report(root, root.code_action_status, "Code actions failed: " + answer.error->dump());
    return;
  }
  root.code_actions = decode_code_actions(answer.result.value_or(nullptr));
  root.code_action_versions = root.pending_code_actions->versions;
  if (root.code_actions.empty()) {
    report(root, root.code_action_status, "No code actions available here.");
  } else {
    root.code_action_status = count_text(root.code_actions.size(), "action", server);
  }
}

void apply_rename(AppRoot& root, const LspResponse& answer, PumpResults& results) {
  if (answer.error) {
    report(root, root.rename_status, "Rename failed: " + answer.error->dump());
    return;
  }
  auto edits = decode_workspace_edit(answer.result.value_or(nullptr));
  if (edits.empty()) {
    report(root, root.rename_status, "Rename returned no edits.");
    return;
  }
  results.rename_edit = {std::move(edits), root.pending_rename->versions};
}

void apply_hover(AppRoot& root, const std::string& server, const LspResponse& answer) {
  if (answer.error) {
    root.lsp_panel = {"LSP hover", "Hover failed: " + answer.error->dump(), "error", false};
    return;
  }
  std::string text = decode_hover_text(answer.result.value_or(nullptr));
  // The card shows a dozen lines: the rest of a huge answer is never drawn, so it is not kept.
  if (text.size() > kKeptHoverBytes) text = std::string(utf8_head(text, kKeptHoverBytes));
  root.lsp_panel = {"LSP hover", text.empty() ? "No hover information here." : std::move(text), server, false};
}

void apply_references(AppRoot& root, const std::string& server, const LspResponse& answer, PumpResults& results) {
  root.references.clear();
  select_row<ReferencesOverlay>(root, 0);
  if (answer.error) {
    root.references_status = "References failed: " + answer.error->dump();
    return;
  }
  auto locations = decode_locations(answer.result.value_or(nullptr));
  if (locations.empty()) {
    root.references_status = "No references found here.";
    return;
  }
  results.references = {server, std::move(locations)};
}

void apply_response(AppRoot& root, const std::string& server, const LspResponse& answer, PumpResults& results) {
  // An answer nobody waits for (superseded, or for another server) is dropped.
  if (takes(root.pending_code_actions, server, answer.id)) {
    apply_code_actions(root, server, answer);
    root.pending_code_actions.reset();
  } else if (takes(root.pending_rename, server, answer.id)) {
    apply_rename(root, answer, results);
    root.pending_rename.reset();
  } else if (takes(root.pending_hover, server, answer.id)) {
    apply_hover(root, server, answer);
    root.pending_hover.reset();
  } else if (takes(root.pending_references, server, answer.id)) {
    apply_references(root, server, answer, results);
    root.pending_references.reset();
  } else {
    return;
  }
  results.changed = true;
}

// A server that failed or ended answers nothing more: its outstanding requests end with `text`.
void end_pending_requests(AppRoot& root, const std::string& server, const std::string& text) {
  auto ends = [&](std::optional<PendingRequest>& pending) {
    if (!pending || pending->server != server) return false;
    pending.reset();
    return true;
  };
  if (ends(root.pending_hover)) root.lsp_panel = {"LSP hover", text, "error", false};
  if (ends(root.pending_references)) root.references_status = text;
  if (ends(root.pending_rename)) report(root, root.rename_status, text);
  if (ends(root.pending_code_actions)) report(root, root.code_action_status, text);
}

void set_status(AppRoot& root, const std::string& server, ServerStatus status, const std::string& text,
                PumpResults& results) {
  auto& known = root.server_statuses[server];
  if (known == status) return;
  known = status;
  end_pending_requests(root, server, text);
  results.changed = true;
}

void apply_event(AppRoot& root, const std::string& server, const LspEvent& event, PumpResults& results) {
  if (auto* message = std::get_if<LspServerMessage>(&event)) {
    if (message->method != "textDocument/publishDiagnostics" || !message->params) return;
    auto published = decode_published_diagnostics(*message->params);
    if (!published) return;
    root.diagnostic_count = published->diagnostics.size();
    if (!results.open_uris) {
      results.open_uris.emplace();
      for (uint64_t i = 0; i < root.buffers.size(); ++i) results.open_uris->insert(root.document_uri(i));
    }
    root.diagnostics.publish(normalized_uri(published->uri), std::move(published->diagnostics),
                             [&](const std::string& uri) { return results.open_uris->contains(uri); });
    results.changed = true;
  } else if (auto* answer = std::get_if<LspResponse>(&event)) {
    apply_response(root, server, *answer, results);
  } else if (auto* read_error = std::get_if<LspReadError>(&event)) {
    set_status(root, server, ServerStatus::Failed, read_error->text, results);
  } else if (auto* failed = std::get_if<LspFailed>(&event)) {
    set_status(root, server, ServerStatus::Failed, failed->text, results);
  } else if (std::holds_alternative<LspClosed>(event)) {
    // A failure says more than the end that follows it.
    if (root.server_statuses[server] != ServerStatus::Failed) {
      set_status(root, server, ServerStatus::Exited, server + " is exited.", results);
    }
  }
}

// The open buffer a document URI names, if any.
std::optional<uint64_t> open_buffer_of(const AppRoot& root, const std::string& uri) {
  for (uint64_t i = 0; i < root.buffers.size(); ++i) {
    if (root.document_uri(i) == uri) return i;
  }
  return std::nullopt;
}

// The text of line `line` of the file at `path`: from its open buffer, else from disk (read
// once per file; empty when it cannot be read).
class LineSource {
 public:
  explicit LineSource(const AppRoot& root) : root_(root) {}
  std::string line(const std::filesystem::path& path, uint64_t line) {
    if (auto open = open_buffer_of(root_, path_to_uri(path))) return root_.buffers[*open].line_text(line);
    auto [read, inserted] = read_.try_emplace(path.native());
    if (inserted) {
      if (auto buffer = Buffer::open_path(path)) read->second = std::move(*buffer);
    }
    if (!read->second || line >= read->second->line_count()) return {};
    return read->second->line_text(line);
  }

 private:
  const AppRoot& root_;
  std::map<std::string, std::optional<Buffer>> read_;
};

std::vector<ReferenceRow> reference_rows(const AppRoot& root, const std::vector<LspLocation>& locations) {
  std::vector<ReferenceRow> rows;
  LineSource lines(root);
  for (const LspLocation& location : locations) {
    auto path = path_from_file_url(location.uri);
    if (!path) continue;
    std::string text = lines.line(*path, location.range.start_line);
    rows.push_back({relative_path_string(root.root, *path), std::string(trim_white_space(text)),
                    location.range.start_line + 1, char_index_for_utf16(text, location.range.start_character) + 1});
  }
  return rows;
}

// The edits of one document as char ranges of its buffer, in the server's order. An end that
// names no place is skipped; an end before its start moves to the start.
std::vector<BufferEdit> buffer_edits(const Buffer& buffer, const std::vector<const TextEdit*>& edits) {
  std::vector<BufferEdit> converted;
  for (const TextEdit* edit : edits) {
    auto start = buffer.offset_for_utf16(edit->range.start_line, edit->range.start_character);
    auto end = buffer.offset_for_utf16(edit->range.end_line, edit->range.end_character);
    if (!start || !end) continue;
    converted.push_back({*start, std::max(*start, *end), edit->new_text});
  }
  return converted;
}

// One document of a workspace edit, checked and ready: an open buffer, or a file read for it.
struct StagedDocument {
  std::optional<uint64_t> open_index;
  std::optional<Buffer> read;
  std::string key;
  std::vector<BufferEdit> edits;
};

}  // namespace

bool AppRoot::pump_lsp_events() {
  PumpResults results;
  for (const auto& [server, client] : lsp_clients) {
    for (const LspEvent& event : client->take_events()) apply_event(*this, server, event, results);
  }
  if (results.rename_edit) {
    auto applied = apply_workspace_edit(results.rename_edit->first, results.rename_edit->second);
    report(*this, rename_status,
           applied ? "Applied " + std::to_string(*applied) + " edit(s)." : "Rename not applied: " + applied.error() + ".");
    // A refused rename keeps its box open with the reason; the user may edit the name and retry.
    if (applied && overlay_kind() == OverlayKind::RenameBox) overlay = NoOverlay{};
  }
  if (results.references) {
    references = reference_rows(*this, results.references->second);
    references_status = references.empty() ? "No references found here."
                                           : count_text(references.size(), "reference", results.references->first);
  }
  return results.changed;
}

std::expected<uint64_t, std::string> AppRoot::apply_workspace_edit(const std::vector<TextEdit>& edits,
                                                                   const DocumentVersions& versions) {
  std::vector<std::pair<std::string, std::vector<const TextEdit*>>> by_document;
  for (const TextEdit& edit : edits) {
    const std::string uri = normalized_uri(edit.uri);
    auto group = std::ranges::find(by_document, uri, &decltype(by_document)::value_type::first);
    if (group == by_document.end()) group = by_document.insert(by_document.end(), {uri, {}});
    group->second.push_back(&edit);
  }
  // A server writes only inside the workspace: a file elsewhere refuses the whole edit before any
  // document is read or opened.
  for (const auto& [uri, document_edits] : by_document) {
    auto path = path_from_file_url(uri);
    if (path && !inside_workspace(root, *path)) {
      return std::unexpected(path_to_slash_string(path->lexically_normal()) + " is outside the workspace");
    }
  }
  // Every document is checked before any changes, so a refused edit leaves all of them alone.
  std::vector<StagedDocument> staged;
  for (const auto& [uri, document_edits] : by_document) {
    auto path = path_from_file_url(uri);
    if (!path) continue;
    StagedDocument document{open_buffer_of(*this, uri), std::nullopt, relative_path_string(root, *path), {}};
    if (document.open_index && tabs[*document.open_index].loading()) {
      return std::unexpected(document.key + " is still loading");
    }
    if (document.open_index) {
      auto sent = versions.find(uri);
      if (sent != versions.end() && sent->second != buffers[*document.open_index].version()) {
        return std::unexpected(document.key + " changed since the request");
      }
    } else if (auto read = Buffer::open_path(*path)) {
      document.read = std::move(*read);
    } else {
      continue;
    }
    const Buffer& buffer = document.open_index ? buffers[*document.open_index] : *document.read;
    document.edits = buffer_edits(buffer, document_edits);
    if (edits_overlap(document.edits)) return std::unexpected("edits overlap in " + document.key);
    staged.push_back(std::move(document));
  }
  uint64_t applied = 0;
  for (StagedDocument& document : staged) {
    applied += document.edits.size();
    if (document.open_index) {
      buffers[*document.open_index].apply_edits(document.edits);
      tabs[*document.open_index].dirty = buffers[*document.open_index].dirty();
    } else {
      continue_versions(*document.read);
      document.read->apply_edits(document.edits);
      tabs.push_back(Tab::make(document.key, document.read->dirty()));
      buffers.push_back(std::move(*document.read));
      document.open_index = buffers.size() - 1;
    }
    // The servers learn every edited text now, not when its tab is next shown: until then they
    // would read the other files from disk and report errors that the edit fixed.
    sync_lsp_document_at(*document.open_index);
  }
  if (applied > 0) {
    invalidate_language_caches();
    clamp_cursor();
  }
  return applied;
}

void AppRoot::apply_selected_code_action(uint64_t index) {
  if (code_actions.empty()) return;
  const uint64_t row = std::min<uint64_t>(index, code_actions.size() - 1);
  select_row<CodeActionsOverlay>(*this, row);
  const CodeActionItem item = code_actions[row];
  if (item.edit) {
    auto applied = apply_workspace_edit(*item.edit, code_action_versions);
    if (applied) {
      report(*this, code_action_status, "Applied " + std::to_string(*applied) + " edit(s).");
      overlay = NoOverlay{};
    } else {
      report(*this, code_action_status, "Code action not applied: " + applied.error() + ".");
    }
  } else if (item.command) {
    report(*this, code_action_status, "Command-only action is not supported yet: " + *item.command);
  } else {
    report(*this, code_action_status, "This action has no edit to apply.");
  }
  redraw();
}

void AppRoot::select_reference(uint64_t index) {
  if (references.empty()) return;
  const ReferenceRow row = references[std::min<uint64_t>(index, references.size() - 1)];
  overlay = NoOverlay{};
  // A file that is not open yet gets its place when it arrives.
  open_path_at(row.path, Position{row.line, row.column});
  redraw();
}

}  // namespace vyr
