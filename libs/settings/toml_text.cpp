#include "settings/toml_text.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace vyr {
namespace {

struct Sequence {
  size_t length = 1;  // bytes taken: the whole sequence, or the maximal invalid prefix
  bool valid = false;
};

// Allowed range of the second byte after each lead byte (Unicode table 3-7).
struct LeadRule {
  size_t length;
  uint8_t second_lo;
  uint8_t second_hi;
};

LeadRule lead_rule(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

Sequence next_sequence(std::string_view s, size_t at) {
  const auto lead = static_cast<uint8_t>(s[at]);
  if (lead < 0x80) return {1, true};
  const LeadRule rule = lead_rule(lead);
  if (rule.length == 0) return {1, false};
  for (size_t i = 1; i < rule.length; ++i) {
    if (at + i >= s.size()) return {i, false};
    const auto byte = static_cast<uint8_t>(s[at + i]);
    const uint8_t lo = i == 1 ? rule.second_lo : 0x80;
    const uint8_t hi = i == 1 ? rule.second_hi : 0xBF;
    if (byte < lo || byte > hi) return {i, false};
  }
  return {rule.length, true};
}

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

bool is_valid_utf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    Sequence seq = next_sequence(bytes, at);
    if (!seq.valid) return false;
    at += seq.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    Sequence seq = next_sequence(bytes, at);
    if (seq.valid) {
      out.append(bytes.substr(at, seq.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    at += seq.length;
  }
  return out;
}

std::string toml_float(float value) {
  std::array<char, 64> buf{};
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
