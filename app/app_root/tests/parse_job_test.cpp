#include "app_root/parse_job.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "buffer/buffer.hpp"
#include "syntax/grammar.hpp"
#include "syntax/ts_handles.hpp"

namespace vyr {
namespace {

std::string tree_string(const TSTree* tree) {
  if (tree == nullptr) {
    return "(no tree)";
  }
  const std::unique_ptr<char, decltype(&std::free)> s(ts_node_string(ts_tree_root_node(tree)),
                                                      &std::free);
  return s.get();
}

// Parses the buffer as the caches do and hands the tree back to it.
ParseResult parse_buffer(Buffer& buffer) {
  ParseResult result = run_parse_job(
      {buffer.path().string(), buffer.version(), buffer.language(), buffer.rope(), copy_tree(buffer.tree())});
  buffer.set_tree(copy_tree(result.tree.get()));
  return result;
}

struct Sample {
  const char* path;
  std::string text;
};

// Random edits, undos and redos on each sample; after each, the incremental parse must print
// as a fresh one.
void check_random_edits(const std::vector<Sample>& samples,
                        const std::vector<std::string>& snippets, int steps) {
  for (const Sample& sample : samples) {
    std::mt19937 random(7);
    Buffer buffer = Buffer::from_text(sample.path, sample.text);
    parse_buffer(buffer);
    for (int step = 0; step < steps; ++step) {
      const auto pick = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n)(random); };
      const uint64_t op = pick(9);
      if (op == 0) {
        buffer.undo();
      } else if (op == 1) {
        buffer.redo();
      } else {
        const uint64_t start = pick(buffer.char_count());
        const uint64_t end = op < 5 ? std::min(buffer.char_count(), start + pick(4)) : start;
        buffer.edit(start, end, op < 4 ? "" : snippets[pick(snippets.size() - 1)]);
      }
      const ParseResult result = parse_buffer(buffer);
      const UniqueTree fresh = parse_tree(buffer.language(), buffer.text(), nullptr);
      ASSERT_EQ(tree_string(result.tree.get()), tree_string(fresh.get()))
          << sample.path << " step " << step << " text:\n" << buffer.text();
      ASSERT_EQ(result.version, buffer.version());
    }
  }
}

// The snippets bring in every line break of the buffer's rule and multi-byte chars, so tree
// edits whose rows differ from the buffer's lines are exercised too.
TEST(ParseJob, IncrementalParseEqualsAFreshParseAfterRandomEditsUndoAndRedo) {
  const std::vector<Sample> samples = {
      {"a.rs", "use std::io;\nstruct P { x: i32 }\nimpl P {\n    fn f(&self) -> i32 { self.x }\n}\n"},
      {"a.ts", "interface I { a: number }\nclass C implements I {\n  a = 1;\n  m(): void {}\n}\n"},
      {"a.js", "const a = 1;\nlet b = [a, 'x'];\nfunction f(y) {\n  return `${y}`;\n}\n"},
      {"a.py", "class A:\n    def f(self):\n        return 'x'\n\ndef g():\n    pass\n"},
      {"a.json", "{\n  \"a\": [1, 2, {\"b\": null}],\n  \"c\": \"d\"\n}\n"},
      {"a.yaml", "a:\n  b: 1\n  c: [x, y]\n\"d\": 'e'\n"},
      {"a.sh", "f() {\n  echo \"$1\"\n}\nfor x in a b; do f $x; done\n"},
      {"a.css", ".a > b { color: red; }\n@media (x) {\n  #c { margin: 0 }\n}\n"},
      {"a.toml", "[a]\nb = 1\n[[c]]\nd = \"e\"\n"},
      {"a.md", "# T\n\ntext *x*\n\n## S\n\n- a\n- b\n"},
  };
  check_random_edits(samples,
                     {"{", "}", "\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029", "é",
                      "fn x() {}", "\"", "# h\n", "  ", "[a]", ": 1,", "/*", "*/", "'"},
                     60);
}

std::string repeated(int count, const std::string& item) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += item;
  }
  return s;
}

// Long runs of items, where a re-parse takes whole runs from the old tree, and comments
// (in Rust parsed as nodes of their own between the items) at the edges of those runs.
TEST(ParseJob, IncrementalParseEqualsAFreshParseInLongRunsOfItems) {
  const std::string rust_item =
      "/// Doc.\n#[derive(Debug)]\npub struct S { v: u8 }\nimpl S {\n    // c\n"
      "    fn f(&self) -> u8 { self.v }\n}\n";
  const std::vector<Sample> samples = {
      {"a.rs", repeated(40, rust_item)},
      {"b.rs", "mod m {\n" + repeated(40, rust_item) + "}\nfn main() {\n" +
                   repeated(30, "    /* b */ let a = 1; //! i\n") + "}\n"},
      {"a.json", "[\n" + repeated(40, "  {\"a\": [1, 2], \"b\": null},\n") + "  0\n]\n"},
      {"a.py", repeated(40, "# c\nclass A:\n    def f(self):\n        return 'x'\n\n")},
      {"a.ts", repeated(40, "/** d */\nexport class C {\n  m(): number { return 1; }\n}\n")},
      {"a.yaml", repeated(40, "# c\nk:\n  b: 1\n  c: [x, y]\n")},
      {"a.md", repeated(40, "# T\n\ntext *x*\n\n- a\n- b\n\n")},
  };
  check_random_edits(samples,
                     {"{", "}", "\n", "/// d\n", "//! i\n", "/*", "*/", "//", "#[a]", "\"", "'",
                      "mod n {\n", "# h\n", "  ", ",", "x"},
                     80);
}

TEST(ParseJob, PlainTextGivesNoTreeAndNoSymbols) {
  Buffer buffer = Buffer::from_text("notes.txt", "fn main() {}\n");
  const ParseResult result = parse_buffer(buffer);
  EXPECT_EQ(result.tree, nullptr);
  EXPECT_TRUE(result.symbols.empty());
  EXPECT_EQ(result.text.to_string(), "fn main() {}\n");
}

// Outline lines follow the buffer's lines, not the parser's "\n" rows.
TEST(ParseJob, OutlineLinesFollowTheBuffersLines) {
  Buffer buffer = Buffer::from_text("a.rs", "fn a() {}\rfn b() {\u2028}\n");
  const ParseResult result = parse_buffer(buffer);
  EXPECT_EQ(result.symbols, (std::vector<OutlineSymbol>{{"a", 1, 1, SymbolKind::Function, 0},
                                                        {"b", 2, 3, SymbolKind::Function, 0}}));
}

}  // namespace
}  // namespace vyr
