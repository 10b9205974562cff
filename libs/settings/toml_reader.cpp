#include "settings/toml_reader.hpp"

#include <algorithm>
#include <optional>

namespace vyr {
namespace {

std::string at_text(uint64_t line, uint64_t column) {
  return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

bool is_toml_whitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// toml++ 3.3 reaches __builtin_unreachable (undefined behaviour) when it asks whether a char from
// U+00A1 on is whitespace. It asks for a non-ASCII char anywhere outside strings and comments
// ("a = 1 é"), and for one after a backslash in a multi-line basic string (where a line-ending
// backslash trims whitespace). TOML allows neither but that last, rare, form, so text holding one
// is refused before toml++ sees it. Gives the offset of the first such char.
std::optional<size_t> char_toml_cannot_take(std::string_view text) {
  enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral };
  In in = In::Code;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    std::string_view rest = text.substr(i);
    switch (in) {
      case In::Code:
        if (c >= 0x80) return i;
        if (c == '#') {
          in = In::Comment;
        } else if (rest.starts_with(R"(""")") || rest.starts_with("'''")) {
          in = c == '"' ? In::MultiBasic : In::MultiLiteral;
          i += 2;
        } else if (c == '"' || c == '\'') {
          in = c == '"' ? In::Basic : In::Literal;
        }
        break;
      case In::Comment:
        if (c == '\n') in = In::Code;
        break;
      case In::Basic:
        if (c == '\\') {
          ++i;
        } else if (c == '"' || c == '\n') {
          in = In::Code;
        }
        break;
      case In::Literal:
        if (c == '\'' || c == '\n') in = In::Code;
        break;
      case In::MultiBasic:
      case In::MultiLiteral: {
        const char quote = in == In::MultiBasic ? '"' : '\'';
        if (in == In::MultiBasic && c == '\\') {
          size_t next = i + 1;
          while (next < text.size() && is_toml_whitespace(text[next])) ++next;
          if (next < text.size() && static_cast<unsigned char>(text[next]) >= 0x80) return next;
          i = std::max(i + 1, next - 1);
        } else if (rest.starts_with(std::string(3, quote))) {
          i += 2;  // up to two more quotes still belong to the string
          while (i + 1 < text.size() && text[i + 1] == quote) ++i;
          in = In::Code;
        }
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<toml::table, std::string> parse_toml(std::string_view text) {
  if (auto at = char_toml_cannot_take(text)) {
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
