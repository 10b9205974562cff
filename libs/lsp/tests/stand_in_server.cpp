// A small language server for tests. It logs every message it reads (one JSON line each, to the
// file named by VYR_STAND_IN_LOG), answers requests simply, and misbehaves as VYR_STAND_IN_MODE
// asks: "refuse-init" answers initialize with an error, "crash" exits on the first hover,
// "garbage" writes bytes that are not a message after initialize, "stop-reading" never reads
// again once initialize is answered, "never-read" reads nothing at all, "exit-at-start" writes
// "node: not found" to standard error and exits with status 127, "gated" answers initialize only
// once the file VYR_STAND_IN_GATE exists, "mute-crash" answers nothing after initialize and exits
// on the first hover, "respell" publishes diagnostics under another spelling of the URI, "slow-hover" answers
// hovers half a second late, "spawn-child" starts a helper process (logged as {"child": pid})
// as node servers do, "long-hover" answers hovers with VYR_STAND_IN_BYTES bytes (default 1 MB)
// of 80-char lines, "signature-hover" with one signature of about 380 chars, "flood" publishes diagnostics of VYR_STAND_IN_COUNT files (default 1000;
// "flood-N.rs" beside the document, 10 entries each) before the document's own. Lines holding "bad" get an Error diagnostic whenever a document is opened
// or changed; code actions are one edit that adds a comment line at the top and one command;
// references are one place in "other.rs" beside the document; a rename puts the new name in
// angle brackets as three inserts at one place, and the name "overlap" answers with an edit of
// "other.rs" and two edits of the document that overlap, and "to:URI" edits "other.rs" and the
// file URI names. In "rename-words" mode a rename replaces every whole-word use of the (ASCII)
// word at the position in every document it holds, found in the texts it was last sent, as a
// real server does: the edits fit those texts only.

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lsp/transport.hpp"

namespace {

using nlohmann::json;

void send(const json& message) {
  auto bytes = vyr::frame_message(message);
  if (!bytes) std::exit(2);
  if (!vyr::write_all(STDOUT_FILENO, *bytes, -1)) std::exit(2);
}

void answer(const json& request, json result) {
  send({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", std::move(result)}});
}

[[noreturn]] void sleep_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

json bad_line_diagnostics(const std::string& text) {
  json diagnostics = json::array();
  std::istringstream lines(text);
  std::string line;
  for (int number = 0; std::getline(lines, line); ++number) {
    if (auto column = line.find("bad"); column != std::string::npos) {
      diagnostics.push_back({{"range",
                              {{"start", {{"line", number}, {"character", column}}},
                               {"end", {{"line", number}, {"character", column + 3}}}}},
                             {"severity", 1},
                             {"message", "bad word"}});
    }
  }
  return diagnostics;
}

json range(int start_line, int start_character, int end_line, int end_character);
std::string beside(const std::string& uri, std::string_view name);

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string long_text(uint64_t bytes) {
  std::string line(79, 'h');
  line += '\n';
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  return text;
}

void flood(const std::string& uri) {
  const uint64_t count = env_number("VYR_STAND_IN_COUNT", 1000);
  json entries = json::array();
  for (int i = 0; i < 10; ++i) entries.push_back({{"range", range(i, 0, i, 1)}, {"message", "flood"}});
  for (uint64_t n = 0; n < count; ++n) {
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", beside(uri, "flood-" + std::to_string(n) + ".rs")}, {"diagnostics", entries}}}});
  }
}

// The same URI spelled otherwise: escapes in lower-case hex, and the char before the last "."
// (unreserved, so never escaped by the client) escaped.
std::string respelled(std::string uri) {
  for (size_t i = 0; i + 2 < uri.size(); ++i) {
    if (uri[i] == '%') {
      uri[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(uri[i + 1])));
      uri[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(uri[i + 2])));
    }
  }
  const size_t dot = uri.rfind('.');
  char escaped[4];
  std::snprintf(escaped, sizeof escaped, "%%%02x", static_cast<unsigned char>(uri[dot - 1]));
  return uri.replace(dot - 1, 1, escaped);
}

void publish(std::string uri, const std::string& text, std::string_view mode) {
  if (mode == "respell") uri = respelled(uri);
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"diagnostics", bad_line_diagnostics(text)}}}});
}

json range(int start_line, int start_character, int end_line, int end_character) {
  return {{"start", {{"line", start_line}, {"character", start_character}}},
          {"end", {{"line", end_line}, {"character", end_character}}}};
}

json text_edit(json edit_range, std::string text) { return {{"range", std::move(edit_range)}, {"newText", text}}; }

std::string beside(const std::string& uri, std::string_view name) {
  return uri.substr(0, uri.rfind('/') + 1) + std::string(name);
}

json rename_edit(const json& params) {
  const std::string uri = params["textDocument"]["uri"];
  const std::string name = params["newName"];
  if (name == "overlap") {
    // documentChanges keep their order: the clean document comes first.
    auto document = [](const std::string& document_uri, json edits) {
      return json{{"textDocument", {{"uri", document_uri}, {"version", nullptr}}}, {"edits", std::move(edits)}};
    };
    return {{"documentChanges",
             {document(beside(uri, "other.rs"), {text_edit(range(0, 0, 0, 0), "x")}),
              document(uri, {text_edit(range(0, 0, 0, 4), "a"), text_edit(range(0, 2, 0, 6), "b")})}}};
  }
  if (name.starts_with("to:")) {
    // "to:URI" edits "other.rs" beside the document, then URI (a file: URI, or one relative to
    // the document's folder).
    const std::string target = name.substr(3);
    const std::string target_uri = target.starts_with("file:") ? target : beside(uri, target);
    return {{"changes",
             {{beside(uri, "other.rs"), {text_edit(range(0, 0, 0, 0), "x")}},
              {target_uri, {text_edit(range(0, 0, 0, 0), "owned\n")}}}}};
  }
  const int line = params["position"]["line"];
  const int character = params["position"]["character"];
  const json at = range(line, character, line, character);
  return {{"changes", {{uri, {text_edit(at, "<"), text_edit(at, name), text_edit(at, ">")}}}}};
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The word at (line, character) of `text`; empty when there is none.
std::string word_at(const std::string& text, int line, int character) {
  const std::vector<std::string> lines = lines_of(text);
  if (line < 0 || line >= static_cast<int>(lines.size())) return "";
  const std::string& held = lines[line];
  auto start = std::min(static_cast<size_t>(character), held.size());
  while (start > 0 && word_char(held[start - 1])) --start;
  auto end = start;
  while (end < held.size() && word_char(held[end])) ++end;
  return held.substr(start, end - start);
}

// Edits that replace each whole-word use of `word` in `text` with `name`.
json word_edits(const std::string& text, const std::string& word, const std::string& name) {
  const std::vector<std::string> lines = lines_of(text);
  json edits = json::array();
  for (size_t row = 0; row < lines.size(); ++row) {
    const std::string& line = lines[row];
    for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + word.size())) {
      const size_t after = at + word.size();
      if ((at > 0 && word_char(line[at - 1])) || (after < line.size() && word_char(line[after]))) continue;
      const int r = static_cast<int>(row);
      edits.push_back(text_edit(range(r, static_cast<int>(at), r, static_cast<int>(after)), name));
    }
  }
  return edits;
}

void start_helper(std::ofstream& log) {
  char program[] = "sleep";
  char seconds[] = "600";
  char* argv[] = {program, seconds, nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) std::exit(2);
  log << json{{"child", pid}}.dump() << std::endl;
}

}  // namespace

int main() {
  const char* mode_env = std::getenv("VYR_STAND_IN_MODE");
  const std::string_view mode = mode_env ? mode_env : "";
  if (mode == "never-read") sleep_forever();
  if (mode == "exit-at-start") {
    std::fputs("starting\nnode: not found\n\n", stderr);
    return 127;
  }
  const char* log_path = std::getenv("VYR_STAND_IN_LOG");
  std::ofstream log;
  if (log_path) log.open(log_path, std::ios::app);
  if (mode == "spawn-child") start_helper(log);

  std::map<std::string, std::string> texts;  // by URI, as last sent
  vyr::MessageReader reader(STDIN_FILENO);
  for (;;) {
    auto message = reader.next();
    if (!message || !*message) return 0;
    const json& m = **message;
    if (log.is_open()) log << m.dump() << std::endl;
    const std::string method = m.value("method", "");
    if (mode == "mute-crash" && method != "initialize" && method != "textDocument/hover") continue;
    if (method == "initialize") {
      // "gated" answers only once the file VYR_STAND_IN_GATE exists.
      if (mode == "gated") {
        while (!std::filesystem::exists(std::getenv("VYR_STAND_IN_GATE"))) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      if (mode == "refuse-init") {
        send({{"jsonrpc", "2.0"}, {"id", m["id"]}, {"error", {{"code", -32603}, {"message", "stand-in refuses"}}}});
        continue;
      }
      answer(m, {{"capabilities", {{"hoverProvider", true}, {"textDocumentSync", 1}}}});
      if (mode == "garbage") std::fputs("this is not a message\r\n\r\n", stdout), std::fflush(stdout);
      if (mode == "stop-reading") sleep_forever();
    } else if (method == "textDocument/didOpen") {
      const std::string uri = m["params"]["textDocument"]["uri"];
      if (mode == "flood") flood(uri);
      publish(uri, texts[uri] = m["params"]["textDocument"]["text"], mode);
    } else if (method == "textDocument/didChange") {
      const std::string uri = m["params"]["textDocument"]["uri"];
      publish(uri, texts[uri] = m["params"]["contentChanges"][0]["text"], mode);
    } else if (method == "textDocument/hover") {
      if (mode == "crash" || mode == "mute-crash") std::_Exit(3);
      if (mode == "slow-hover") std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const json& position = m["params"]["position"];
      if (mode == "signature-hover") {
        std::string signature = "(function) def configure(";
        for (int i = 0; i < 12; ++i) signature += "option_" + std::to_string(i) + ": str = 'value', ";
        signature += "verbose: bool = False) -> dict[str, str]\n\nConfigures everything at once.";
        answer(m, {{"contents", {{"kind", "plaintext"}, {"value", signature}}}});
        continue;
      }
      if (mode == "long-hover") {
        answer(m, {{"contents", {{"kind", "plaintext"}, {"value", long_text(env_number("VYR_STAND_IN_BYTES", 1 << 20))}}}});
        continue;
      }
      answer(m, {{"contents",
                  {{"kind", "markdown"},
                   {"value", "stand-in hover at " + position["line"].dump() + ":" + position["character"].dump()}}}});
    } else if (method == "textDocument/codeAction") {
      const json uri = m["params"]["textDocument"]["uri"];
      const json at_start = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}};
      answer(m,
             {{{"title", "Add a comment"},
               {"edit", {{"changes", {{uri.get<std::string>(), {{{"range", at_start}, {"newText", "// fixed\n"}}}}}}}}},
              {{"title", "Run a command"}, {"command", {{"title", "run"}, {"command", "stand-in.run"}}}}});
    } else if (method == "textDocument/references") {
      answer(m, {{{"uri", beside(m["params"]["textDocument"]["uri"], "other.rs")}, {"range", range(1, 4, 1, 7)}}});
    } else if (method == "textDocument/rename" && mode == "rename-words") {
      const json& params = m["params"];
      const std::string word = word_at(texts[params["textDocument"]["uri"]], params["position"]["line"],
                                       params["position"]["character"]);
      json changes = json::object();
      for (const auto& [uri, text] : texts) {
        json edits = word.empty() ? json::array() : word_edits(text, word, params["newName"]);
        if (!edits.empty()) changes[uri] = std::move(edits);
      }
      answer(m, {{"changes", changes}});
    } else if (method == "textDocument/rename") {
      answer(m, rename_edit(m["params"]));
    } else if (m.contains("id")) {
      answer(m, nullptr);
    }
  }
}
