#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vyr::theme {

// The family all editor text is drawn in.
inline constexpr const char* kUiFontFamily = "Geist Mono";

// The fallback families every font description carries, in order. Built once per process
// (safe from any thread); every call hands out the same shared list.
std::shared_ptr<const std::vector<std::string>> ui_font_fallbacks();

}  // namespace vyr::theme
