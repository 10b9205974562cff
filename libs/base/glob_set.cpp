/*
 * Compiles glob text into token sequences and matches a path by tracking which positions in it the
 * tokens so far can reach. The parser writes straight into the Glob: the whole pattern is sequence
 * 0, each branch of an alternation gets a sequence of its own, and Class and Alt tokens point into
 * their tables by index. Matching takes the tokens from left to right and must end exactly at the
 * end of the path. A GlobSet tries its globs one by one in the order given.
 */
#include "base/glob_set.hpp"

#include <algorithm>

namespace vyr {
namespace {

// Decodes one UTF-8 character at `p`; a stray byte counts as one character.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t p) {
  const auto b0 = static_cast<unsigned char>(s[p]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
  // A character cut off by the end of the text counts as one byte, so the length returned never
  // leads past the end; `run` relies on this when it indexes by p + len.
  if (p + len > s.size()) len = 1;
  // The mask drops the length bits of the first byte: for C3 A9, 0xC3 & 0x1F is 3, and the loop
  // makes (3 << 6) | 0x29 = 0xE9.
  char32_t c = len == 1 ? b0 : b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[p + i]);
    if ((b & 0xC0) != 0x80) return {b0, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, len};
}

}  // namespace

bool Glob::CharClass::contains(char32_t c) const {
  const bool in = std::any_of(ranges.begin(), ranges.end(),
                              [c](const auto& r) { return r.first <= c && c <= r.second; });
  // Negation flips the result for any character, "/" included, so "[!a]" also matches a separator.
  return in != negated;
}

class Glob::Parser {
 public:
  Parser(Glob& glob, std::string_view text) : glob_(glob), text_(text) {}

  std::expected<void, std::string> parse() {
    glob_.seqs_.emplace_back();
    if (auto r = parse_seq(0, false); !r) return r;
    if (pos_ < text_.size()) return fail("unopened alternate group; missing '{' (escape '}' to match it)");
    return {};
  }

 private:
  std::unexpected<std::string> fail(std::string_view why) const {
    return std::unexpected("error parsing glob '" + std::string(text_) + "': " + std::string(why));
  }

  // "," and "}" end a sequence only inside braces; at the top level a comma is an ordinary
  // character.
  bool at_seq_end(bool in_alt) const {
    return pos_ == text_.size() || (in_alt && (text_[pos_] == ',' || text_[pos_] == '}'));
  }

  // Looks the sequence up by index on each call, because parse_alt grows seqs_ and a reference
  // kept across that could dangle.
  void push(std::uint32_t seq, Token t) { glob_.seqs_[seq].push_back(t); }

  // Stops at the delimiter without consuming it, so that parse_alt can tell "," from "}".
  std::expected<void, std::string> parse_seq(std::uint32_t seq, bool in_alt) {
    last_was_slash_ = false;
    while (!at_seq_end(in_alt)) {
      const char c = text_[pos_];
      bool slash = false;
      if (c == '\\') {
        if (pos_ + 1 == text_.size()) return fail("dangling '\\'");
        // Only the first byte of an escaped multi-byte character is taken here; the rest are all
        // 0x80 or above and follow as plain bytes. An escaped "/" does not count as a slash for a
        // "**" after it.
        push(seq, {Op::Byte, static_cast<std::uint8_t>(text_[pos_ + 1])});
        pos_ += 2;
      } else if (c == '?') {
        push(seq, {Op::AnyChar});
        ++pos_;
      } else if (c == '*') {
        parse_star(seq, in_alt);
      } else if (c == '[') {
        if (auto r = parse_class(seq); !r) return r;
      } else if (c == '{') {
        if (auto r = parse_alt(seq); !r) return r;
      } else if (c == '}') {
        return fail("unopened alternate group; missing '{' (escape '}' to match it)");
      } else {
        slash = c == '/';
        push(seq, {Op::Byte, static_cast<std::uint8_t>(c)});
        ++pos_;
      }
      // Set after the token is parsed, since a nested parse_seq overwrites the member.
      last_was_slash_ = slash;
    }
    return {};
  }

  // "**" is recursive only as a whole component; elsewhere it is a plain "*".
  void parse_star(std::uint32_t seq, bool in_alt) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] == '*') ++pos_;
    auto& tokens = glob_.seqs_[seq];
    if (pos_ - start == 1) return tokens.push_back({Op::Star});
    const bool ends = at_seq_end(in_alt);
    const bool slash_next = !ends && text_[pos_] == '/';
    if (tokens.empty() && slash_next) {
      ++pos_;
      return tokens.push_back({Op::RecursivePrefix});
    }
    if (last_was_slash_ && (ends || slash_next)) {
      tokens.pop_back();
      if (slash_next) ++pos_;
      return tokens.push_back({slash_next ? Op::RecursiveMiddle : Op::RecursiveSuffix});
    }
    tokens.push_back({Op::Star});
  }

  std::expected<char32_t, std::string> class_char() {
    if (text_[pos_] == '\\') {
      if (++pos_ == text_.size()) return fail("unclosed character class; missing ']'");
    }
    // Takes a whole character, not a byte, so that ranges compare code points.
    const auto [c, len] = decode_at(text_, pos_);
    pos_ += len;
    return c;
  }

  std::expected<void, std::string> parse_class(std::uint32_t seq) {
    CharClass cls;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '!' || text_[pos_] == '^')) {
      cls.negated = true;
      ++pos_;
    }
    bool first = true;
    for (;;) {
      if (pos_ == text_.size()) return fail("unclosed character class; missing ']'");
      // A "]" in first place is a member, not the end: "[]a]" matches "]" or "a".
      if (text_[pos_] == ']' && !first) break;
      first = false;
      auto lo = class_char();
      if (!lo) return std::unexpected(lo.error());
      char32_t hi = *lo;
      // A "-" just before the closing bracket is literal, so "[a-]" holds "a" and "-".
      if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
        ++pos_;
        auto end = class_char();
        if (!end) return std::unexpected(end.error());
        hi = *end;
        if (hi < *lo) return fail("invalid range; '" + text_of(*lo) + "' > '" + text_of(hi) + "'");
      }
      cls.ranges.emplace_back(*lo, hi);
    }
    ++pos_;
    push(seq, {Op::Class, 0, static_cast<std::uint32_t>(glob_.classes_.size())});
    glob_.classes_.push_back(std::move(cls));
    return {};
  }

  std::expected<void, std::string> parse_alt(std::uint32_t seq) {
    // The entry is reserved before the branches are parsed, because nested groups append to the
    // same tables. "{a,{b,c}}" gives alts_[0] = {1, 2} and alts_[1] = {3, 4}.
    const auto alt = static_cast<std::uint32_t>(glob_.alts_.size());
    glob_.alts_.emplace_back();
    ++pos_;
    for (;;) {
      const auto branch = static_cast<std::uint32_t>(glob_.seqs_.size());
      glob_.seqs_.emplace_back();
      glob_.alts_[alt].push_back(branch);
      if (auto r = parse_seq(branch, true); !r) return r;
      if (pos_ == text_.size()) return fail("unclosed alternate group; missing '}'");
      if (text_[pos_++] == '}') break;
    }
    push(seq, {Op::Alt, 0, alt});
    return {};
  }

  static std::string text_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  }

  Glob& glob_;
  std::string_view text_;
  std::size_t pos_ = 0;
  // True only right after an unescaped "/" in the current sequence; parse_star needs it to see
  // where a component starts.
  bool last_was_slash_ = false;
};

std::expected<Glob, std::string> Glob::parse(std::string_view glob) {
  Glob g;
  // The text is stored first because the parser keeps a view of it.
  g.text_ = glob;
  Parser parser(g, g.text_);
  if (auto r = parser.parse(); !r) return std::unexpected(r.error());
  return g;
}

bool Glob::matches(std::string_view path) const {
  // live[p] means that the tokens so far can match exactly the first p bytes; the extra entry
  // stands for the end of the path.
  std::vector<char> live(path.size() + 1, 0);
  live[0] = 1;
  run(seqs_[0], path, live);
  return live[path.size()] != 0;
}

// Moves the set of live positions through the sequence; an alternation is the union of
// its branches run from the same set, so no input makes it backtrack.
void Glob::run(const Seq& seq, std::string_view path, std::vector<char>& live) const {
  const std::size_t n = path.size();
  std::vector<char> next(n + 1);
  for (const Token& t : seq) {
    // After the swap below, `next` still holds an older set, which must not leak into this token's
    // result.
    std::fill(next.begin(), next.end(), 0);
    bool reach = false;        // a live position at or before p
    bool reach_slash = false;  // a live position before p that holds "/"
    for (std::size_t p = 0; p <= n; ++p) {
      const bool on = live[p] != 0;
      const bool slash_before = p > 0 && path[p - 1] == '/';
      switch (t.op) {
        case Op::Byte:
          if (on && p < n && static_cast<unsigned char>(path[p]) == t.byte) next[p + 1] = 1;
          break;
        case Op::AnyChar:
          if (on && p < n) next[p + decode_at(path, p).second] = 1;
          break;
        case Op::Class:
          if (on && p < n) {
            const auto [c, len] = decode_at(path, p);
            if (classes_[t.index].contains(c)) next[p + len] = 1;
          }
          break;
        case Op::Star:
          // Every position from the first live one onward becomes live: "a*c" on "abc" goes from
          // {1} to {1, 2, 3}, and "c" then leaves {3}.
          reach = reach || on;
          next[p] = reach;
          break;
        case Op::RecursivePrefix:
          // Stays put, or jumps to just after a later "/": from 0 in "x/foo" it reaches 0 and 2,
          // but in "xfoo" only 0.
          next[p] = on || (slash_before && reach);
          reach = reach || on;
          break;
        case Op::RecursiveSuffix:
          next[p] = reach_slash;
          break;
        case Op::RecursiveMiddle:
          next[p] = slash_before && reach_slash;
          break;
        case Op::Alt:
          break;
      }
      // Updated after the switch, so that a "/" at p opens only the positions behind it.
      if (on && p < n && path[p] == '/') reach_slash = true;
    }
    if (t.op == Op::Alt) {
      for (std::uint32_t branch : alts_[t.index]) {
        // Each branch gets a copy because `run` overwrites the set it is given. For "a{b,bc}" on
        // "abc" the branches turn {1} into {2} and {3}, and both go on; an empty branch leaves the
        // set unchanged.
        std::vector<char> branch_live = live;
        run(seqs_[branch], path, branch_live);
        for (std::size_t p = 0; p <= n; ++p) next[p] |= branch_live[p];
      }
    }
    live.swap(next);
  }
}

std::expected<GlobSet, std::string> GlobSet::build(std::span<const std::string> globs) {
  GlobSet set;
  for (const auto& text : globs) {
    auto glob = Glob::parse(text);
    if (!glob) return std::unexpected(glob.error());
    set.globs_.push_back(std::move(*glob));
  }
  return set;
}

bool GlobSet::is_match(std::string_view path) const {
  return std::any_of(globs_.begin(), globs_.end(), [path](const Glob& g) { return g.matches(path); });
}

std::vector<std::size_t> GlobSet::matches(std::string_view path) const {
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < globs_.size(); ++i)
    if (globs_[i].matches(path)) hits.push_back(i);
  return hits;
}

}  // namespace vyr
