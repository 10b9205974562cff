#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "ui/geometry.hpp"

namespace vyr::ui {

// Shared with a scrolling div: the app reads and sets the offset; the div records what it laid
// out. The offset is the shift of the content: 0 at the start, negative once scrolled on.
class ScrollHandle {
 public:
  ScrollHandle() : state_(std::make_shared<State>()) {}

  Point offset() const { return state_->offset; }
  void set_offset(Point offset) { state_->offset = offset; }
  // From the last frame, in window coordinates.
  Bounds bounds() const { return state_->bounds; }
  Size content_size() const { return state_->content; }
  Point max_offset() const {
    float x = std::max(state_->content.width - state_->bounds.size.width, 0.0f);
    // With steps, the last one brings the end into view even where it leaves room after it.
    if (state_->snap_x > 0) x = std::ceil(x / state_->snap_x - kSnapSlack) * state_->snap_x;
    return {x, std::max(state_->content.height - state_->bounds.size.height, 0.0f)};
  }
  std::optional<Bounds> bounds_for_item(size_t index) const {
    if (index >= state_->children.size()) return std::nullopt;
    return state_->children[index];
  }
  // Brings child `index` into view when the div is next laid out.
  void scroll_to_item(size_t index) { state_->scroll_to = index; }

  struct State {
    Point offset;
    Bounds bounds;
    Size content;
    std::vector<Bounds> children;
    std::optional<size_t> scroll_to;
    float snap_x = 0;      // the div's step, as last laid out
    float wheel_rest = 0;  // pixels of wheel not yet a whole step
  };
  // Rounding left by layout that must not count as one more step.
  static constexpr float kSnapSlack = 0.001f;
  State& state() const { return *state_; }
  friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vyr::ui
