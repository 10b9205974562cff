#include "fuzzy/fuzzy.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>

namespace vyr::fuzzy {
namespace {

char32_t next_char(std::string_view text, std::size_t& i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto offset = static_cast<std::int32_t>(i);
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(s, offset, length, c);
  i = static_cast<std::size_t>(offset);
  return static_cast<char32_t>(c);
}

// The full lower-case mapping of one char in the root locale: one to three chars.
struct LowerChars {
  std::array<char32_t, 3> chars{};
  int count = 0;
};

char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

LowerChars lower_full(char32_t c) {
  if (c < 0x80) return {{ascii_lower(c)}, 1};
  std::array<UChar, 2> src{};
  std::int32_t src_len = 0;
  U16_APPEND_UNSAFE(src.data(), src_len, static_cast<UChar32>(c));
  std::array<UChar, 8> dst{};
  UErrorCode status = U_ZERO_ERROR;
  const auto dst_len = u_strToLower(dst.data(), 8, src.data(), src_len, "", &status);
  if (U_FAILURE(status)) return {{c}, 1};
  LowerChars out;
  for (std::int32_t i = 0; i < dst_len && out.count < 3;) {
    UChar32 lc = 0;
    U16_NEXT(dst.data(), i, dst_len, lc);
    out.chars[static_cast<std::size_t>(out.count++)] = static_cast<char32_t>(lc);
  }
  return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::int64_t score_positions(const std::vector<std::uint64_t>& p, std::uint64_t name_start,
                             std::uint64_t char_count) {
  std::int64_t score = 0;
  if (p.front() >= name_start) score += 20;
  if (p.front() == 0) score += 12;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const auto gap = static_cast<std::int64_t>(p[i] - p[i - 1]) - 1;
    score += gap == 0 ? 8 : -gap;
  }
  return score - static_cast<std::int64_t>(char_count / 8);
}

}  // namespace

std::vector<char32_t> collect_chars(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) chars.push_back(next_char(text, i));
  return chars;
}

FuzzyQuery::FuzzyQuery(std::string_view query) {
  const auto chars = collect_chars(query);
  auto first = chars.begin();
  auto last = chars.end();
  while (first != last && is_white_space(*first)) ++first;
  while (last != first && is_white_space(*(last - 1))) --last;
  for (auto it = first; it != last; ++it) {
    const auto lower = lower_full(*it);
    chars_.insert(chars_.end(), lower.chars.begin(), lower.chars.begin() + lower.count);
  }
}

bool FuzzyQuery::is_subsequence(std::string_view candidate) const {
  std::size_t q = 0;
  for (std::size_t i = 0; i < candidate.size();) {
    const auto byte = static_cast<unsigned char>(candidate[i]);
    if (byte < 0x80) {
      ++i;
      if (ascii_lower(byte) == chars_[q] && ++q == chars_.size()) return true;
      continue;
    }
    const auto lower = lower_full(next_char(candidate, i));
    for (int e = 0; e < lower.count; ++e) {
      if (lower.chars[static_cast<std::size_t>(e)] == chars_[q] && ++q == chars_.size()) return true;
    }
  }
  return false;
}

// Greedy walk over the candidate's lower-cased entries; a mapping of several chars gives
// several entries with the same char index. Most candidates fail, so a cheap pass rejects them first.
std::optional<FuzzyMatch> FuzzyQuery::match(std::string_view candidate) const {
  if (chars_.empty()) return FuzzyMatch{};
  if (!is_subsequence(candidate)) return std::nullopt;
  std::vector<std::uint64_t> positions;
  positions.reserve(chars_.size());
  std::size_t q = 0;
  std::uint64_t k = 0;
  std::uint64_t name_start = 0;
  for (std::size_t i = 0; i < candidate.size(); ++k) {
    const auto byte = static_cast<unsigned char>(candidate[i]);
    if (byte < 0x80) {
      ++i;
      if (byte == '/') name_start = k + 1;
      if (q < chars_.size() && ascii_lower(byte) == chars_[q]) {
        if (positions.empty() || positions.back() != k) positions.push_back(k);
        ++q;
      }
      continue;
    }
    const auto lower = lower_full(next_char(candidate, i));
    if (q == chars_.size()) continue;
    for (int e = 0; e < lower.count && q < chars_.size(); ++e) {
      if (lower.chars[static_cast<std::size_t>(e)] != chars_[q]) continue;
      if (positions.empty() || positions.back() != k) positions.push_back(k);
      ++q;
    }
  }
  const auto score = score_positions(positions, name_start, k);
  return FuzzyMatch{std::move(positions), score};
}

std::optional<FuzzyMatch> fuzzy_match(std::string_view query, std::string_view candidate) {
  return FuzzyQuery(query).match(candidate);
}

}  // namespace vyr::fuzzy
