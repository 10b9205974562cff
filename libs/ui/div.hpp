#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "ui/element.hpp"
#include "ui/events.hpp"
#include "ui/focus.hpp"
#include "ui/scroll_handle.hpp"
#include "ui/styled.hpp"
#include "ui/window.hpp"

namespace vyr::ui {

template <typename E>
concept IntoElement = std::derived_from<std::remove_cvref_t<E>, Element> || std::same_as<std::remove_cvref_t<E>, AnyElement>;

// The box of the element tree: a flex container with a style, children and listeners.
class Div final : public Element, public Styled<Div> {
 public:
  Style& style() { return style_; }

  Div& id(ElementId id) {
    id_ = std::move(id);
    return *this;
  }
  template <IntoElement E>
  Div& child(E&& e) {
    children_.push_back(into_any(std::forward<E>(e)));
    return *this;
  }
  Div& child(std::string text);
  Div& child(const char* text) { return child(std::string(text)); }
  Div& children(std::vector<AnyElement> elements);

  // Visual changes while the pointer is over this div, or over the named ancestor group.
  Div& hover(std::function<void(StyleRefiner&)> refine);
  Div& group(std::string name);
  Div& group_hover(std::string group, std::function<void(StyleRefiner&)> refine);

  // Pointer listeners run in the bubble phase while the pointer is over the div.
  Div& on_mouse_down(MouseButton button, std::function<void(const MouseDownEvent&, Window&, App&)> listener);
  Div& on_mouse_up(MouseButton button, std::function<void(const MouseUpEvent&, Window&, App&)> listener);
  Div& on_mouse_move(std::function<void(const MouseMoveEvent&, Window&, App&)> listener);
  Div& on_scroll_wheel(std::function<void(const ScrollWheelEvent&, Window&, App&)> listener);
  Div& on_click(ClickListener listener);
  Div& on_drop(DropListener listener);
  template <typename T>
  Div& on_drag(T payload) {
    drag_payload_ = std::any(std::move(payload));
    return *this;
  }
  template <typename T>
  Div& on_drag_move(std::function<void(const DragMoveEvent<T>&, Window&, App&)> listener);

  // Keys and actions reach the focused element's path, innermost first.
  Div& track_focus(FocusHandle focus) {
    focus_ = focus;
    return *this;
  }
  Div& key_context(std::string context) {
    key_context_ = std::move(context);
    return *this;
  }
  Div& on_key_down(KeyDownListener listener);
  template <typename A>
  Div& on_action(std::function<void(const A&, Window&, App&)> listener) {
    actions_.emplace_back(A::kTypeId, [listener = std::move(listener)](const Action& a, Window& w, App& app) {
      listener(static_cast<const A&>(a), w, app);
    });
    return *this;
  }

  Div& track_scroll(ScrollHandle handle) {
    scroll_ = std::move(handle);
    return *this;
  }
  // Sideways offsets in whole steps of `step` px (a strip of equal items), so the start edge never
  // cuts an item: a wheel notch moves one step, and the last step may leave room after the end.
  Div& snap_scroll_x(float step) {
    snap_x_ = step;
    return *this;
  }
  Div& tooltip(TooltipBuilder builder) {
    tooltip_ = std::move(builder);
    return *this;
  }

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  struct DragMoveEntry {
    std::type_index type;
    std::function<void(const MouseMoveEvent&, const std::any&, Bounds, Window&, App&)> listener;
  };
  bool clips() const;
  Bounds clip_bounds(Bounds bounds) const;
  Point prepare_scroll(Bounds bounds, Window& window);
  void register_listeners(Bounds bounds, Window& window);
  bool needs_dispatch_node() const;

  Style style_;
  std::optional<ElementId> id_;
  std::vector<AnyElement> children_;
  std::vector<LayoutId> child_layout_;
  std::vector<Bounds> child_bounds_;
  LayoutId layout_id_ = 0;
  HitboxId hitbox_ = 0;
  std::function<void(StyleRefiner&)> hover_;
  std::optional<std::string> group_;
  std::optional<std::string> group_hover_name_;
  std::function<void(StyleRefiner&)> group_hover_;
  std::optional<HitboxId> group_hitbox_;
  std::vector<MouseListener> mouse_;
  std::vector<ClickListener> click_;
  std::vector<DropListener> drop_;
  std::optional<std::any> drag_payload_;
  std::vector<DragMoveEntry> drag_moves_;
  std::optional<FocusHandle> focus_;
  std::optional<std::string> key_context_;
  std::vector<KeyDownListener> key_down_;
  std::vector<std::pair<ActionTypeId, ActionListener>> actions_;
  std::optional<ScrollHandle> scroll_;
  float snap_x_ = 0;
  TooltipBuilder tooltip_;
};

inline Div div() { return Div(); }

template <typename T>
Div& Div::on_drag_move(std::function<void(const DragMoveEvent<T>&, Window&, App&)> listener) {
  drag_moves_.push_back({std::type_index(typeid(T)),
                         [listener = std::move(listener)](const MouseMoveEvent& e, const std::any& payload, Bounds b,
                                                          Window& w, App& app) {
                           listener(DragMoveEvent<T>{e, b, std::any_cast<const T&>(payload)}, w, app);
                         }});
  return *this;
}

}  // namespace vyr::ui
