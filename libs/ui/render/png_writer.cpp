/*
 * Writes an RgbaImage to a PNG file through libpng's simplified API, turning a failure into an
 * error string.
 */
#include "ui/render/png_writer.hpp"

#include <png.h>

namespace vyr::ui {

static_assert(sizeof(Rgba8) == 4, "RgbaImage rows are handed to libpng as packed RGBA bytes");

std::expected<void, std::string> write_png(const std::filesystem::path& path, const RgbaImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  // The row stride counts 8-bit components, four per pixel: a 10 px wide image passes 40.
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), image.width * 4, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    return std::unexpected("cannot write " + path.string() + ": " + message);
  }
  return {};
}

}  // namespace vyr::ui
