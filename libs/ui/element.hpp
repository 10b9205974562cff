#pragma once

// Elements are built fresh every frame by a view's render and live until the frame is drawn.
// Each one takes part in three passes: request_layout (children first), prepaint (shape text,
// register hitboxes and listeners) and paint (emit primitives into the scene).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/geometry.hpp"
#include "ui/layout.hpp"

namespace vyr::ui {

class App;
class Window;

// A name, or a name and an index ("tab", 3). Ids key bounds, scroll and click state across frames.
struct ElementId {
  std::string name;
  std::optional<size_t> index;
  ElementId() = default;
  ElementId(std::string n) : name(std::move(n)) {}  // NOLINT: a plain name is an id
  ElementId(const char* n) : name(n) {}             // NOLINT
  ElementId(std::string n, size_t i) : name(std::move(n)), index(i) {}
  friend bool operator==(const ElementId&, const ElementId&) = default;
};

class Element {
 public:
  virtual ~Element() = default;
  virtual LayoutId request_layout(Window& window, App& app) = 0;
  virtual void prepaint(Bounds bounds, Window& window, App& app) = 0;
  virtual void paint(Bounds bounds, Window& window, App& app) = 0;
};

using AnyElement = std::unique_ptr<Element>;

template <typename E>
AnyElement into_any(E&& e) {
  if constexpr (std::is_same_v<std::remove_cvref_t<E>, AnyElement>) {
    return std::move(e);
  } else {
    // Builders are chained on temporaries (`div().w(4)` is an lvalue); the element is consumed.
    return std::make_unique<std::remove_cvref_t<E>>(std::move(e));  // NOLINT(bugprone-move-forwarding-reference)
  }
}

}  // namespace vyr::ui

template <>
struct std::hash<vyr::ui::ElementId> {
  size_t operator()(const vyr::ui::ElementId& id) const noexcept {
    return std::hash<std::string>{}(id.name) ^ (id.index ? std::hash<size_t>{}(*id.index + 1) * 31 : 0);
  }
};
