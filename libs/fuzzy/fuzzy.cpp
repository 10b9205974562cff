#include "fuzzy/fuzzy.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/utf8.hpp"

namespace vyr::fuzzy {
namespace {

// The full lower-case mapping of one char in the root locale: one to three chars.
struct LowerChars {
  std::array<char32_t, 3> chars{};
  int count = 0;
};

constexpr char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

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

// The bits of `test` over the 16 bytes of `text` from `pos`, bit 0 for `pos`; bytes past the end give 0.
template <class Test>
unsigned chunk_mask(std::string_view text, std::size_t pos, Test test) {
  const auto left = text.size() - pos;
  const auto mask_of = [&test](const char* p) {
    return static_cast<unsigned>(_mm_movemask_epi8(test(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))));
  };
  if (left >= 16) return mask_of(text.data() + pos);
  // Near the end the last 16 bytes are read instead, so nothing past the text is touched.
  if (text.size() >= 16) return mask_of(text.data() + text.size() - 16) >> (16 - left);
  std::array<char, 16> tail{};
  std::memcpy(tail.data(), text.data() + pos, left);
  return mask_of(tail.data()) & ((1U << left) - 1);
}

bool is_ascii(std::string_view text) {
  const auto high_bits = [](__m128i v) { return v; };
  for (std::size_t pos = 0; pos < text.size(); pos += 16) {
    if (chunk_mask(text, pos, high_bits) != 0) return false;
  }
  return true;
}

// The first byte at or after `pos` whose lower case is the ASCII char `c`, or npos.
std::size_t find_folded(std::string_view text, std::size_t pos, char c) {
  const auto lower = _mm_set1_epi8(c);
  const auto upper = _mm_set1_epi8(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  const auto either = [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, lower), _mm_cmpeq_epi8(v, upper)); };
  for (; pos < text.size(); pos += 16) {
    if (const auto mask = chunk_mask(text, pos, either)) return pos + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return std::string_view::npos;
}

// The offset of the file name: after the last '/'. memrchr scans by words where a plain loop
// goes byte by byte, and every matching path of a long list asks.
std::size_t name_start(std::string_view path) {
  const void* slash = memrchr(path.data(), '/', path.size());
  return slash == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(slash) - path.data()) + 1;
}

// Sums the score while the positions are found, so that scoring needs no list of them.
class ScoreTally {
 public:
  void add(std::uint64_t k) {
    if (count_ == 0) {
      first_ = k;
    } else if (k == last_ + 1) {
      ++adjacent_;
    }
    last_ = k;
    ++count_;
  }

  std::int64_t finish(std::uint64_t name_start, std::uint64_t char_count) const {
    std::int64_t score = 0;
    if (first_ >= name_start) score += 20;
    if (first_ == 0) score += 12;
    // The gaps between neighbours add up to the span less the steps; adjacent pairs have none.
    const auto gaps = static_cast<std::int64_t>(last_ - first_) - static_cast<std::int64_t>(count_ - 1);
    return score + 8 * static_cast<std::int64_t>(adjacent_) - gaps - static_cast<std::int64_t>(char_count / 8);
  }

 private:
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t adjacent_ = 0;
};

}  // namespace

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
  if (std::ranges::all_of(chars_, [](char32_t c) { return c < 0x80; })) {
    for (const char32_t c : chars_) ascii_chars_.push_back(static_cast<char>(c));
  }
}

// The greedy walk: each query char takes the first entry left after the previous one.
// `on_position` gets each matched char index once; the result is the score, or none.
template <class OnPosition>
std::optional<std::int64_t> FuzzyQuery::walk(std::string_view candidate, OnPosition on_position) const {
  if (chars_.empty()) return 0;
  if (!is_ascii(candidate)) return walk_unicode(candidate, on_position);
  // An ASCII candidate lower-cases to ASCII only, so a query char outside ASCII never matches.
  if (ascii_chars_.empty()) return std::nullopt;
  return walk_ascii(candidate, name_start(candidate), on_position);
}

// Every byte is one char and one entry, so char indexes are byte offsets.
template <class OnPosition>
std::optional<std::int64_t> FuzzyQuery::walk_ascii(std::string_view candidate, std::size_t name_start,
                                                   OnPosition on_position) const {
  ScoreTally tally;
  std::size_t from = 0;
  for (const char c : ascii_chars_) {
    const auto found = find_folded(candidate, from, c);
    if (found == std::string_view::npos) return std::nullopt;
    tally.add(found);
    on_position(found);
    from = found + 1;
  }
  return tally.finish(name_start, candidate.size());
}

// A char whose lower-case mapping has several chars gives several entries with the same index.
template <class OnPosition>
std::optional<std::int64_t> FuzzyQuery::walk_unicode(std::string_view candidate, OnPosition on_position) const {
  ScoreTally tally;
  std::size_t q = 0;
  std::uint64_t k = 0;
  std::uint64_t name_start = 0;
  for (std::size_t i = 0; i < candidate.size(); ++k) {
    const auto byte = static_cast<unsigned char>(candidate[i]);
    if (byte < 0x80) {
      ++i;
      if (byte == '/') name_start = k + 1;
      if (q < chars_.size() && ascii_lower(byte) == chars_[q]) {
        tally.add(k);
        on_position(k);
        ++q;
      }
      continue;
    }
    const auto c = decode_utf8(candidate, i);
    if (q == chars_.size()) continue;
    const auto lower = lower_full(c);
    bool taken = false;
    for (int e = 0; e < lower.count && q < chars_.size(); ++e) {
      if (lower.chars[static_cast<std::size_t>(e)] != chars_[q]) continue;
      if (!taken) {
        tally.add(k);
        on_position(k);
        taken = true;
      }
      ++q;
    }
  }
  if (q < chars_.size()) return std::nullopt;
  return tally.finish(name_start, k);
}

std::optional<FuzzyMatch> FuzzyQuery::match(std::string_view candidate) const {
  // Most candidates of a long list fail, so the positions are only gathered for a match.
  if (!score(candidate)) return std::nullopt;
  FuzzyMatch m;
  m.positions.reserve(chars_.size());
  m.score = *walk(candidate, [&m](std::uint64_t k) { m.positions.push_back(k); });
  return m;
}

std::optional<std::int64_t> FuzzyQuery::score(std::string_view candidate) const {
  return walk(candidate, [](std::uint64_t) {});
}

std::optional<std::int64_t> FuzzyQuery::score(std::string_view candidate, CandidateShape shape) const {
  if (chars_.empty()) return 0;
  if (!shape.ascii) return walk_unicode(candidate, [](std::uint64_t) {});
  if (ascii_chars_.empty()) return std::nullopt;
  return walk_ascii(candidate, shape.name_start, [](std::uint64_t) {});
}

CandidateShape candidate_shape(std::string_view candidate) {
  return {.ascii = is_ascii(candidate), .name_start = static_cast<std::uint32_t>(name_start(candidate))};
}

std::optional<FuzzyMatch> fuzzy_match(std::string_view query, std::string_view candidate) {
  return FuzzyQuery(query).match(candidate);
}

}  // namespace vyr::fuzzy
