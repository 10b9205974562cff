/*
 * Converts between paths and file URIs; encoding happens here byte by byte, while decoding is
 * delegated to path_from_file_url.
 */
#include "lsp/uri.hpp"

#include "base/file_url.hpp"

namespace vyr {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string path_to_uri(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  const std::string& text = (ec ? path : canonical).native();
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up; "#" (0x23) becomes
  // "%23".
  for (unsigned char c : text) {
    if (is_unreserved(c) || c == '/') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  return uri;
}

std::optional<std::filesystem::path> uri_to_path(std::string_view uri) { return path_from_file_url(uri); }

}  // namespace vyr
