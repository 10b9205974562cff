// Language servers from the window's side: the active buffer's server is started on first use
// and told the current text, and the four requests (hover, references, rename, code actions)
// are sent to it. Their answers are applied in lsp_answers.cpp.

#include <algorithm>
#include <climits>

#include "app_root/app_root.hpp"
#include "base/file_url.hpp"
#include "buffer/text_util.hpp"
#include "chrome/tab_strip.hpp"
#include "lsp/client.hpp"
#include "lsp/decode.hpp"
#include "lsp/server_table.hpp"

namespace vyr {
namespace {

using nlohmann::json;

// The server and document a request goes to.
struct RequestTarget {
  std::string server;
  LspClient* client = nullptr;
  std::string uri;
};

// Why a request was not sent: the text for the panel and, for hover, its source.
struct Refusal {
  std::string text;
  std::string source;
};

// The UTF-16 character of a 1-based (line, column) in `buffer`; 0 counts as 1.
json position_in(const Buffer& buffer, uint64_t line, uint64_t column) {
  const uint64_t row = std::max<uint64_t>(line, 1) - 1;
  const uint64_t chars = std::max<uint64_t>(column, 1) - 1;
  return lsp_position(row, utf16_len_of_chars(buffer.line_text(row), chars));
}

LspClient* start_client(AppRoot& root, const ServerSpec& spec) {
  if (auto found = root.lsp_clients.find(spec.name); found != root.lsp_clients.end()) return found->second.get();
  // A server found missing or failed once is not tried again while the window lives.
  if (root.server_statuses.contains(spec.name)) return nullptr;
  // Events wake the UI thread, whose next frame applies them.
  auto wake = [&app = root.app(), weak = root.weak_from_this()] {
    app.post([weak] {
      if (auto self = weak.lock()) self->redraw();
    });
  };
  auto started = start_server(spec, root.root, std::move(wake));
  if (!started) {
    root.server_statuses[spec.name] =
        started.error().kind == LspErrorKind::NotOnPath ? ServerStatus::Missing : ServerStatus::Failed;
    return nullptr;
  }
  root.server_statuses[spec.name] = ServerStatus::Running;
  return (root.lsp_clients[spec.name] = std::move(*started)).get();
}

// Sends buffer `index`'s text to the server unless the server holds that version already: the
// whole text, as didOpen the first time and didChange after.
void send_document(AppRoot& root, LspClient& client, const ServerSpec& spec, uint64_t index) {
  const Buffer& buffer = root.buffers[index];
  const std::string uri = root.document_uri(index);
  auto known = root.opened_documents.find(uri);
  if (known != root.opened_documents.end() && known->second == buffer.version()) return;
  // Versions are 32-bit in the protocol; the full one is remembered so later changes still count.
  const auto version = static_cast<int64_t>(std::min<uint64_t>(buffer.version(), INT32_MAX));
  auto sent = known == root.opened_documents.end()
                  ? client.open_document(uri, spec.language_id, version, buffer.rope())
                  : client.change_document(uri, version, buffer.rope());
  if (sent) {
    root.opened_documents[uri] = buffer.version();
  } else {
    root.server_statuses[spec.name] = ServerStatus::Failed;
  }
}

// A server answers from every document it holds (a rename edits each file that uses the name),
// so before a request the others it holds get their newest text too: one read again from disk,
// or edited by an earlier answer, while another tab was active.
void sync_other_open_documents(AppRoot& root) {
  for (uint64_t i = 0; i < root.buffers.size(); ++i) {
    if (i == root.active_index || root.tabs[i].loading() || !root.opened_documents.contains(root.document_uri(i))) continue;
    auto spec = server_for_language(root.buffers[i].language());
    auto client = spec ? root.lsp_clients.find(spec->name) : root.lsp_clients.end();
    if (client != root.lsp_clients.end()) send_document(root, *client->second, *spec, i);
  }
}

std::expected<RequestTarget, Refusal> request_target(AppRoot& root) {
  root.sync_lsp_document();
  sync_other_open_documents(root);
  const Language language = root.active_index < root.buffers.size() ? root.active_buffer().language() : Language::Plain;
  auto spec = server_for_language(language);
  if (!spec) {
    return std::unexpected(
        Refusal{"No LSP server is configured for " + std::string(language_name(language)) + ".", "unsupported"});
  }
  auto found = root.lsp_clients.find(spec->name);
  if (found == root.lsp_clients.end()) {
    auto status = root.server_statuses.find(spec->name);
    std::string label =
        status == root.server_statuses.end() ? "unavailable" : std::string(server_status_label(status->second));
    return std::unexpected(Refusal{spec->name + " is " + label + ".", label});
  }
  return RequestTarget{spec->name, found->second.get(), root.document_uri(root.active_index)};
}

// Sends a request; a refused send fails the server and gives the error's text.
std::expected<PendingRequest, Refusal> send(AppRoot& root, const RequestTarget& target, std::string_view method,
                                            const json& params) {
  auto id = target.client->send_request(method, params);
  if (!id) {
    root.server_statuses[target.server] = ServerStatus::Failed;
    return std::unexpected(Refusal{id.error().text, "error"});
  }
  return PendingRequest{target.server, *id, {}};
}

// Sends `method` to the active buffer's server with the params `params_for` builds for it.
template <typename ParamsFor>
std::expected<PendingRequest, Refusal> send_to_server(AppRoot& root, std::string_view method, ParamsFor params_for) {
  auto target = request_target(root);
  if (!target) return std::unexpected(target.error());
  return send(root, *target, method, params_for(*target));
}

// The buffer versions an edit in the answer must still find.
DocumentVersions open_document_versions(const AppRoot& root) {
  DocumentVersions versions;
  for (uint64_t i = 0; i < root.buffers.size(); ++i) versions[root.document_uri(i)] = root.buffers[i].version();
  return versions;
}

json text_document(const RequestTarget& target) { return {{"uri", target.uri}}; }

json cursor_position(const AppRoot& root) {
  return position_in(root.active_buffer(), root.cursor_line, root.cursor_column);
}

// Diagnostics of the document whose lines overlap [first, last] (0-based), as a code-action
// request carries them.
json overlapping_diagnostics(const AppRoot& root, const std::string& uri, uint64_t first, uint64_t last) {
  json list = json::array();
  const std::vector<Diagnostic>* found = root.diagnostics.find(uri);
  if (!found) return list;
  for (const Diagnostic& d : *found) {
    if (d.range.start_line > last || d.range.end_line < first) continue;
    json sent = {{"range",
                  {{"start", lsp_position(d.range.start_line, d.range.start_character)},
                   {"end", lsp_position(d.range.end_line, d.range.end_character)}}},
                 {"severity", static_cast<int>(d.severity) + 1},
                 {"message", d.message}};
    // Servers find their quick fixes by code and source.
    if (auto* number = std::get_if<int64_t>(&d.code)) sent["code"] = *number;
    if (auto* text = std::get_if<std::string>(&d.code)) sent["code"] = *text;
    if (!d.source.empty()) sent["source"] = d.source;
    list.push_back(std::move(sent));
  }
  return list;
}

}  // namespace

std::string AppRoot::document_uri(uint64_t index) const { return buffer_uri(buffers[index]); }

void AppRoot::sync_lsp_document_at(uint64_t index) {
  // A server learns a loading tab's document once its text is in.
  if (index >= buffers.size() || (index < tabs.size() && tabs[index].loading())) return;
  auto spec = server_for_language(buffers[index].language());
  if (!spec) return;
  if (LspClient* client = start_client(*this, *spec)) send_document(*this, *client, *spec, index);
}

void AppRoot::request_hover() {
  lsp_panel.hover_title = "LSP hover";
  auto sent = send_to_server(*this, "textDocument/hover", [&](const RequestTarget& target) -> json {
    return {{"textDocument", text_document(target)}, {"position", cursor_position(*this)}};
  });
  if (sent) {
    lsp_panel = {"LSP hover", "Requesting hover from " + sent->server + "...", "loading", true};
    pending_hover = std::move(*sent);
  } else {
    lsp_panel = {"LSP hover", sent.error().text, sent.error().source, false};
    pending_hover.reset();
  }
  redraw();
}

void AppRoot::request_references() {
  references.clear();
  auto sent = send_to_server(*this, "textDocument/references", [&](const RequestTarget& target) -> json {
    return {{"textDocument", text_document(target)},
            {"position", cursor_position(*this)},
            {"context", {{"includeDeclaration", true}}}};
  });
  references_status = sent ? "Requesting references from " + sent->server + "..." : sent.error().text;
  pending_references = sent ? std::optional(std::move(*sent)) : std::nullopt;
  redraw();
}

void AppRoot::submit_rename(std::string_view typed) {
  const std::string name(trim_white_space(typed));
  if (name.empty()) {
    rename_status = "Enter a new symbol name.";
    redraw();
    return;
  }
  auto sent = send_to_server(*this, "textDocument/rename", [&](const RequestTarget& target) -> json {
    return {{"textDocument", text_document(target)}, {"position", cursor_position(*this)}, {"newName", name}};
  });
  lsp_notice.clear();
  if (sent) {
    rename_status = "Renaming with " + sent->server + "...";
    sent->versions = open_document_versions(*this);
    pending_rename = std::move(*sent);
  } else {
    rename_status = sent.error().text;
    pending_rename.reset();
  }
  redraw();
}

void AppRoot::request_code_actions() {
  code_actions.clear();
  auto sent = send_to_server(*this, "textDocument/codeAction", [&](const RequestTarget& target) -> json {
    Position start{cursor_line, cursor_column};
    Position end = start;
    auto selected = std::ranges::find_if(selections, [](const Selection& s) { return s.anchor != s.head; });
    if (selected != selections.end()) {
      auto order = [](const Position& p) { return std::pair{p.line, p.column}; };
      start = std::min(selected->anchor, selected->head, [&](auto& a, auto& b) { return order(a) < order(b); });
      end = std::max(selected->anchor, selected->head, [&](auto& a, auto& b) { return order(a) < order(b); });
    }
    const Buffer& buffer = active_buffer();
    json range = {{"start", position_in(buffer, start.line, start.column)},
                  {"end", position_in(buffer, end.line, end.column)}};
    json attached = overlapping_diagnostics(*this, target.uri, range["start"]["line"], range["end"]["line"]);
    return {{"textDocument", text_document(target)}, {"range", range}, {"context", {{"diagnostics", attached}}}};
  });
  lsp_notice.clear();
  if (sent) {
    code_action_status = "Requesting actions from " + sent->server + "...";
    sent->versions = open_document_versions(*this);
    pending_code_actions = std::move(*sent);
  } else {
    code_action_status = sent.error().text;
    pending_code_actions.reset();
  }
  redraw();
}

}  // namespace vyr
