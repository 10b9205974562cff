/*
 * Turns the JSON of server answers and notifications into plain records without trusting its
 * shape. The small helpers return null or nullopt for a missing or mistyped member, and the
 * decoders build on them: they skip a faulty list element and go on with the next. Nothing here
 * keeps state, and member returns pointers into the caller's JSON, which must outlive them.
 */
#include "lsp/decode.hpp"

#include "buffer/text_util.hpp"

namespace vyr {
namespace {

using nlohmann::json;

// The object check lets callers chain lookups on values of unknown type: a string, an array or
// null simply has no members.
const json* member(const json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const json& value, const char* key) {
  const json* found = member(value, key);
  if (!found || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<uint64_t> unsigned_member(const json& value, const char* key) {
  const json* found = member(value, key);
  // is_number_integer holds for signed and unsigned values alike, so negatives are ruled out
  // separately: 7 passes, while -1 and 7.0 give nullopt.
  if (!found || !found->is_number_integer() || (!found->is_number_unsigned() && *found < 0)) return std::nullopt;
  return found->get<uint64_t>();
}

std::optional<std::pair<uint64_t, uint64_t>> decode_position(const json* position) {
  if (!position) return std::nullopt;
  auto line = unsigned_member(*position, "line");
  auto character = unsigned_member(*position, "character");
  if (!line || !character) return std::nullopt;
  return std::pair{*line, *character};
}

// Both ends must decode; a range with only a start is dropped whole.
std::optional<LspRange> decode_range(const json* range) {
  if (!range) return std::nullopt;
  auto start = decode_position(member(*range, "start"));
  auto end = decode_position(member(*range, "end"));
  if (!start || !end) return std::nullopt;
  return LspRange{start->first, start->second, end->first, end->second};
}

DiagnosticSeverity severity_of(const json& diagnostic) {
  // An absent or invalid severity becomes 0 and lands in the default with 2 and unknown numbers
  // such as 9, so all of them count as warnings.
  switch (unsigned_member(diagnostic, "severity").value_or(0)) {
    case 1:
      return DiagnosticSeverity::Error;
    case 3:
      return DiagnosticSeverity::Information;
    case 4:
      return DiagnosticSeverity::Hint;
    default:
      return DiagnosticSeverity::Warning;
  }
}

DiagnosticCode code_of(const json& diagnostic) {
  const json* code = member(diagnostic, "code");
  if (code && code->is_number_integer()) return code->get<int64_t>();
  if (code && code->is_string()) return code->get<std::string>();
  // No code, or one of another type such as null or a fraction, is kept as "no code" and does not
  // cost the diagnostic.
  return std::monostate{};
}

void append_text_edits(const std::string& uri, const json& edits, std::vector<TextEdit>& out) {
  if (!edits.is_array()) return;
  for (const json& edit : edits) {
    auto range = decode_range(member(edit, "range"));
    auto text = string_member(edit, "newText");
    // An empty newText still counts, since that is how an edit deletes its range.
    if (range && text) out.push_back({uri, *range, std::move(*text)});
  }
}

// One element of hover contents: a MarkupContent or MarkedString, a string, or an array of them.
std::string hover_part(const json& contents) {
  if (contents.is_string()) return contents.get<std::string>();
  // Covers any object with a string "value"; an object without one falls through to the array
  // check and gives an empty string.
  if (auto value = string_member(contents, "value")) return *value;
  if (!contents.is_array()) return {};
  std::string joined;
  for (const json& element : contents) {
    std::string part = hover_part(element);
    // Empty parts are skipped before the separator is added, so ["a", "", {"value": "b"}] gives
    // "a", one blank line and "b".
    if (part.empty()) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += part;
  }
  return joined;
}

}  // namespace

std::optional<PublishedDiagnostics> decode_published_diagnostics(const json& params) {
  auto uri = string_member(params, "uri");
  const json* list = member(params, "diagnostics");
  // An empty list is still a result, distinct from nullopt: in LSP it clears the diagnostics of
  // that URI.
  if (!uri || !list || !list->is_array()) return std::nullopt;
  PublishedDiagnostics published{*uri, {}};
  for (const json& element : *list) {
    auto range = decode_range(member(element, "range"));
    // The range is the one required part of a diagnostic; message and source fall back to empty
    // strings.
    if (!range) continue;
    published.diagnostics.push_back({*uri, string_member(element, "message").value_or(""), *range, severity_of(element),
                                     code_of(element), string_member(element, "source").value_or("")});
  }
  return published;
}

std::string decode_hover_text(const json& result) {
  const json* contents = member(result, "contents");
  return contents ? std::string(trim_white_space(hover_part(*contents))) : std::string();
}

std::vector<TextEdit> decode_workspace_edit(const json& edit) {
  std::vector<TextEdit> edits;
  if (const json* changes = member(edit, "documentChanges"); changes && changes->is_array()) {
    for (const json& change : *changes) {
      const json* document = member(change, "textDocument");
      auto uri = document ? string_member(*document, "uri") : std::nullopt;
      const json* list = member(change, "edits");
      // Entries without edits, such as the file creations and renames LSP allows here, add
      // nothing.
      if (uri && list) append_text_edits(*uri, *list, edits);
    }
  }
  // Tests the decoded edits and not the presence of "documentChanges", so a list that yielded none
  // still falls back to "changes".
  if (!edits.empty()) return edits;
  if (const json* changes = member(edit, "changes"); changes && changes->is_object()) {
    for (const auto& [uri, list] : changes->items()) append_text_edits(uri, list, edits);
  }
  return edits;
}

std::vector<CodeActionItem> decode_code_actions(const json& result) {
  std::vector<CodeActionItem> items;
  if (!result.is_array()) return items;
  for (const json& element : result) {
    auto title = string_member(element, "title");
    const json* command = member(element, "command");
    if (!title) {
      // A bare Command.
      if (command && command->is_string())
        items.push_back({command->get<std::string>(), {}, command->get<std::string>()});
      continue;
    }
    CodeActionItem item{*title, {}, {}};
    if (const json* edit = member(element, "edit")) {
      // item.edit is set only when at least one edit was decoded; otherwise it stays empty and the
      // item is still listed by its title.
      if (auto edits = decode_workspace_edit(*edit); !edits.empty()) item.edit = std::move(edits);
    }
    // With a title, "command" is a string in an LSP Command but an object in a CodeAction, whose
    // own "command" member then holds the name.
    if (command && command->is_string()) item.command = command->get<std::string>();
    if (command && command->is_object()) item.command = string_member(*command, "command");
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<LspLocation> decode_locations(const json& result) {
  std::vector<LspLocation> locations;
  if (!result.is_array()) return locations;
  for (const json& element : result) {
    auto uri = string_member(element, "uri");
    if (!uri) uri = string_member(element, "targetUri");
    auto range = decode_range(member(element, "range"));
    // A location link has no "range", so the narrower targetSelectionRange is tried next and the
    // full targetRange last.
    if (!range) range = decode_range(member(element, "targetSelectionRange"));
    if (!range) range = decode_range(member(element, "targetRange"));
    if (uri && range) locations.push_back({std::move(*uri), *range});
  }
  return locations;
}

json lsp_position(uint64_t line, uint64_t character) { return {{"line", line}, {"character", character}}; }

}  // namespace vyr
