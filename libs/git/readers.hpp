#pragma once

// Readers of git's output. Every reader takes bytes and decodes with replacement where it needs
// text, so output that is not UTF-8 never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/records.hpp"

namespace vyr {

// The fields of "-z" output: the bytes up to each NUL, then whatever follows the last NUL, even
// when it is empty ("a\0b\0" gives a, b and ""; "" gives one empty field).
std::vector<std::string> split_nul_output(std::string_view output);

// The same fields as bytes: paths name files whatever their encoding.
std::vector<std::string_view> split_nul_fields(std::string_view output);

// Reads counts out of white-space separated tokens, skipping tokens that are not unsigned
// decimal numbers (an optional leading "+" is accepted).
class CountFields {
 public:
  explicit CountFields(std::string_view text) : rest_(text) {}
  std::optional<uint64_t> next();

 private:
  std::string_view rest_;
};

// The two counts of "rev-list --left-right --count": left side first; a missing one is 0.
std::pair<uint64_t, uint64_t> read_left_right_counts(std::string_view text);

// The local and remote branches of a for-each-ref listing of refname, HEAD marker, subject and
// relative date separated by NULs, one ref a line; remote HEAD refs, other refs and short lines
// are skipped.
std::vector<Branch> parse_branch_refs(std::string_view output);

// A numstat count: an unsigned 32-bit decimal with an optional "+"; anything else ("-") is 0.
uint32_t parse_signed_count(std::string_view field);

// Rows of unified diff text. The line counters belong to the caller, so they carry over from
// one call to the next, as does whether a file's hunks have begun; hunk headers set them. A
// file's header lines and the "\ No newline at end of file" notes give no rows.
struct DiffLineCounters {
  uint64_t old_line = 0;
  uint64_t new_line = 0;
  bool in_hunk = false;
};
std::vector<DiffRow> parse_unified_diff_lines(std::string_view text, DiffLineCounters& counters);

// The lines of `text` split at "\n", each without a trailing "\r"; no line after a final "\n".
std::vector<std::string_view> split_output_lines(std::string_view text);

}  // namespace vyr
