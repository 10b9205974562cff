// Every compiled grammar loads into the runtime and parses a small sample without errors.
#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <string_view>

#include "base/c_handle.hpp"

extern "C" {
// The generated parsers are C code, so these entry points need C linkage to resolve at link time.
// A new grammar needs a declaration here and a row in kSamples.
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_yaml();
const TSLanguage* tree_sitter_toml();
const TSLanguage* tree_sitter_markdown();
}

namespace {

struct Sample {
  const char* name;
  // Holds the function, not its result, so each grammar is fetched inside the test, under the
  // trace that names it.
  const TSLanguage* (*language)();
  std::string_view source;
  std::string_view root_kind;
};

const Sample kSamples[] = {
    {"rust", tree_sitter_rust, "fn main() { let x = 1; }\n", "source_file"},
    {"typescript", tree_sitter_typescript, "const x: number = 1;\ninterface A { b: string }\n", "program"},
    {"javascript", tree_sitter_javascript, "function f(a) { return a + 1; }\n", "program"},
    {"python", tree_sitter_python, "def f(a):\n    return a + 1\n", "module"},
    {"json", tree_sitter_json, "{\"a\": [1, 2, true]}\n", "document"},
    {"bash", tree_sitter_bash, "for f in *; do echo \"$f\"; done\n", "program"},
    {"css", tree_sitter_css, "a { color: red; }\n", "stylesheet"},
    {"yaml", tree_sitter_yaml, "a: 1\nb:\n  - c\n", "stream"},
    {"toml", tree_sitter_toml, "[table]\nkey = \"value\"\n", "document"},
    {"markdown", tree_sitter_markdown, "# Title\n\nSome *text*.\n", "document"},
};

}  // namespace

TEST(GrammarBuild, EverySampleParsesWithoutErrors) {
  for (const auto& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    const TSLanguage* language = sample.language();
    // These are EXPECTs, so a version outside 13 to 15 is reported and the run still goes on to
    // show whether the runtime takes the grammar.
    uint32_t abi = ts_language_abi_version(language);
    EXPECT_GE(abi, 13u);
    EXPECT_LE(abi, 15u);
    vyr::CHandle<TSParser, ts_parser_delete> parser(ts_parser_new());
    // Returns false when the runtime cannot use the grammar's ABI version. Without a language the
    // parser yields no tree, so the test stops here.
    ASSERT_TRUE(ts_parser_set_language(parser.get(), language));
    // The null argument means there is no earlier tree to reuse, so the sample is parsed from
    // scratch. The length is in bytes.
    vyr::CHandle<TSTree, ts_tree_delete> tree(ts_parser_parse_string(parser.get(), nullptr, sample.source.data(),
                                                                     static_cast<uint32_t>(sample.source.size())));
    ASSERT_TRUE(tree);
    TSNode root = ts_tree_root_node(tree.get());
    EXPECT_EQ(std::string_view(ts_node_type(root)), sample.root_kind);
    // Tree-sitter recovers from syntax errors and still returns a tree, so a non-null tree proves
    // little. The flag on the root covers errors anywhere below it.
    EXPECT_FALSE(ts_node_has_error(root)) << ts_node_string(root);
  }
}
