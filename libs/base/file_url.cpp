/*
 * Converts between local paths and file URLs in both directions. Reading a URL checks the scheme,
 * then the host, decodes the rest and looks for a NUL, and a failure at one of these steps ends it
 * without a path. The list reader cuts its text into lines and passes them to that same function,
 * so an empty line drops out there for want of a scheme.
 */
#include "base/file_url.hpp"

#include <algorithm>
#include <string>

namespace vyr {
namespace {

constexpr std::string_view kFileScheme = "file://";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands, so "100%" stays "100%",
    // while "%2F" gives 2 * 16 + 15 = 47, a slash.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool is_local_host(std::string_view host) {
  constexpr std::string_view kLocalhost = "localhost";
  if (host.empty()) return true;
  if (host.size() != kLocalhost.size()) return false;
  return std::equal(host.begin(), host.end(), kLocalhost.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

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
  std::string uri(kFileScheme);
  // The byte is unsigned so that c >> 4 stays within 0 to 15: 0xE9 becomes "%E9", where a negative
  // char would index before kHex.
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

std::optional<std::filesystem::path> path_from_file_url(std::string_view url) {
  if (!url.starts_with(kFileScheme)) return std::nullopt;
  std::string_view rest = url.substr(kFileScheme.size());
  // Another host's file would open a different local file.
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos || !is_local_host(rest.substr(0, slash))) return std::nullopt;
  std::string path = percent_decode(rest.substr(slash));
  // A NUL would cut the path short at the system call and name another file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(std::move(path));
}

std::vector<std::filesystem::path> paths_from_uri_list(std::string_view list) {
  std::vector<std::filesystem::path> paths;
  while (!list.empty()) {
    size_t end = std::min(list.find('\n'), list.size());
    std::string_view line = list.substr(0, end);
    // Without a final newline, end is the list's size and end + 1 would remove more than is left,
    // which is undefined.
    list.remove_prefix(std::min(end + 1, list.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('#')) continue;
    if (auto path = path_from_file_url(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace vyr
