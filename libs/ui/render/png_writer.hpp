/*
 * Saves an RgbaImage as a PNG; a failure returns text naming the path.
 */
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "ui/render/rgba_image.hpp"

namespace vyr::ui {

std::expected<void, std::string> write_png(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace vyr::ui
