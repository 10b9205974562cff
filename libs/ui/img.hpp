#pragma once

#include <memory>
#include <optional>

#include "ui/element.hpp"
#include "ui/image.hpp"
#include "ui/styled.hpp"

namespace vyr::ui {

// An image scaled to fill its content box. Without a size in its style it takes the image's natural size;
// with only one side given, the other keeps the image's aspect ratio. Background, borders, shadows and
// corner radii come from the style like a div's; the image is rounded to fit inside the border.
class Img final : public Element, public Styled<Img> {
 public:
  explicit Img(std::shared_ptr<const Image> image) : image_(std::move(image)) {}

  Style& style() { return style_; }
  Img& id(ElementId id) {
    id_ = std::move(id);
    return *this;
  }
  Img& opacity(float value) {
    opacity_ = value;
    return *this;
  }

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  std::shared_ptr<const Image> image_;
  Style style_;
  std::optional<ElementId> id_;
  float opacity_ = 1;
};

inline Img img(std::shared_ptr<const Image> image) { return Img(std::move(image)); }

}  // namespace vyr::ui
