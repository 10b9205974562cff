#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "buffer/language.hpp"
#include "syntax/ts_handles.hpp"

namespace vyr {

// The runtime reads grammars of these ABI versions only.
bool is_accepted_abi(uint32_t abi_version);

// The grammar of a language: null for Plain and for a grammar whose ABI is not accepted.
const TSLanguage* grammar_for(Language language);

// Returns the text from `offset` on (any non-empty prefix of it), or empty at or past the end.
// The returned bytes must stay valid until the next call.
using TextReader = std::function<std::string_view(uint64_t offset)>;

// Parses the text read through `read`; `previous` (edited to match the text) lets the parser
// reuse unchanged subtrees. Null when the language has no usable grammar.
UniqueTree parse_tree(Language language, const TextReader& read, const TSTree* previous);
UniqueTree parse_tree(Language language, std::string_view text, const TSTree* previous);

}  // namespace vyr
