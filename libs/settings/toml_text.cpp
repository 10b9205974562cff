/*
 * Writes floats and strings as TOML source text; strings have bad UTF-8 replaced first and are
 * then escaped char by char.
 */
#include "settings/toml_text.hpp"

#include "base/utf8.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace vyr {
namespace {

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  // Where char is signed, the bytes of multi-byte UTF-8 are negative and would pass the control
  // test; as unsigned they fall through and are copied unchanged.
  const auto byte = static_cast<uint8_t>(c);
  if (byte < 0x20 || byte == 0x7F) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "\\u%04X", byte);
    out += buf.data();
    return;
  }
  out += c;
}

}  // namespace

std::string toml_float(float value) {
  std::array<char, 64> buf{};
  // Without a precision this gives the shortest round-trip text, well under 64 chars: 1360 needs
  // ".0" added, while "1e+20" stays.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string text(buf.data(), end);
  // Covers the exponent form as well as "inf" and "nan", which TOML spells the same way.
  if (text.find_first_of(".ein") == std::string::npos) text += ".0";
  return text;
}

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (char c : utf8_lossy(text)) append_escaped(out, c);
  out += '"';
  return out;
}

}  // namespace vyr
