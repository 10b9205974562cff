/*
 * Shortens paths and names for one line of text, measuring in characters and not in bytes.
 * display_path takes the parent folder, swaps the home part for "~", adds the last "/" and only
 * then cuts from the front, so the limit holds for the finished text. truncate_path keeps the part
 * after the last separator, and single_line changes nothing but line breaks.
 */
#include "chrome/path_text.hpp"

#include <cmath>

#include "base/utf8.hpp"

namespace vyr {
namespace {

constexpr size_t kDisplayPathChars = 36;

std::string shown_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

size_t char_count(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) decode_utf8(text, pos);
  return count;
}

// Text of `parent` relative to `home`, when it lies inside it.
std::optional<std::string> under_home(const std::filesystem::path& parent, const std::filesystem::path& home) {
  auto p = parent.begin();
  for (const auto& part : home) {
    if (part.empty()) continue;  // a trailing "/" of the home folder
    // Whole components are compared, so "/Users/annie" does not count as inside "/Users/ann".
    if (p == parent.end() || *p != part) return std::nullopt;
    ++p;
  }
  std::filesystem::path rest;
  for (; p != parent.end(); ++p) {
    if (!p->empty()) rest /= *p;
  }
  return shown_text(rest);
}

std::string last_chars(const std::string& text, size_t count) {
  size_t start = text.size();
  for (size_t taken = 0; taken < count && start > 0; ++taken) {
    // Bytes of the form 10xxxxxx continue a character; stepping over them to its first byte keeps
    // the cut from splitting one.
    do --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
  }
  return text.substr(start);
}

}  // namespace

std::string display_path(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home) {
  std::filesystem::path parent = path.has_relative_path() ? path.parent_path() : path;
  // A bare name such as "app" has no parent and is shown itself.
  if (parent.empty()) parent = path;
  std::string text = shown_text(parent);
  if (home && !home->empty()) {
    if (auto rest = under_home(parent, *home)) text = rest->empty() ? "~" : "~/" + *rest;
  }
  if (!text.ends_with('/')) text += '/';
  // "…" takes one of the 36 places, so 35 characters of the path remain.
  if (char_count(text) > kDisplayPathChars) text = "…" + last_chars(text, kDisplayPathChars - 1);
  return text;
}

std::string truncate_path(std::string_view text, std::string_view separator, float width) {
  // NaN and negative widths hold nothing; 104.9 px holds 14 characters.
  float cells = std::isnan(width) || width < 0 ? 0.0f : std::floor(width / 7.0f);
  if (static_cast<float>(char_count(text)) <= cells) return std::string(text);
  size_t cut = separator.empty() ? std::string_view::npos : text.rfind(separator);
  // With no separator to cut at, the text stays whole even when it is too wide.
  if (cut == std::string_view::npos) return std::string(text);
  return "…" + std::string(separator) + std::string(text.substr(cut + separator.size()));
}

std::string single_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t c = decode_utf8(text, pos);
    bool line_break = (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
    if (line_break) {
      out += ' ';
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace vyr
