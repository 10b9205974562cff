#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::search {

struct SearchOptions {
  bool regex = false;
  bool match_case = true;
  bool whole_word = false;
};

using ByteRange = std::pair<std::size_t, std::size_t>;

// The query compiled for line-by-line search. Not shared between threads: it owns match scratch.
class LineMatcher {
 public:
  static std::expected<LineMatcher, std::string> build(std::string_view query, const SearchOptions& options);

  // Where in `block` (from `from`, a line start) the next matching line may lie: the offset of a
  // possible match, or block.size() when no line from there on can match.
  std::expected<std::size_t, std::string> next_candidate(std::string_view block, std::size_t from);

  // The first match in `line` starting at or after `from`.
  std::expected<std::optional<ByteRange>, std::string> find(std::string_view line, std::size_t from);

  // Every match in `line`, empty matches included, skipping an empty match at the end of the previous one.
  std::expected<std::vector<ByteRange>, std::string> find_all(std::string_view line);

 private:
  struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
  };
  struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
  };
  struct ContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
  };
  struct JitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
  };

  std::expected<std::optional<ByteRange>, std::string> regex_find(std::string_view subject, std::size_t from);

  // Set for a case-sensitive literal: found with memmem, and verified by the regex only for whole words.
  std::optional<std::string> literal_;
  bool literal_is_exact_ = false;
  std::unique_ptr<pcre2_code, CodeFree> code_;
  std::unique_ptr<pcre2_match_data, MatchDataFree> match_data_;
  std::unique_ptr<pcre2_match_context, ContextFree> context_;
  std::unique_ptr<pcre2_jit_stack, JitStackFree> jit_stack_;
  bool regex_prefilter_ = false;  // the compiled pattern may be run over a whole block
  std::optional<char> required_byte_;  // a byte every match holds, whatever the case folding
};

}  // namespace vyr::search
