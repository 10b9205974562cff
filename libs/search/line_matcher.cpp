#include "search/line_matcher.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vyr::search {
namespace {

constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 1024 * 1024;

// Word characters: Unicode letters, marks, decimal digits and connector punctuation.
constexpr std::string_view kWordClass = "[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]";

std::string error_text(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  pcre2_get_error_message(code, buffer.data(), buffer.size());
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

bool is_ascii_punct_or_space(unsigned char c) {
  return c < 0x80 && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z');
}

// A pattern matching `text` literally. Non-ASCII bytes pass through; any other non-alphanumeric
// byte is escaped, which PCRE2 always reads as that byte itself.
std::string escape_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (is_ascii_punct_or_space(static_cast<unsigned char>(c))) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string whole_word_pattern(std::string_view inner) {
  std::string out = "(?<!";
  out.append(kWordClass).append(")(?:").append(inner).append(")(?!").append(kWordClass).append(")");
  return out;
}

// After an empty match the search goes on one char further, never inside a UTF-8 sequence.
std::size_t next_char_start(std::string_view text, std::size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// The first `needle` in `text` at or after `from`, or npos. Sixteen start positions are tested at
// once on the needle's first and last bytes; only where both agree are the bytes between compared.
std::size_t find_literal(std::string_view text, std::string_view needle, std::size_t from) {
  const auto n = needle.size();
  if (n == 0) return from;
  if (from + n > text.size()) return std::string_view::npos;
  const auto* data = text.data();
  if (n == 1) {
    const void* hit = std::memchr(data + from, needle[0], text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : std::string_view::npos;
  }
  const auto matches_inside = [&](std::size_t at) { return std::memcmp(data + at + 1, needle.data() + 1, n - 2) == 0; };
  const auto first = _mm_set1_epi8(needle.front());
  const auto last = _mm_set1_epi8(needle.back());
  const auto starts_end = text.size() - n + 1;  // one past the last possible start
  std::size_t at = from;
  for (; at + 16 <= starts_end; at += 16) {
    const auto heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const auto tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + n - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
    for (; mask != 0; mask &= mask - 1) {
      const auto start = at + static_cast<std::size_t>(std::countr_zero(mask));
      if (matches_inside(start)) return start;
    }
  }
  for (; at < starts_end; ++at) {
    if (data[at] == needle.front() && data[at + n - 1] == needle.back() && matches_inside(at)) return at;
  }
  return std::string_view::npos;
}

bool is_ascii_letter(std::uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A code unit that any match must contain (the engine's own start-up hint), when it is ASCII and
// not a letter: no case folding maps anything onto such a byte, so a line without it cannot match.
std::optional<char> required_byte(const pcre2_code* code) {
  const std::pair<std::uint32_t, std::uint32_t> hints[] = {{PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT},
                                                           {PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT}};
  for (const auto& [type_info, unit_info] : hints) {
    std::uint32_t type = 0;
    std::uint32_t unit = 0;
    // A first-code type of 2 means "at a line start", which names no code unit.
    if (pcre2_pattern_info(code, type_info, &type) != 0 || type != 1) continue;
    if (pcre2_pattern_info(code, unit_info, &unit) != 0) continue;
    if (unit < 0x80 && !is_ascii_letter(unit)) return static_cast<char>(unit);
  }
  return std::nullopt;
}

}  // namespace

std::expected<LineMatcher, std::string> LineMatcher::build(std::string_view query, const SearchOptions& options) {
  LineMatcher m;
  const bool literal = !options.regex;
  if (literal && options.match_case) {
    m.literal_ = std::string(query);
    m.literal_is_exact_ = !options.whole_word;
    if (m.literal_is_exact_) return m;
  }
  std::string pattern = literal ? escape_literal(query) : std::string(query);
  if (options.whole_word) pattern = whole_word_pattern(pattern);

  // MULTILINE keeps "^" and "$" at line edges when a whole block is the subject.
  std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE;
  if (!options.match_case) flags |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  m.code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                              &error_offset, nullptr));
  if (!m.code_) return std::unexpected(error_text(error));
  // Without JIT support the interpreter runs the same pattern, only slower.
  const bool jit = pcre2_jit_compile(m.code_.get(), PCRE2_JIT_COMPLETE) == 0;
  m.match_data_.reset(pcre2_match_data_create_from_pattern(m.code_.get(), nullptr));
  m.context_.reset(pcre2_match_context_create(nullptr));
  if (!m.match_data_ || !m.context_) return std::unexpected("out of memory");
  pcre2_set_match_limit(m.context_.get(), kMatchLimit);
  pcre2_set_depth_limit(m.context_.get(), kDepthLimit);
  if (jit) {
    m.jit_stack_.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    if (m.jit_stack_) pcre2_jit_stack_assign(m.context_.get(), nullptr, m.jit_stack_.get());
  }
  // A literal cannot reach across a line break unless it holds one, and then the per-line check
  // rejects the candidate; a line edge looks like a non-word char either way.
  m.regex_prefilter_ = literal;
  if (!literal) m.required_byte_ = required_byte(m.code_.get());
  return m;
}

std::expected<std::optional<ByteRange>, std::string> LineMatcher::regex_find(std::string_view subject,
                                                                             std::size_t from) {
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0,
                             match_data_.get(), context_.get());
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) return std::unexpected(error_text(rc));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data_.get());
  return ByteRange{ovector[0], ovector[1]};
}

std::expected<std::size_t, std::string> LineMatcher::next_candidate(std::string_view block, std::size_t from) {
  if (literal_) return std::min(find_literal(block, *literal_, from), block.size());
  if (required_byte_) {
    const void* hit = std::memchr(block.data() + from, *required_byte_, block.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - block.data()) : block.size();
  }
  if (!regex_prefilter_) return from;
  auto found = regex_find(block, from);
  if (!found) return std::unexpected(found.error());
  return *found ? (*found)->first : block.size();
}

std::expected<std::optional<ByteRange>, std::string> LineMatcher::find(std::string_view line, std::size_t from) {
  if (literal_is_exact_) {
    const auto start = find_literal(line, *literal_, from);
    if (start == std::string_view::npos) return std::nullopt;
    return ByteRange{start, start + literal_->size()};
  }
  return regex_find(line, from);
}

std::expected<std::vector<ByteRange>, std::string> LineMatcher::find_all(std::string_view line) {
  std::vector<ByteRange> out;
  std::optional<std::size_t> last_end;
  std::size_t pos = 0;
  while (pos <= line.size()) {
    auto found = find(line, pos);
    if (!found) return std::unexpected(found.error());
    if (!*found) break;
    const auto [start, end] = **found;
    if (start == end && last_end == start) {
      pos = next_char_start(line, start);
      continue;
    }
    out.push_back({start, end});
    last_end = end;
    pos = start == end ? next_char_start(line, end) : end;
  }
  return out;
}

}  // namespace vyr::search
