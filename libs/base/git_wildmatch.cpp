/*
 * Compiles a pattern into a flat list of tokens and matches a text by moving a set of positions
 * through them. The constructor reads the pattern once; the star and class helpers take the read
 * position by reference and, on success, leave it past what they consumed. A malformed pattern
 * sets never_, which stops the compiling and makes matches return false at once. The literal
 * summaries are derived from the finished tokens, and matches tests them before it starts the full
 * walk.
 */
#include "base/git_wildmatch.hpp"

#include <algorithm>
#include <cctype>

namespace vyr {
namespace {

// Reading past the end gives 0, so the class parser can look ahead freely and sees the end of the
// pattern as a NUL.
unsigned char byte_at(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

bool add_named_class(std::string_view name, std::bitset<256>& set) {
  using Test = int (*)(int);
  static constexpr struct {
    std::string_view name;
    Test test;
  } kClasses[] = {
      {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank}, {"cntrl", iscntrl},
      {"digit", isdigit}, {"graph", isgraph}, {"lower", islower}, {"print", isprint},
      {"punct", ispunct}, {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit},
  };
  for (const auto& entry : kClasses) {
    if (entry.name != name) continue;
    // git's classes are ASCII only, whatever the locale.
    for (int c = 0; c < 128; ++c)
      if (entry.test(c)) set.set(static_cast<std::size_t>(c));
    return true;
  }
  return false;
}

}  // namespace

WildPattern::WildPattern(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size() && !never_;) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 >= pattern.size()) {
        never_ = true;  // a trailing backslash never matches
      } else {
        tokens_.push_back({Op::Byte, static_cast<std::uint8_t>(pattern[i + 1])});
        i += 2;
      }
    } else if (c == '?') {
      tokens_.push_back({Op::AnyByte});
      ++i;
    } else if (c == '*') {
      never_ = !compile_star(pattern, i);
    } else if (c == '[') {
      never_ = !compile_class(pattern, i);
    } else {
      tokens_.push_back({Op::Byte, static_cast<std::uint8_t>(c)});
      ++i;
    }
  }
  find_literals();
}

void WildPattern::find_literals() {
  std::string run;
  auto end_run = [&] {
    if (run.size() > inner_.size()) inner_ = run;
    run.clear();
  };
  bool leading = true;
  for (const Token& t : tokens_) {
    const bool literal = t.op == Op::Byte;
    if (literal) {
      run += static_cast<char>(t.byte);
      if (leading) prefix_ += static_cast<char>(t.byte);
    } else {
      end_run();
      leading = false;
    }
    if (t.op == Op::Byte || t.op == Op::AnyByte || t.op == Op::Class) ++min_length_;
  }
  suffix_ = leading ? std::string() : run;  // a pattern of literals alone has its prefix
  end_run();
}

bool WildPattern::may_match(std::string_view text) const {
  // An inner_ no longer than the prefix is the prefix itself, already compared, so the search is
  // skipped.
  return text.size() >= min_length_ && text.starts_with(prefix_) && text.ends_with(suffix_) &&
         (inner_.size() <= prefix_.size() || text.find(inner_) != std::string_view::npos);
}

// "**" spans folders only when it stands for a whole component; any other run of
// stars stays inside one component.
bool WildPattern::compile_star(std::string_view pattern, std::size_t& i) {
  const std::size_t start = i;
  while (i < pattern.size() && pattern[i] == '*') ++i;
  if (i - start == 1) {
    tokens_.push_back({Op::Star});
    return true;
  }
  const bool starts_component = start == 0 || pattern[start - 1] == '/';
  const bool at_end = i == pattern.size();
  if (starts_component && at_end) {
    tokens_.push_back({Op::StarAll});
  } else if (starts_component && pattern[i] == '/') {
    tokens_.push_back({Op::StarStarSlash});
    ++i;
  } else if (starts_component && pattern.substr(i, 2) == "\\/") {
    tokens_.push_back({Op::StarAll});  // git does not let an escaped slash match zero folders
  } else {
    tokens_.push_back({Op::Star});
  }
  return true;
}

// Mirrors git's class parser, including its handling of "]" first, "-" at the edges,
// escapes and "[:name:]"; returns false for a class git would abort on.
bool WildPattern::compile_class(std::string_view pattern, std::size_t& i) {
  std::size_t p = i + 1;
  unsigned char ch = byte_at(pattern, p);
  bool negated = false;
  if (ch == '!' || ch == '^') {
    negated = true;
    ch = byte_at(pattern, ++p);
  }
  std::bitset<256> set;
  // The previous member, as the possible start of a range; 0 means there is none, which makes a
  // leading "-" a plain member.
  unsigned prev = 0;
  // The body runs before "]" is tested, so a "]" in first place is a member: "[]a]" holds "]" and
  // "a".
  do {
    if (ch == 0) return false;
    if (ch == '\\') {
      ch = byte_at(pattern, ++p);
      if (ch == 0) return false;
      set.set(ch);
    } else if (ch == '-' && prev != 0 && byte_at(pattern, p + 1) != 0 &&
               byte_at(pattern, p + 1) != ']') {
      ch = byte_at(pattern, ++p);
      if (ch == '\\') {
        ch = byte_at(pattern, ++p);
        if (ch == 0) return false;
      }
      // The counter is wider than a byte, so a range up to 0xFF still ends. A reversed range adds
      // nothing here, but its start was already set as a member.
      for (unsigned c = prev; c <= ch; ++c) set.set(c);
      // A finished range cannot start another: "[a-c-e]" holds a, b, c, "-" and e.
      ch = 0;
    } else if (ch == '[' && byte_at(pattern, p + 1) == ':') {
      const std::size_t s = p + 2;
      std::size_t q = s;
      while (byte_at(pattern, q) != 0 && byte_at(pattern, q) != ']') ++q;
      if (byte_at(pattern, q) == 0) return false;
      if (q == s || pattern[q - 1] != ':') {
        set.set('[');  // no ":]": a plain "[" member
        p = s - 2;
        ch = '[';
      } else {
        // In "[[:digit:]]" s is 3 and q is 9, so the name has 9 - 1 - 3 = 5 bytes, without its
        // closing colon. An unknown name makes the whole pattern malformed.
        if (!add_named_class(pattern.substr(s, q - 1 - s), set)) return false;
        p = q;
        ch = 0;
      }
    } else {
      set.set(ch);
    }
    prev = ch;
    ch = byte_at(pattern, ++p);
  } while (ch != ']');
  i = p + 1;
  if (negated) set.flip();
  // Cleared after the flip, as a negated class such as "[!a]" would otherwise take in the slash.
  set.reset('/');
  set.reset(0);
  tokens_.push_back({Op::Class, 0, static_cast<std::uint16_t>(classes_.size())});
  classes_.push_back(set);
  return true;
}

// Runs the pattern over the text as a set of reachable positions, so no input can make
// it backtrack exponentially.
bool WildPattern::matches(std::string_view text) const {
  if (never_ || !may_match(text)) return false;
  const std::size_t n = text.size();
  // cur[p] is set when the tokens so far can consume exactly the first p bytes. The buffers keep
  // their capacity between calls on a thread and are refilled for each use.
  thread_local std::vector<char> cur, next;
  cur.assign(n + 1, 0);
  cur[0] = 1;
  for (const Token& t : tokens_) {
    next.assign(n + 1, 0);
    bool reach = false;  // a live position at or before p that the star can extend from
    for (std::size_t p = 0; p <= n; ++p) {
      const bool live = cur[p] != 0;
      const bool slash_before = p > 0 && text[p - 1] == '/';
      switch (t.op) {
        case Op::Byte:
          if (live && p < n && static_cast<unsigned char>(text[p]) == t.byte) next[p + 1] = 1;
          break;
        case Op::AnyByte:
          if (live && p < n && text[p] != '/') next[p + 1] = 1;
          break;
        case Op::Class:
          if (live && p < n && classes_[t.class_index].test(static_cast<unsigned char>(text[p])))
            next[p + 1] = 1;
          break;
        case Op::Star:
          // Dropping reach just after a slash keeps the star in its component, while a position
          // live right there still counts, as the star may match nothing.
          if (slash_before) reach = false;
          reach = reach || live;
          if (reach) next[p] = 1;
          break;
        case Op::StarAll:
          reach = reach || live;
          if (reach) next[p] = 1;
          break;
        case Op::StarStarSlash:
          if (live || (slash_before && reach)) next[p] = 1;
          reach = reach || live;
          break;
      }
    }
    if (std::find(next.begin(), next.end(), 1) == next.end()) return false;
    cur.swap(next);
  }
  // The whole text must be consumed, not just a head of it; a pattern without tokens therefore
  // matches only an empty text.
  return cur[n] != 0;
}

}  // namespace vyr
