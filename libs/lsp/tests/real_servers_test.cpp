// The client against the real language servers pinned in tests/lsp (installed by scripts/test):
// the handshake, hover, diagnostics, references and rename as each server answers them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <set>

#include "base/file_url.hpp"
#include "base/path_lookup.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "lsp/client.hpp"
#include "lsp/tests/lsp_test_support.hpp"

namespace vyr {
namespace {

using nlohmann::json;

// Puts the pinned servers' folder ahead of the existing PATH, so they win over versions installed
// elsewhere. With no source directory set, that folder is taken relative to the current one.
std::string servers_path() {
  const char* source = std::getenv("VYR_TEST_SOURCE_DIR");
  const char* path = std::getenv("PATH");
  return std::string(source ? source : ".") + "/tests/lsp/node_modules/.bin:" + (path ? path : "/usr/bin:/bin");
}

// Why the servers of `languages` cannot run here, when one of them cannot.
std::optional<std::string> missing_server(std::initializer_list<Language> languages) {
  if (!find_executable("node")) return "node is not installed: the language servers need it";
  for (Language language : languages) {
    // The optional is dereferenced unchecked, so pass only languages that server_for_language has
    // an entry for.
    const std::string command = server_for_language(language)->command;
    if (!find_executable(command)) return command + " is not on PATH (scripts/test installs the pinned servers)";
  }
  return std::nullopt;
}

// Skips the test when one of the servers it talks to is not installed.
#define SKIP_WITHOUT_SERVERS(...) \
  if (auto missing = missing_server({__VA_ARGS__})) GTEST_SKIP() << *missing

json position(uint64_t line, uint64_t character) { return {{"line", line}, {"character", character}}; }

// Holds at most one running server. Tests call open() first, which starts it; diagnostics_of() and
// ask() then wait on its events. Both discard the events they pass over, so a diagnostic that
// arrives during ask() is not seen by a later diagnostics_of().
class RealServer : public ::testing::Test {
 protected:
  // Starts the server of `language` in the workspace and opens `name` with `text` at it.
  std::string open(Language language, const std::string& name, const std::string& text) {
    auto file = workspace_.write(name, text);
    // Later calls reuse the running server whatever `language` is, so a test that needs another
    // server must reset client_ first.
    if (!client_) {
      auto started = start_server(language, workspace_.path());
      EXPECT_TRUE(started) << (started ? "" : started.error().text);
      if (!started) return {};
      client_ = std::move(*started);
    }
    std::string uri = path_to_uri(file);
    if (!client_) return uri;
    EXPECT_TRUE(client_->open_document(uri, server_for_language(language)->language_id, 1, Rope(text)));
    return uri;
  }

  // The first non-empty diagnostics published for `uri`.
  json diagnostics_of(const std::string& uri) {
    json found = json::array();
    if (!client_) return found;
    // The predicate gets the whole list of events on each round and scans it from the start. Empty
    // lists are passed over because a server may publish one before it has checked the file.
    testing::events_until(*client_, [&](const std::vector<LspEvent>& events) {
      for (const LspEvent& e : events) {
        auto* m = std::get_if<LspServerMessage>(&e);
        if (m && m->method == "textDocument/publishDiagnostics" && m->params && m->params->value("uri", "") == uri &&
            !m->params->at("diagnostics").empty()) {
          found = m->params->at("diagnostics");
          return true;
        }
      }
      return false;
    });
    return found;
  }

  json ask(std::string_view method, const json& params) {
    if (!client_) return nullptr;
    auto id = client_->send_request(method, params);
    EXPECT_TRUE(id);
    if (!id) return nullptr;
    LspResponse answer = testing::response_to(*client_, *id);
    // The streamed text is evaluated only when the expectation fails, that is, when there is an
    // error to dump.
    EXPECT_FALSE(answer.error) << answer.error->dump();
    return answer.result.value_or(nullptr);
  }

  json at(const std::string& uri, uint64_t line, uint64_t character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
  }

  // Declared first so that PATH is set before a server is looked up. Members are destroyed in
  // reverse order: the client goes before its workspace, and the workspace before this.
  testing::ScopedEnv path_{{{"PATH", servers_path()}}};
  testing::TempDir workspace_;
  std::unique_ptr<LspClient> client_;
};

constexpr const char* kGreet = "def greet(name: str) -> str:\n    return 'hi ' + name\n\n\ngreet('a')\n";

TEST_F(RealServer, PyrightHoverReferencesAndUndefinedName) {
  SKIP_WITHOUT_SERVERS(Language::Python);
  // Written before the server starts and never opened, so the server has to find it in the
  // workspace by itself.
  workspace_.write("other.py", "from main import greet\n\ngreet('b')\n");
  std::string uri = open(Language::Python, "main.py", std::string(kGreet) + "print(undefined_name)\n");
  json diagnostics = diagnostics_of(uri);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[0]["range"]["start"], position(5, 6));

  json hover = ask("textDocument/hover", at(uri, 4, 1));
  EXPECT_NE(hover["contents"]["value"].get<std::string>().find("def greet(name: str) -> str"), std::string::npos)
      << hover.dump();

  json refs = at(uri, 0, 5);
  refs["context"] = {{"includeDeclaration", true}};
  json locations = ask("textDocument/references", refs);
  // The definition and the call here, the import and the call in other.py.
  EXPECT_EQ(locations.size(), 4u) << locations.dump();
}

TEST_F(RealServer, PyrightRenameReachesAFileThatIsNotOpen) {
  SKIP_WITHOUT_SERVERS(Language::Python);
  workspace_.write("other.py", "from main import greet\n\ngreet('b')\n");
  std::string uri = open(Language::Python, "main.py", std::string(kGreet) + "print(nowhere)\n");
  // Once it has checked the file, pyright knows the workspace's other files too.
  diagnostics_of(uri);
  json rename = at(uri, 0, 5);
  rename["newName"] = "welcome";
  json edit = ask("textDocument/rename", rename);
  std::set<std::string> files;
  // The edit may come in either form, so both are read and an absent one counts as empty. The
  // named copy of `changes` also keeps items() from referring to a destroyed temporary.
  const json document_changes = edit.value("documentChanges", json::array());
  const json changes = edit.value("changes", json::object());
  for (const json& change : document_changes) files.insert(change["textDocument"]["uri"]);
  for (const auto& [file, edits] : changes.items()) files.insert(file);
  EXPECT_EQ(files, (std::set<std::string>{uri, path_to_uri(workspace_ / "other.py")})) << edit.dump();
}

TEST_F(RealServer, TypeScriptTypeErrorHoverAndJavaScriptOnTheSameProcess) {
  SKIP_WITHOUT_SERVERS(Language::TypeScript);
  std::string ts = open(Language::TypeScript, "a.ts", "const count: number = 'three';\nexport const n = count;\n");
  json diagnostics = diagnostics_of(ts);
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[0]["code"], 2322);
  // "export const n = " is 17 characters long, so column 17 is the first letter of `count`.
  json hover = ask("textDocument/hover", at(ts, 1, 17));
  EXPECT_NE(hover.dump().find("const count: number"), std::string::npos) << hover.dump();

  // client_ is already set, so this file goes to the process started for TypeScript, opened as
  // "javascript".
  std::string js = open(Language::JavaScript, "b.js", "function twice(x) { return x * 2; }\ntwice(2);\n");
  json js_hover = ask("textDocument/hover", at(js, 1, 1));
  EXPECT_NE(js_hover.dump().find("function twice(x: any): number"), std::string::npos) << js_hover.dump();
}

TEST_F(RealServer, JsonCssAndYamlReportOneDiagnosticEach) {
  SKIP_WITHOUT_SERVERS(Language::Json, Language::Css, Language::Yaml);
  struct Case {
    Language language;
    const char* name;
    const char* text;
    const char* message_part;
  };
  const Case cases[] = {
      {Language::Json, "a.json", "{\"a\": 1,}\n", "Trailing comma"},
      {Language::Css, "a.css", "a { color: red; }\nb { colr: blue; }\n", "colr"},
      {Language::Yaml, "a.yaml", "key: 1\nkey: 2\n", "Map keys must be unique"},
  };
  for (const Case& c : cases) {
    // Without the reset, open() would send the CSS and YAML files to the JSON server.
    client_.reset();
    std::string uri = open(c.language, c.name, c.text);
    json diagnostics = diagnostics_of(uri);
    ASSERT_EQ(diagnostics.size(), 1u) << c.name << ": " << diagnostics.dump();
    EXPECT_NE(diagnostics[0]["message"].get<std::string>().find(c.message_part), std::string::npos)
        << diagnostics.dump();
  }
}

// The first message after start waits for the handshake; without it this server dropped the
// didOpen and answered nothing about the document.
TEST_F(RealServer, BashReferencesAndRenameOfAFunction) {
  SKIP_WITHOUT_SERVERS(Language::Bash);
  std::string uri = open(Language::Bash, "run.sh", "#!/bin/bash\nsay() {\n  echo hi\n}\nsay\nsay\n");
  json refs = at(uri, 4, 1);
  refs["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(ask("textDocument/references", refs).size(), 3u);
  json rename = at(uri, 4, 1);
  rename["newName"] = "speak";
  json edit = ask("textDocument/rename", rename);
  // The server may answer in either form; the rename has to touch the same three places as the
  // references.
  json edits = edit.contains("changes") ? edit["changes"][uri] : edit["documentChanges"][0]["edits"];
  ASSERT_EQ(edits.size(), 3u) << edit.dump();
  for (const json& e : edits) EXPECT_EQ(e["newText"], "speak");
}

TEST_F(RealServer, FolderNamedWithSpaceHashAndAccent) {
  SKIP_WITHOUT_SERVERS(Language::Python);
  workspace_.write("dir é#x y/.keep", "");
  std::string uri = open(Language::Python, "dir é#x y/m.py", "print(nowhere)\n");
  // The accent is two UTF-8 bytes, C3 and A9, each escaped on its own. An unescaped # would start
  // a fragment and cut the path short.
  EXPECT_NE(uri.find("dir%20%C3%A9%23x%20y"), std::string::npos);
  json diagnostics = diagnostics_of(uri);
  ASSERT_EQ(diagnostics.size(), 1u);
  // Decoding the uri must give back the real path, so the escaping loses nothing.
  EXPECT_EQ(path_from_file_url(uri), std::filesystem::canonical(workspace_ / "dir é#x y/m.py"));
}

}  // namespace
}  // namespace vyr
