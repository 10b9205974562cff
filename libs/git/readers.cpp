/*
 * Turns the raw bytes of git's output into fields, counts, branches and diff rows. Nearly all of
 * it rests on one splitter that returns views into the caller's buffer, so the text must outlive
 * them; the record builders copy through utf8_lossy and own their strings. Malformed input is
 * skipped or read as zero instead of being reported.
 */
#include "git/readers.hpp"

#include <charconv>
#include <limits>

#include "base/utf8.hpp"

namespace vyr {

namespace {

// A fixed ASCII set, free of the locale and of the undefined behaviour isspace has for negative
// char values.
bool is_token_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The whole text must be one number: "12x", "-5", a lone "+" and a value above 64 bits all give
// nullopt. The sign is dropped by hand because from_chars rejects a leading "+".
std::optional<uint64_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Gives one field more than there are separators and keeps empty ones, so callers can rely on
// field positions and on at least one field.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

// The number before an optional "," of a hunk range such as "-10,7" (its sign already dropped).
std::optional<uint64_t> range_start(std::string_view range) {
  range = range.substr(0, range.find(','));
  // parse_unsigned would accept a second sign, so "++5" is refused here.
  if (range.empty() || range.front() == '+') return std::nullopt;
  return parse_unsigned(range);
}

// The line must start with "@@". Counters change only when both starts parse, so a malformed
// header leaves the old numbering in place.
void read_hunk_header(std::string_view line, DiffLineCounters& counters) {
  std::string_view rest = line.substr(2);
  const size_t closing = rest.find("@@");
  // Drops the section text git puts after the closing "@@", where a word such as "-1" could pass
  // for a range.
  if (closing != std::string_view::npos) rest = rest.substr(0, closing);
  std::optional<uint64_t> old_start;
  std::optional<uint64_t> new_start;
  bool old_seen = false;
  bool new_seen = false;
  for (std::string_view token : split_at(rest, ' ')) {
    if (!old_seen && token.starts_with('-')) {
      old_seen = true;
      old_start = range_start(token.substr(1));
    } else if (!new_seen && token.starts_with('+')) {
      new_seen = true;
      new_start = range_start(token.substr(1));
    }
  }
  if (old_start && new_start) {
    counters.old_line = *old_start;
    counters.new_line = *new_start;
  }
}

}  // namespace

std::vector<std::string_view> split_nul_fields(std::string_view output) { return split_at(output, '\0'); }

std::vector<std::string> split_nul_output(std::string_view output) {
  std::vector<std::string> fields;
  for (std::string_view field : split_at(output, '\0')) fields.push_back(utf8_lossy(field));
  return fields;
}

// Each call consumes rest_ up to the end of the number it returns: "ahead 3, behind +5 x 7" gives
// 5 and then 7, because "3," is not a number.
std::optional<uint64_t> CountFields::next() {
  while (!rest_.empty()) {
    while (!rest_.empty() && is_token_space(rest_.front())) rest_.remove_prefix(1);
    size_t end = 0;
    while (end < rest_.size() && !is_token_space(rest_[end])) ++end;
    std::string_view token = rest_.substr(0, end);
    rest_.remove_prefix(end);
    if (token.empty()) break;
    if (auto value = parse_unsigned(token)) return value;
  }
  return std::nullopt;
}

std::pair<uint64_t, uint64_t> read_left_right_counts(std::string_view text) {
  CountFields fields(text);
  // Separate statements fix the order of the two reads; as arguments of one call they could run in
  // either order.
  uint64_t left = fields.next().value_or(0);
  uint64_t right = fields.next().value_or(0);
  return {left, right};
}

std::vector<std::string_view> split_output_lines(std::string_view text) {
  std::vector<std::string_view> lines = split_at(text, '\n');
  // Only one empty piece goes, so blank lines before the final break survive: "a\r\n\n" gives "a"
  // and "", and empty text gives no lines.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (auto& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return lines;
}

std::vector<Branch> parse_branch_refs(std::string_view output) {
  std::vector<Branch> branches;
  for (std::string_view line : split_output_lines(output)) {
    std::vector<std::string_view> fields = split_at(line, '\0');
    if (fields.size() < 4) continue;
    constexpr std::string_view kLocal = "refs/heads/";
    constexpr std::string_view kRemote = "refs/remotes/";
    Branch branch;
    if (fields[0].starts_with(kLocal)) {
      branch.name = utf8_lossy(fields[0].substr(kLocal.size()));
    } else if (fields[0].starts_with(kRemote) && !fields[0].ends_with("/HEAD")) {
      branch.name = utf8_lossy(fields[0].substr(kRemote.size()));
      branch.remote = true;
    } else {
      continue;
    }
    branch.current = fields[1] == "*";
    branch.subject = utf8_lossy(fields[2]);
    branch.date = utf8_lossy(fields[3]);
    branches.push_back(std::move(branch));
  }
  return branches;
}

uint32_t parse_signed_count(std::string_view field) {
  auto value = parse_unsigned(field);
  // A count too large for 32 bits becomes 0; it is neither clamped nor wrapped.
  if (!value || *value > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32_t>(*value);
}

// After "@@ -10,2 +10,2 @@", the lines "-x", "+y" and " z" give Removed 10, Added 10 and Context
// 11/11: a removal advances the old counter, an addition the new one, and context both.
std::vector<DiffRow> parse_unified_diff_lines(std::string_view text, DiffLineCounters& counters) {
  std::vector<DiffRow> rows;
  for (std::string_view line : split_output_lines(text)) {
    if (line.starts_with("diff --git")) {
      // Lets the next file's "--- " and "+++ " lines be taken as names again. Content inside a
      // hunk carries a prefix character, so it cannot match this test.
      counters.in_hunk = false;
      continue;
    }
    // The "--- " and "+++ " lines name the files only before a file's first hunk; inside a hunk
    // they are a removed "-- " line and an added "++ " line.
    if (!counters.in_hunk && (line.starts_with("--- ") || line.starts_with("+++ "))) continue;
    // Says the line above lacks a line break: no line of either file.
    if (line.starts_with('\\')) continue;
    if (line.starts_with("@@")) {
      counters.in_hunk = true;
      read_hunk_header(line, counters);
      rows.push_back({DiffRowKind::Hunk, std::nullopt, std::nullopt, utf8_lossy(line)});
    } else if (line.starts_with('-')) {
      rows.push_back({DiffRowKind::Removed, counters.old_line++, std::nullopt, utf8_lossy(line.substr(1))});
    } else if (line.starts_with('+')) {
      rows.push_back({DiffRowKind::Added, std::nullopt, counters.new_line++, utf8_lossy(line.substr(1))});
    } else {
      // A line without the leading space is kept whole and still advances both counters, so an
      // empty line counts as blank context.
      std::string_view body = line.starts_with(' ') ? line.substr(1) : line;
      rows.push_back({DiffRowKind::Context, counters.old_line++, counters.new_line++, utf8_lossy(body)});
    }
  }
  return rows;
}

}  // namespace vyr
