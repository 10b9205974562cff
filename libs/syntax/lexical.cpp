/*
 * Splits a line into coloured runs with one left-to-right scan. highlight_line asks next_run for
 * the run at the current byte, hands its text to push_segment, which joins neighbours of one
 * class, and goes on from the run's end. next_run picks the first rule that fits, so the order of
 * its tests decides between overlapping ones. Markdown headings and TOML table headers skip the
 * scan and become one segment.
 */
#include "syntax/lexical.hpp"

#include <cstddef>

namespace vyr {
namespace {

using namespace std::string_view_literals;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_punctuation(char c) { return "(),;[]{}"sv.find(c) != std::string_view::npos; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// Bytes where a plain run stops because another rule may start there.
bool ends_plain_run(char c) {
  // Stopping too early costs nothing, as push_segment joins neighbouring Plain runs; stopping too
  // late would swallow the start of another token. A byte that begins a rule in next_run therefore
  // has to be listed here.
  return is_letter(c) || is_digit(c) || is_operator_char(c) ||
         "\"#'(),/;@[]_{}`"sv.find(c) != std::string_view::npos;
}

enum class CommentStyle { Hash, Slashes, None };

// There is no default label, so compilers that check enum switches can point out a Language that
// is not listed; the languages that break share the return after the switch.
CommentStyle comment_style(Language language) {
  switch (language) {
    case Language::Python:
    case Language::Yaml:
    case Language::Bash:
    case Language::Toml: return CommentStyle::Hash;
    case Language::Markdown:
    case Language::Plain: return CommentStyle::None;
    case Language::Rust:
    case Language::TypeScript:
    case Language::Json:
    case Language::JavaScript:
    case Language::Css: break;
  }
  return CommentStyle::Slashes;
}

struct Run {
  size_t end;
  HighlightClass class_;
};

size_t skip_while(std::string_view line, size_t p, bool (*pred)(char)) {
  while (p < line.size() && pred(line[p])) {
    ++p;
  }
  return p;
}

// `p` must be at the opening quote. A backslash skips the byte after it, which may carry q past
// the end, so the last return gives line.size() and not q: for the three bytes quote, `a`,
// backslash, q goes 1, 2, 4 and the result is 3.
size_t string_end(std::string_view line, size_t p) {
  const char quote = line[p];
  size_t q = p + 1;
  while (q < line.size()) {
    if (line[q] == '\\') {
      q += 2;
    } else if (line[q++] == quote) {
      return q;
    }
  }
  return line.size();
}

// `word` must not be empty, since its first byte is read. Keywords win over types and types over
// calls, so `Foo(` is Type while `foo(` is Function.
HighlightClass word_class(std::string_view word, char next, Language language) {
  if (is_keyword(word, language)) {
    return HighlightClass::Keyword;
  }
  if (language == Language::Css || is_type_name(word) || (word[0] >= 'A' && word[0] <= 'Z')) {
    return HighlightClass::Type;
  }
  return next == '(' ? HighlightClass::Function : HighlightClass::Plain;
}

Run word_run(std::string_view line, size_t p, Language language) {
  const size_t end = skip_while(line, p, is_word_char);
  const char next = end < line.size() ? line[end] : '\0';
  // The '.' or '#' was taken by an earlier run, so the test looks back one byte; it comes before
  // word_class so that a keyword used as a selector name is still Type.
  if (language == Language::Css && p > 0 && (line[p - 1] == '.' || line[p - 1] == '#')) {
    return {end, HighlightClass::Type};
  }
  if (language == Language::Rust && next == '!') {
    return {end + 1, HighlightClass::Macro};
  }
  return {end, word_class(line.substr(p, end - p), next, language)};
}

bool starts_attribute(std::string_view rest, Language language) {
  return language == Language::Rust && rest.starts_with("#[");
}

bool starts_decorator(std::string_view rest, Language language) {
  return (language == Language::TypeScript || language == Language::Python) && rest.size() > 1 &&
         rest[0] == '@' && (is_letter(rest[1]) || rest[1] == '_');
}

bool is_decorator_char(char c) { return is_word_char(c) || c == '.'; }
bool is_number_char(char c) { return is_word_char(c) || c == '.'; }

// The run that starts at p; a comment run reaches the end of the line.
Run next_run(std::string_view line, size_t p, Language language) {
  // Each branch returns an end beyond p, which is what lets highlight_line's loop finish.
  const std::string_view rest = line.substr(p);
  const char c = line[p];
  const CommentStyle comments = comment_style(language);
  if ((comments == CommentStyle::Hash && c == '#') ||
      (comments == CommentStyle::Slashes && rest.starts_with("//"))) {
    return {line.size(), HighlightClass::Comment};
  }
  if (starts_attribute(rest, language)) {
    const size_t close = line.find(']', p);
    return {close == std::string_view::npos ? line.size() : close + 1, HighlightClass::Attribute};
  }
  if (starts_decorator(rest, language)) {
    return {skip_while(line, p + 1, is_decorator_char), HighlightClass::Attribute};
  }
  if (is_quote(c)) {
    return {string_end(line, p), HighlightClass::String};
  }
  if (is_digit(c)) {
    return {skip_while(line, p, is_number_char), HighlightClass::Number};
  }
  if (is_letter(c) || c == '_') {
    return word_run(line, p, language);
  }
  if (is_punctuation(c)) {
    return {p + 1, HighlightClass::Punctuation};
  }
  if (is_operator_char(c)) {
    return {skip_while(line, p, is_operator_char), HighlightClass::Operator};
  }
  // The byte at p is taken unchecked, so one that fitted no rule above, such as a lone '#' in
  // Rust, still moves the scan forward.
  size_t end = p + 1;
  while (end < line.size() && !ends_plain_run(line[end])) {
    ++end;
  }
  return {end, HighlightClass::Plain};
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) {
    return {};
  }
  return s.substr(first, s.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

}  // namespace

void push_segment(StyledRow& row, std::string_view text, HighlightClass class_) {
  if (text.empty()) {
    return;
  }
  if (!row.empty() && row.back().class_ == class_) {
    row.back().text.append(text);
  } else {
    row.push_back({std::string(text), class_});
  }
}

void append_highlighted_line(StyledRow& row, std::string_view text, Language language) {
  StyledRow line = highlight_line(text, language);
  row.insert(row.end(), std::make_move_iterator(line.begin()), std::make_move_iterator(line.end()));
}

bool is_markdown_heading(std::string_view line) {
  const size_t hash = line.find_first_not_of(' ');
  return hash != std::string_view::npos && hash <= 3 && line[hash] == '#';
}

bool is_toml_table_header(std::string_view line) {
  const std::string_view t = trim(line);
  // The size is tested first because front() and back() need a non-empty view, and a blank line
  // trims to nothing.
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

StyledRow highlight_line(std::string_view line, Language language) {
  StyledRow row;
  if (line.empty()) {
    return row;
  }
  if (language == Language::Markdown && is_markdown_heading(line)) {
    push_segment(row, line, HighlightClass::Keyword);
    return row;
  }
  if (language == Language::Toml && is_toml_table_header(line)) {
    push_segment(row, line, HighlightClass::Type);
    return row;
  }
  size_t p = 0;
  while (p < line.size()) {
    const Run run = next_run(line, p, language);
    push_segment(row, line.substr(p, run.end - p), run.class_);
    p = run.end;
  }
  return row;
}

}  // namespace vyr
