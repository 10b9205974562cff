#pragma once

// "file://" URLs as the desktop hands them over (opened documents, copied and dropped files) and
// as language servers and the file manager take them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// The path a "file://" URL names on this machine (empty host or "localhost"), percent-decoded.
// Nothing for another scheme or host, a URL without a path, or a path holding a NUL byte.
std::optional<std::filesystem::path> path_from_file_url(std::string_view url);

// The "file://" URI of a path, canonical when the path exists. Every byte but the unreserved
// characters and "/" is percent-encoded, so a "#", "?", "%" or non-ASCII name survives the trip
// through a server.
std::string path_to_uri(const std::filesystem::path& path);

// The local paths of a "text/uri-list" (one URI a line, CRLF or LF, "#" starts a comment line),
// in order; URIs that name no file on this machine are left out.
std::vector<std::filesystem::path> paths_from_uri_list(std::string_view list);

}  // namespace vyr
