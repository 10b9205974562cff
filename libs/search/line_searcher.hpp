#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "search/line_matcher.hpp"

namespace vyr::search {

// Called for each matching line (with its "\n", if any) and its 1-based number; false ends the file.
using LineSink = std::function<bool(std::uint64_t line_number, std::string_view line)>;

// Searches a file line by line ("\n" ends a line). A block of read data that holds a NUL byte
// marks the file as not text: the search ends there, and lines reported before it stay.
// `buffer` is scratch space; passing the same one for every file of a run saves allocating it anew.
std::expected<void, std::string> search_file(const std::filesystem::path& path, LineMatcher& matcher,
                                             const LineSink& sink, std::string& buffer);

}  // namespace vyr::search
