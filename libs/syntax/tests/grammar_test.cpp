/*
 * Checks the grammar lookup, the accepted ABI range and parse_tree, both from a whole string and
 * through a reading callback, with and without an earlier tree. Trees are compared through
 * tree_string, so a match means the same shape. The last test drives a parser directly with a
 * logger attached, because it has to count how much work a re-parse does after one typed
 * character.
 */
#include "syntax/grammar.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/c_handle.hpp"

namespace vyr {
namespace {

// ts_node_string returns a malloc'ed string that the caller frees, hence the std::free handle; the
// return value is copied out of it first. The text shows node kinds, nesting and field names but
// no byte offsets.
std::string tree_string(const TSTree* tree) {
  CHandle<char, std::free> s(ts_node_string(ts_tree_root_node(tree)));
  return s.get();
}

TEST(Grammar, EveryLanguageButPlainHasOne) {
  // Relies on Plain being the last Language, so that the values below it are the ones with a
  // grammar.
  for (int l = 0; l < static_cast<int>(Language::Plain); ++l) {
    SCOPED_TRACE(l);
    EXPECT_NE(grammar_for(static_cast<Language>(l)), nullptr);
  }
  EXPECT_EQ(grammar_for(Language::Plain), nullptr);
  EXPECT_EQ(parse_tree(Language::Plain, "x", nullptr), nullptr);
}

TEST(Grammar, AcceptsAbiThirteenToFifteen) {
  EXPECT_FALSE(is_accepted_abi(12));
  EXPECT_TRUE(is_accepted_abi(13));
  EXPECT_TRUE(is_accepted_abi(15));
  EXPECT_FALSE(is_accepted_abi(16));
}

TEST(Grammar, TypeScriptIsNotTsxAndMarkdownIsTheBlockGrammar) {
  // An angle-bracket type assertion is TypeScript only; TSX reads it as an element.
  const UniqueTree ts = parse_tree(Language::TypeScript, "let x = <T>y;\n", nullptr);
  EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(ts.get()))) << tree_string(ts.get());
  // The block grammar leaves inline content as one "inline" leaf.
  const UniqueTree md = parse_tree(Language::Markdown, "# A *b*\n", nullptr);
  EXPECT_EQ(tree_string(md.get()),
            "(document (section (atx_heading (atx_h1_marker) heading_content: (inline))))");
}

TEST(Grammar, ReadsTheTextThroughTheCallbackInChunks) {
  const std::string text = "fn main() {\n    let x = [1, 2, 3];\n}\n";
  // The reader answers with the bytes from `offset` on, and with an empty view at the end. Three
  // bytes at a time cuts through tokens: the first chunks are `fn `, `mai` and `n()`.
  const TextReader three_bytes_at_a_time = [&text](uint64_t offset) {
    return offset < text.size() ? std::string_view(text).substr(offset, 3) : std::string_view{};
  };
  const UniqueTree chunked = parse_tree(Language::Rust, three_bytes_at_a_time, nullptr);
  const UniqueTree whole = parse_tree(Language::Rust, text, nullptr);
  ASSERT_TRUE(chunked && whole);
  EXPECT_EQ(tree_string(chunked.get()), tree_string(whole.get()));
}

TEST(Grammar, IncrementalParseMatchesAFreshParse) {
  const std::string before = "def f(a):\n    return a\n";
  const std::string after = "def f(a, b):\n    return a\n";
  UniqueTree tree = parse_tree(Language::Python, before, nullptr);
  // Insert ", b" at byte 7.
  const TSInputEdit edit{7, 7, 10, {0, 7}, {0, 7}, {0, 10}};
  // The old tree needs the edit before it is reused, so that its offsets fit the new text.
  ts_tree_edit(tree.get(), &edit);
  const UniqueTree reparsed = parse_tree(Language::Python, after, tree.get());
  const UniqueTree fresh = parse_tree(Language::Python, after, nullptr);
  EXPECT_EQ(tree_string(reparsed.get()), tree_string(fresh.get()));
  // Shows that the edit really changed the shape; otherwise a re-parse that returned the old tree
  // would pass.
  EXPECT_NE(tree_string(reparsed.get()), tree_string(tree.get()));
}

// Ten-line Rust items as files hold them: a doc comment, an attribute, a struct and its impl.
std::string rust_items(int count, const std::string& indent) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::vector<std::string> lines = {
        "/// Item " + n + ".",
        "#[derive(Debug)]",
        "pub struct Item" + n + " { v: u64 }",
        "impl Item" + n + " {",
        "    pub fn get(&self, f: u64) -> u64 {",
        "        let scaled = self.v * f; // may overflow",
        "        println!(\"{}\", scaled);",
        "        scaled + " + n,
        "    }",
        "}"};
    for (const std::string& line : lines) {
      s += indent + line + "\n";
    }
  }
  return s;
}

std::string json_items(int count) {
  std::string s = "[\n";
  for (int i = 0; i < count; ++i) {
    s += std::string(i == 0 ? "" : ",\n") + "  {\"id\": " + std::to_string(i) +
         ", \"scaled\": [1, 2], \"o\": {\"k\": null}}";
  }
  return s + "\n]\n";
}

// Columns count bytes, as tree-sitter expects. For `ab`, a line feed and `cd`, offset 4 makes the
// loop pass `ab`, the line feed and `c`, giving row 1, column 1.
TSPoint point_at(std::string_view text, size_t at) {
  TSPoint p{0, 0};
  for (const char c : text.substr(0, at)) {
    p = c == '\n' ? TSPoint{p.row + 1, 0} : TSPoint{p.row, p.column + 1};
  }
  return p;
}

struct Reparse {
  int steps = 0;  // parser steps, as its log reports them
  std::string incremental;
  std::string fresh;
};

// Types "x" at `at` and re-parses with the edited previous tree.
Reparse reparse_after_typing(Language language, const std::string& text, size_t at) {
  UniqueParser parser(ts_parser_new());
  ts_parser_set_language(parser.get(), grammar_for(language));
  const UniqueTree before(ts_parser_parse_string(parser.get(), nullptr, text.data(),
                                                 static_cast<uint32_t>(text.size())));
  const std::string after = text.substr(0, at) + "x" + text.substr(at);
  const TSPoint start = point_at(text, at);
  const auto at32 = static_cast<uint32_t>(at);
  const TSInputEdit edit{at32, at32, at32 + 1, start, start, {start.row, start.column + 1}};
  UniqueTree edited = copy_tree(before.get());
  ts_tree_edit(edited.get(), &edit);

  Reparse result;
  // A lambda without captures can become the C callback, so the counter arrives through `payload`.
  // Lexer messages have another log type and are not counted.
  const auto count_steps = [](void* payload, TSLogType type, const char* message) {
    if (type == TSLogTypeParse && std::string_view(message).starts_with("process ")) {
      ++*static_cast<int*>(payload);
    }
  };
  // Set after the first parse, so `steps` covers the re-parse alone.
  ts_parser_set_logger(parser.get(), {&result.steps, count_steps});
  const UniqueTree reparsed(ts_parser_parse_string(parser.get(), edited.get(), after.data(),
                                                   static_cast<uint32_t>(after.size())));
  // The logger holds the address of a local, so it is taken off before `result` is returned.
  ts_parser_set_logger(parser.get(), {nullptr, nullptr});
  result.incremental = tree_string(reparsed.get());
  result.fresh = tree_string(parse_tree(language, after, nullptr).get());
  return result;
}

// After a keystroke the parser must take whole runs of unchanged items from the old tree.
// Walking the 300 items one by one, as the unpatched runtime does, costs at least a step each
// (over 300 for the JSON array, thousands for the Rust items).
TEST(Grammar, AKeystrokeReparsesNearTheEditNotItemByItem) {
  struct Case {
    const char* name;
    Language language;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"top-level Rust items", Language::Rust, rust_items(300, "")},
      {"Rust items in a module", Language::Rust, "mod m {\n" + rust_items(300, "    ") + "}\n"},
      {"a JSON array", Language::Json, json_items(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Searching from the middle leaves unchanged items on both sides of the edit. Three bytes into
    // the word, the typed "x" makes `scaxled`, still one word, so the tree keeps its shape.
    const size_t at = c.text.find("scaled", c.text.size() / 2) + 3;
    const Reparse r = reparse_after_typing(c.language, c.text, at);
    EXPECT_LT(r.steps, 200);
    EXPECT_EQ(r.incremental, r.fresh);
  }
}

}  // namespace
}  // namespace vyr
