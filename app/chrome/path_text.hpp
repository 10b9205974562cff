#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyr {

// The folder that holds `path`, "~"-abbreviated inside `home`, ending in "/" and cut to its last
// 36 chars behind "…" when longer.
std::string display_path(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home);

// `text` when it fits `width` px at 7 px a char, else "…" + separator + its last part.
std::string truncate_path(std::string_view text, std::string_view separator, float width);

// `text` with every line break (LF, VT, FF, CR, NEL, U+2028, U+2029) made a space: a name shown in
// one line of chrome never breaks it.
std::string single_line(std::string_view text);

}  // namespace vyr
