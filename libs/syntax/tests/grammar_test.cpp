#include "syntax/grammar.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vyr {
namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

std::string tree_string(const TSTree* tree) {
  std::unique_ptr<char, FreeDeleter> s(ts_node_string(ts_tree_root_node(tree)));
  return s.get();
}

TEST(Grammar, EveryLanguageButPlainHasOne) {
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
  ts_tree_edit(tree.get(), &edit);
  const UniqueTree reparsed = parse_tree(Language::Python, after, tree.get());
  const UniqueTree fresh = parse_tree(Language::Python, after, nullptr);
  EXPECT_EQ(tree_string(reparsed.get()), tree_string(fresh.get()));
  EXPECT_NE(tree_string(reparsed.get()), tree_string(tree.get()));
}

}  // namespace
}  // namespace vyr
