#pragma once

// Change marks of a file's lines against HEAD.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "git/records.hpp"

namespace vyr {

using LineMarks = std::vector<std::pair<uint64_t, LineMark>>;

// The marks of a zero-context unified diff, by new-file line, sorted: added lines Added, added
// lines that pair with removed ones Modified, and a removed block without enough added lines one
// Deleted mark at the line that follows it.
LineMarks line_marks_from_diff(std::string_view diff_text);

// The marks of the file `path` as it is on disk against its content in HEAD, in the repository
// found from `search_folder`. A path not in HEAD has every line Added.
std::expected<LineMarks, std::string> file_line_marks(const std::filesystem::path& search_folder,
                                                      const std::filesystem::path& path);

}  // namespace vyr
