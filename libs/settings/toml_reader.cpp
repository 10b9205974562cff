#include "settings/toml_reader.hpp"

#include <algorithm>
#include <optional>

namespace vyr {
namespace {

std::string at_text(uint64_t line, uint64_t column) {
  return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

// toml++ 3.3 reaches __builtin_unreachable (undefined behaviour) when it asks whether a char from
// U+00A1 on is whitespace. It asks for a non-ASCII char anywhere outside strings and comments
// ("a = 1 é"), for every char of a bare value up to the value's end, quotes included
// ("a = 1.\"0é"), and for one after a backslash in a multi-line basic string (where a
// line-ending backslash trims whitespace). TOML allows none of these but that last, rare, form,
// so text holding one is refused before toml++ sees it.
class TomlPrecheck {
 public:
  explicit TomlPrecheck(std::string_view text) : text_(text) {}

  // The offset of the first char toml++ cannot take, if any.
  std::optional<size_t> first_refused() {
    for (i_ = 0; i_ < text_.size(); ++i_) {
      if (auto at = step()) return at;
    }
    return std::nullopt;
  }

 private:
  enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral, BareValue };

  static bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  // Where toml++ stops scanning a bare value (number, date, boolean).
  static bool ends_bare_value(char c) { return is_whitespace(c) || c == ']' || c == '}' || c == ',' || c == '#'; }

  std::optional<size_t> step() {
    auto c = static_cast<unsigned char>(text_[i_]);
    switch (in_) {
      case In::Code:
        return code(c);
      case In::BareValue:
        if (ends_bare_value(static_cast<char>(c))) {
          in_ = In::Code;
          return code(c);
        }
        return c >= 0x80 ? std::optional(i_) : std::nullopt;
      case In::Comment:
        if (c == '\n') in_ = In::Code;
        return std::nullopt;
      case In::Basic:
        if (c == '\\') {
          ++i_;
        } else if (c == '"' || c == '\n') {
          in_ = In::Code;
        }
        return std::nullopt;
      case In::Literal:
        if (c == '\'' || c == '\n') in_ = In::Code;
        return std::nullopt;
      case In::MultiBasic:
      case In::MultiLiteral:
        return multi_line_string(c);
    }
    return std::nullopt;
  }

  // Outside strings: tracks whether a key or a value comes next, through arrays and inline
  // tables, so a bare value is scanned as toml++ scans it.
  std::optional<size_t> code(unsigned char c) {
    std::string_view rest = text_.substr(i_);
    if (c >= 0x80) return i_;
    switch (c) {
      case '#':
        in_ = In::Comment;
        return std::nullopt;
      case '\n':
        if (open_.empty()) expect_key_ = true;
        return std::nullopt;
      case '=':
        expect_key_ = false;
        return std::nullopt;
      case '[':
        if (!expect_key_) open_.push_back('[');  // an array; at a key's place it opens a table header
        return std::nullopt;
      case '{':
        open_.push_back('{');
        expect_key_ = true;
        return std::nullopt;
      case ']':
      case '}':
        if (!open_.empty()) open_.pop_back();
        return std::nullopt;
      case ',':
        expect_key_ = !open_.empty() && open_.back() == '{';
        return std::nullopt;
      default:
        break;
    }
    if (rest.starts_with(R"(""")") || rest.starts_with("'''")) {
      in_ = c == '"' ? In::MultiBasic : In::MultiLiteral;
      i_ += 2;
    } else if (c == '"' || c == '\'') {
      in_ = c == '"' ? In::Basic : In::Literal;
    } else if (!expect_key_ && !is_whitespace(static_cast<char>(c))) {
      in_ = In::BareValue;
    }
    return std::nullopt;
  }

  std::optional<size_t> multi_line_string(unsigned char c) {
    const char quote = in_ == In::MultiBasic ? '"' : '\'';
    if (in_ == In::MultiBasic && c == '\\') {
      size_t next = i_ + 1;
      while (next < text_.size() && is_whitespace(text_[next])) ++next;
      if (next < text_.size() && static_cast<unsigned char>(text_[next]) >= 0x80) return next;
      i_ = std::max(i_ + 1, next - 1);
    } else if (text_.substr(i_).starts_with(std::string(3, quote))) {
      i_ += 2;  // up to two more quotes still belong to the string
      while (i_ + 1 < text_.size() && text_[i_ + 1] == quote) ++i_;
      in_ = In::Code;
    }
    return std::nullopt;
  }

  std::string_view text_;
  size_t i_ = 0;
  In in_ = In::Code;
  bool expect_key_ = true;
  std::string open_;  // the arrays and inline tables open around the current place
};

}  // namespace

std::expected<toml::table, std::string> parse_toml(std::string_view text) {
  if (auto at = TomlPrecheck(text).first_refused()) {
    std::string_view before = text.substr(0, *at);
    auto line = static_cast<uint64_t>(std::ranges::count(before, '\n')) + 1;
    size_t line_start = before.rfind('\n');
    uint64_t column = *at - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return std::unexpected("unexpected character outside a string" + at_text(line, column));
  }
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return std::unexpected(std::string(error.description()) +
                           at_text(error.source().begin.line, error.source().begin.column));
  }
  return std::move(parsed).table();
}

}  // namespace vyr
