// A small language server for tests. It logs every message it reads (one JSON line each, to the
// file named by VYR_STAND_IN_LOG), answers requests simply, and misbehaves as VYR_STAND_IN_MODE
// asks: "refuse-init" answers initialize with an error, "crash" exits on the first hover,
// "garbage" writes bytes that are not a message after initialize, "stop-reading" never reads
// again once initialize is answered, "never-read" reads nothing at all. Lines holding "bad" get
// an Error diagnostic whenever a document is opened or changed; code actions are one edit that
// adds a comment line at the top and one command.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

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

void publish(const std::string& uri, const std::string& text) {
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", {{"uri", uri}, {"diagnostics", bad_line_diagnostics(text)}}}});
}

}  // namespace

int main() {
  const char* mode_env = std::getenv("VYR_STAND_IN_MODE");
  const std::string_view mode = mode_env ? mode_env : "";
  if (mode == "never-read") sleep_forever();
  const char* log_path = std::getenv("VYR_STAND_IN_LOG");
  std::ofstream log;
  if (log_path) log.open(log_path, std::ios::app);

  vyr::MessageReader reader(STDIN_FILENO);
  for (;;) {
    auto message = reader.next();
    if (!message || !*message) return 0;
    const json& m = **message;
    if (log.is_open()) log << m.dump() << std::endl;
    const std::string method = m.value("method", "");
    if (method == "initialize") {
      if (mode == "refuse-init") {
        send({{"jsonrpc", "2.0"}, {"id", m["id"]}, {"error", {{"code", -32603}, {"message", "stand-in refuses"}}}});
        continue;
      }
      answer(m, {{"capabilities", {{"hoverProvider", true}, {"textDocumentSync", 1}}}});
      if (mode == "garbage") std::fputs("this is not a message\r\n\r\n", stdout), std::fflush(stdout);
      if (mode == "stop-reading") sleep_forever();
    } else if (method == "textDocument/didOpen") {
      publish(m["params"]["textDocument"]["uri"], m["params"]["textDocument"]["text"]);
    } else if (method == "textDocument/didChange") {
      publish(m["params"]["textDocument"]["uri"], m["params"]["contentChanges"][0]["text"]);
    } else if (method == "textDocument/hover") {
      if (mode == "crash") std::_Exit(3);
      const json& position = m["params"]["position"];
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
    } else if (m.contains("id")) {
      answer(m, nullptr);
    }
  }
}
