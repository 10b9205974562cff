/*
 * Maps each language to its tree-sitter grammar and parses text with it, giving a null tree when
 * there is no usable grammar. Both parse_tree overloads end in the same parse: the string version
 * wraps its text in a TextReader, and read_chunk passes the reader's pieces to the C parser.
 */
#include "syntax/grammar.hpp"

#include <algorithm>
#include <cstdint>

extern "C" {
// The grammars are C code, so these names need C linkage to be found by the linker.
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

namespace vyr {
namespace {

const TSLanguage* grammar_of(Language language) {
  switch (language) {
    case Language::Rust: return tree_sitter_rust();
    case Language::TypeScript: return tree_sitter_typescript();
    case Language::Python: return tree_sitter_python();
    case Language::Json: return tree_sitter_json();
    case Language::JavaScript: return tree_sitter_javascript();
    case Language::Yaml: return tree_sitter_yaml();
    case Language::Bash: return tree_sitter_bash();
    case Language::Css: return tree_sitter_css();
    case Language::Toml: return tree_sitter_toml();
    case Language::Markdown: return tree_sitter_markdown();
    case Language::Plain: break;
  }
  return nullptr;
}

// The C callback behind TextReader. An empty chunk sets the length to 0, which the parser takes as
// the end of the input.
const char* read_chunk(void* payload, uint32_t byte_index, TSPoint /*position*/,
                       uint32_t* bytes_read) {
  const auto& read = *static_cast<const TextReader*>(payload);
  const std::string_view chunk = read(byte_index);
  // The parser takes lengths as 32 bits; a longer chunk is handed over in pieces.
  *bytes_read = static_cast<uint32_t>(std::min<size_t>(chunk.size(), UINT32_MAX));
  return chunk.data();
}

}  // namespace

bool is_accepted_abi(uint32_t abi_version) { return abi_version >= 13 && abi_version <= 15; }

const TSLanguage* grammar_for(Language language) {
  const TSLanguage* grammar = grammar_of(language);
  // The null test must come first, as Plain has no grammar whose version could be read.
  if (grammar == nullptr || !is_accepted_abi(ts_language_abi_version(grammar))) {
    return nullptr;
  }
  return grammar;
}

UniqueTree parse_tree(Language language, const TextReader& read, const TSTree* previous) {
  const TSLanguage* grammar = grammar_for(language);
  if (grammar == nullptr) {
    return nullptr;
  }
  UniqueParser parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(), grammar)) {
    return nullptr;
  }
  TSInput input{};
  // The payload field is a non-const void pointer, hence the cast; read_chunk makes it const
  // again. It points at the caller's reader, which is used only during the parse call below.
  input.payload = const_cast<TextReader*>(&read);
  input.read = read_chunk;
  input.encoding = TSInputEncodingUTF8;
  return UniqueTree(ts_parser_parse(parser.get(), previous, input));
}

UniqueTree parse_tree(Language language, std::string_view text, const TSTree* previous) {
  const TextReader read = [text](uint64_t offset) {
    // substr throws for an offset beyond the size, so the end is checked first.
    return offset < text.size() ? text.substr(offset) : std::string_view{};
  };
  return parse_tree(language, read, previous);
}

}  // namespace vyr
