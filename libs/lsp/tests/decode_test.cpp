/*
 * Checks the decoders that turn raw server JSON into the client's plain records. Each test builds
 * replies by hand, decodes them and compares what is kept. The inputs mix accepted shapes with
 * malformed entries, so the expected counts and indices also show that one bad entry is skipped
 * without losing the rest.
 */
#include "lsp/decode.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

using nlohmann::json;

// Arguments are start line, start character, end line and end character, zero-based as in LSP.
json range(int l1, int c1, int l2, int c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

TEST(DecodeHover, ContentShapes) {
  // Parts are joined by a blank line, and a part without text adds no separator. Only the outer
  // ends are trimmed: the space after "a" survives inside.
  EXPECT_EQ(decode_hover_text(json::parse(R"({"contents":["a ", {"language":"py","value":"b"}, {"x":1}]})")),
            "a \n\nb");
  EXPECT_EQ(decode_hover_text(json::parse(R"({"contents":{"kind":"markdown","value":"\n  sig\n"}})")), "sig");
  EXPECT_EQ(decode_hover_text(json::parse(R"({"contents":"plain"})")), "plain");
  EXPECT_EQ(decode_hover_text(json::parse(R"({"contents":" \n\t"})")), "");
  EXPECT_EQ(decode_hover_text(json::parse(R"({"contents":[["x", "y"]]})")), "x\n\ny");
  EXPECT_EQ(decode_hover_text(nullptr), "");
}

TEST(DecodeDiagnostics, SeverityRangeAndMessage) {
  json params = {{"uri", "file:///a.py"}, {"diagnostics", json::array()}};
  // Severities 1 to 4 map to the enum in order; 0, 9 and a missing one become Warning. These seven
  // entries take indices 0 to 6.
  for (json severity : {json(1), json(2), json(3), json(4), json(0), json(9), json(nullptr)}) {
    json d = {{"range", range(0, 1, 2, 3)}, {"message", "m"}};
    if (!severity.is_null()) d["severity"] = severity;
    params["diagnostics"].push_back(d);
  }
  // Has a negative line and no end, so it is dropped and takes no index: code 2551 lands at 7 and
  // "E501" at 8, which gives nine severities from ten entries.
  params["diagnostics"].push_back({{"range", {{"start", {{"line", -1}, {"character", 0}}}}}});
  params["diagnostics"].push_back({{"range", range(4, 0, 4, 1)}, {"code", 2551}, {"source", "ts"}});
  params["diagnostics"].push_back({{"range", range(4, 0, 4, 1)}, {"code", "E501"}});
  auto published = decode_published_diagnostics(params);
  ASSERT_TRUE(published);
  EXPECT_EQ(published->uri, "file:///a.py");
  using S = DiagnosticSeverity;
  std::vector<S> severities;
  for (const Diagnostic& d : published->diagnostics) severities.push_back(d.severity);
  EXPECT_EQ(severities, (std::vector<S>{S::Error, S::Warning, S::Information, S::Hint, S::Warning, S::Warning,
                                        S::Warning, S::Warning, S::Warning}));
  EXPECT_EQ(published->diagnostics[0].range.end_character, 3u);
  EXPECT_EQ(published->diagnostics.back().message, "");
  EXPECT_EQ(published->diagnostics.back().code, DiagnosticCode("E501"));
  EXPECT_EQ(published->diagnostics[7].code, DiagnosticCode(int64_t{2551}));
  EXPECT_EQ(published->diagnostics[7].source, "ts");
  EXPECT_EQ(published->diagnostics[0].code, DiagnosticCode());

  auto cleared = decode_published_diagnostics({{"uri", "file:///a.py"}, {"diagnostics", json::array()}});
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->diagnostics.empty());
  // A missing list is a failed decode, while an empty one is valid and clears the document's
  // diagnostics.
  EXPECT_FALSE(decode_published_diagnostics({{"uri", "file:///a.py"}}));
}

TEST(DecodeWorkspaceEdit, DocumentChangesWinOverChanges) {
  json edit = {{"changes", {{"file:///a.py", {{{"range", range(0, 0, 0, 1)}, {"newText", "x"}}}}}},
               {"documentChanges",
                {{{"kind", "create"}, {"uri", "file:///new.py"}},
                 {{"textDocument", {{"uri", "file:///a.py"}, {"version", 3}}},
                  {"edits", {{{"range", range(0, 0, 0, 1)}, {"newText", "x"}}, {{"range", range(1, 0, 1, 0)}}}}}}}};
  auto edits = decode_workspace_edit(edit);
  ASSERT_EQ(edits.size(), 1u);  // once, not once per form; the edit without newText is skipped
  EXPECT_EQ(edits[0].uri, "file:///a.py");
  EXPECT_EQ(edits[0].new_text, "x");

  edit.erase("documentChanges");
  // An empty newText is a deletion and is kept, unlike an absent one. Keys are sorted in a json
  // object, so b.py comes after a.py.
  edit["changes"]["file:///b.py"] = {{{"range", range(2, 0, 2, 4)}, {"newText", ""}}};
  edits = decode_workspace_edit(edit);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[1].uri, "file:///b.py");
  EXPECT_EQ(edits[1].range.end_character, 4u);
}

TEST(DecodeCodeActions, TitlesEditsAndCommands) {
  json result = json::parse(R"([
    {"title":"Fix it","edit":{"changes":{"file:///a.py":[{"range":{"start":{"line":0,"character":0},
      "end":{"line":0,"character":0}},"newText":"import os\n"}]}},"command":{"title":"t","command":"after.fix"}},
    {"title":"Only a command","command":"run.this"},
    {"title":"Nothing"},
    {"command":"bare.command","title":5},
    {"command":{"command":"no.title"}}
  ])");
  auto items = decode_code_actions(result);
  // Five entries give four items: the last has neither a title nor a plain command string. The
  // fourth has a number as title, so its command string serves as the title.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].title, "Fix it");
  ASSERT_TRUE(items[0].edit);
  EXPECT_EQ(items[0].edit->at(0).new_text, "import os\n");
  EXPECT_EQ(items[0].command, "after.fix");
  EXPECT_FALSE(items[1].edit);
  EXPECT_EQ(items[1].command, "run.this");
  EXPECT_FALSE(items[2].edit || items[2].command);
  EXPECT_EQ(items[3].title, "bare.command");
  EXPECT_EQ(items[3].command, "bare.command");
  EXPECT_TRUE(decode_code_actions(json::object()).empty());
}

TEST(DecodeLocations, LocationsAndLinks) {
  json result = {
      {{"uri", "file:///a.py"}, {"range", range(1, 2, 1, 5)}},
      {{"targetUri", "file:///b.py"}, {"targetRange", range(0, 0, 9, 0)}, {"targetSelectionRange", range(3, 4, 3, 8)}},
      {{"targetUri", "file:///c.py"}, {"targetRange", range(7, 0, 7, 1)}},
      {{"uri", "file:///d.py"}}};
  auto locations = decode_locations(result);
  ASSERT_EQ(locations.size(), 3u);
  EXPECT_EQ(locations[0].range.start_character, 2u);
  EXPECT_EQ(locations[1].uri, "file:///b.py");
  EXPECT_EQ(locations[1].range.start_line, 3u);
  EXPECT_EQ(locations[2].range.start_line, 7u);
  EXPECT_TRUE(decode_locations(nullptr).empty());
}

}  // namespace
}  // namespace vyr
