/*
 * Finds the word around a char and converts between char indexes and UTF-16 offsets. The string
 * forms decode UTF-8 from the start on each call, while the rope forms hand the conversion to the
 * rope. A word search grows a run of chars of one class around the index; an ASCII run is the
 * answer as it stands, and a non-ASCII run goes to ICU. ICU counts in UTF-16 units, so that step
 * uses the same string conversions to get in and out.
 */
#include "buffer/text_util.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "base/utf8.hpp"

namespace vyr {
namespace {

// Chars above U+FFFF take a surrogate pair in UTF-16.
uint64_t utf16_width(char32_t c) { return c > 0xFFFF ? 2 : 1; }

bool is_ascii_word(char32_t c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Splits a run of non-ASCII word chars with ICU's word rules; none when ICU has no word there.
std::optional<CharRange> icu_word_in_run(const std::vector<char32_t>& run, uint64_t r) {
  // The same run in two encodings: UTF-16 for ICU, and UTF-8 for the helpers that turn `r` into
  // units and ICU's boundaries back into chars.
  icu::UnicodeString text;
  std::string run_utf8;
  for (char32_t c : run) {
    text.append(static_cast<UChar32>(c));
    append_utf8(run_utf8, c);
  }
  auto length = static_cast<uint64_t>(text.length());
  uint64_t u = utf16_len_of_chars(run_utf8, r);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !words) return std::nullopt;
  // The iterator keeps a reference to `text`, so `text` must outlive it and stay unchanged.
  words->setText(text);
  // Gives the first boundary strictly after `u`, so a `u` that is itself a boundary still gets the
  // end of the segment it opens.
  int32_t end = words->following(static_cast<int32_t>(u));
  if (end == icu::BreakIterator::DONE) return std::nullopt;
  // The status belongs to the boundary last returned and describes the segment before it, so it
  // must be read before previous() moves back.
  int32_t status_of_word = words->getRuleStatus();
  int32_t start = words->previous();
  // A status below this limit marks a segment that ICU does not count as a word.
  if (start == icu::BreakIterator::DONE || status_of_word < UBRK_WORD_NONE_LIMIT) return std::nullopt;
  if (start < 0 || end <= start || static_cast<uint64_t>(end) > length) return std::nullopt;
  CharRange chars = char_range_for_utf16(run_utf8, static_cast<uint64_t>(start), static_cast<uint64_t>(end));
  if (chars.start <= r && r < chars.end) return chars;
  return std::nullopt;
}

}  // namespace

std::string_view trim_white_space(std::string_view s) {
  constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
  size_t first = s.find_first_not_of(kWhiteSpace);
  // Without this return, substr would be called with npos and throw.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string char_range_text(std::string_view s, uint64_t start, uint64_t end) {
  if (start >= end) return {};
  size_t pos = 0;
  for (uint64_t i = 0; i < start && pos < s.size(); ++i) decode_utf8(s, pos);
  // When `start` is past the end, the position is already at the end of `s`, and the result is
  // empty.
  size_t from = pos;
  for (uint64_t i = start; i < end && pos < s.size(); ++i) decode_utf8(s, pos);
  return std::string(s.substr(from, pos - from));
}

bool is_word_char(char32_t c) {
  if (c < 0x80) return is_ascii_word(c);
  auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  // Needed beyond the Alphabetic test: digits such as U+00B2 are numeric but not alphabetic.
  int8_t category = u_charType(code);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// Both tests are needed: "-" is not an ASCII word char, so with `ascii` false the second test
// alone would accept it.
bool same_word_class(bool ascii, char32_t c) { return is_word_char(c) && is_ascii_word(c) == ascii; }

std::optional<CharRange> word_range_at(std::string_view s, uint64_t i) {
  std::vector<char32_t> chars = collect_chars(s);
  if (i >= chars.size() || !is_word_char(chars[i])) return std::nullopt;
  bool ascii = is_ascii_word(chars[i]);
  uint64_t start = i;
  while (start > 0 && same_word_class(ascii, chars[start - 1])) --start;
  uint64_t end = i + 1;
  while (end < chars.size() && same_word_class(ascii, chars[end])) ++end;
  if (ascii) return CharRange{start, end};
  std::vector<char32_t> run(chars.begin() + static_cast<std::ptrdiff_t>(start),
                            chars.begin() + static_cast<std::ptrdiff_t>(end));
  // ICU sees only the run, so the index goes in relative to `start` and the word's ends are
  // shifted back by it.
  if (auto word = icu_word_in_run(run, i - start)) return CharRange{start + word->start, start + word->end};
  return CharRange{i, i + 1};
}

uint64_t utf16_len_of_chars(std::string_view s, uint64_t n) {
  uint64_t units = 0;
  size_t pos = 0;
  for (uint64_t i = 0; i < n && pos < s.size(); ++i) units += utf16_width(decode_utf8(s, pos));
  return units;
}

uint64_t char_index_for_utf16(std::string_view s, uint64_t u) {
  uint64_t units = 0;
  uint64_t index = 0;
  for (size_t pos = 0; pos < s.size(); ++index) {
    units += utf16_width(decode_utf8(s, pos));
    // The first char whose units reach beyond `u` is the one holding it. For "a😀b" and `u` = 2 the
    // total goes 1, then 3, so the index is 1.
    if (units > u) return index;
  }
  return index;
}

CharRange char_range_for_utf16(std::string_view s, uint64_t a, uint64_t b) {
  uint64_t x = char_index_for_utf16(s, a);
  // An end inside a surrogate pair maps to that pair's own char, which the range then leaves out:
  // units 0 to 2 of "a😀b" give chars 0 to 1.
  uint64_t y = char_index_for_utf16(s, b);
  return {x, std::max(x, y)};
}

// The clamp matches the string form, which stops counting at the end of the text.
uint64_t utf16_len_of_chars(const Rope& text, uint64_t n) { return text.char_to_utf16(std::min(n, text.len_chars())); }

CharRange utf16_range_for_chars(const Rope& text, uint64_t a, uint64_t b) {
  uint64_t x = utf16_len_of_chars(text, a);
  uint64_t y = utf16_len_of_chars(text, b);
  return {x, std::max(x, y)};
}

CharRange char_range_for_utf16(const Rope& text, uint64_t a, uint64_t b) {
  uint64_t x = text.utf16_to_char(a);
  uint64_t y = text.utf16_to_char(b);
  return {x, std::max(x, y)};
}

}  // namespace vyr
