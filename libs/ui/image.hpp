#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "ui/geometry.hpp"
#include "ui/render/rgba_image.hpp"

namespace vyr::ui {

// Pixels a view hands to the scene: immutable once made and shared between frames, so the renderer keeps
// one texture per image, found by the image's id. Ids are never reused within a process.
class Image {
 public:
  explicit Image(RgbaImage pixels) : id_(next_id()), pixels_(std::move(pixels)) {}
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  static std::shared_ptr<const Image> create(RgbaImage pixels) {
    return std::make_shared<const Image>(std::move(pixels));
  }

  uint64_t id() const { return id_; }
  const RgbaImage& pixels() const { return pixels_; }
  Size natural_size() const { return {static_cast<float>(pixels_.width), static_cast<float>(pixels_.height)}; }

 private:
  static uint64_t next_id() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }

  uint64_t id_;
  RgbaImage pixels_;
};

}  // namespace vyr::ui
