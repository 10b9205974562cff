/*
 * Builds a window's frames and routes platform input to the elements that made them. A draw fills
 * next_ with hitboxes, listeners, dispatch nodes and primitives as each layer is laid out,
 * prepainted and painted, then moves it into rendered_, against which later input is resolved.
 * Pointer events follow a chain of nested hitboxes, while keys and actions climb the dispatch
 * nodes from the focused one to the window's own. State that outlasts a frame, such as focus, a
 * press or a tooltip, is matched to the new frame by handle or element id, since hitbox numbers
 * are just positions in one frame.
 */
#include "ui/window.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "base/fatal.hpp"
#include "ui/app.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {
namespace {

// Counted from when the tooltip's owner becomes hovered; moving the pointer within the same owner
// does not restart it.
constexpr auto kTooltipDelay = std::chrono::milliseconds(500);
// Distance below the pointer; draw() uses it again to keep the same gap when the tooltip flips
// above.
constexpr float kTooltipOffset = 20;

}  // namespace

Window::Window(App& app, uint64_t id, std::unique_ptr<PlatformWindow> platform_window, const WindowOptions& options)
    : app_(app),
      id_(id),
      platform_window_(std::move(platform_window)),
      title_(options.title),
      resizable_(options.resizable) {}

Window::~Window() = default;

Size Window::viewport_size() const { return platform_window_->content_size(); }
float Window::scale_factor() const { return platform_window_->scale_factor(); }

void Window::set_title(std::string title) {
  title_ = std::move(title);
  platform_window_->set_title(title_);
}

void Window::resize(Size size) {
  platform_window_->resize(size);
  refresh();
}

void Window::start_window_move() { platform_window_->start_window_move(); }
void Window::titlebar_double_click() { platform_window_->titlebar_double_click(); }

void Window::activate() {
  app_.activate_window(id_);
  platform_window_->activate();
}

// A close handler replaces the default close entirely, so with one set the window stays open until
// the handler closes it.
void Window::request_close() {
  if (close_handler_) {
    close_handler_(*this, app_);
  } else {
    app_.close_window(id_);
  }
}

TextSystem& Window::text_system() { return app_.text_system(); }

// Reads the last finished frame, so an element added since then is not found until the next draw.
std::optional<Bounds> Window::bounds_of(const ElementId& id) const {
  auto it = rendered_.element_bounds.find(id);
  if (it == rendered_.element_bounds.end()) return std::nullopt;
  return it->second;
}

void Window::focus(FocusHandle handle) {
  // Focusing the focused handle again costs no frame. A real change needs one, because
  // handle_input picks the text input handler while a frame is built.
  if (focused_ == handle) return;
  focused_ = handle;
  refresh();
}

// ---------------------------------------------------------------- frame

void Window::begin_frame() {
  // Everything collected by an earlier pass is discarded, which lets draw() run the root twice
  // without doubling listeners or hitboxes.
  next_ = Frame{};
  next_.number = frame_number_;
  layout_.clear();
  // Styles, masks and dispatch nodes are read with back() and no empty check, so each of these
  // stacks starts with one bottom entry, and elements must pop exactly what they push.
  text_styles_.assign(1, base_text_style_);
  hitbox_parents_.clear();
  groups_.clear();
  masks_.assign(1, Bounds{{0, 0}, viewport_size()});
  deferred_.clear();
  next_.dispatch.push_back({});  // the window's own node: the path when nothing is focused
  dispatch_stack_.assign(1, 0);
}

// Runs one layer up to prepaint, with the whole viewport as its layout space. Prepaint order
// decides stacking for the pointer: hit_chain searches from the last hitbox inserted, so a later
// layer covers earlier ones.
void Window::layout_and_prepaint_layer(AnyElement& layer, Bounds& bounds) {
  LayoutId id = layer->request_layout(*this, app_);
  layout_.compute(id, viewport_size());
  bounds = layout_.bounds(id);
  layer->prepaint(bounds, *this, app_);
}

// Draws one frame: root, deferred layers and prompt are all prepainted before the first of them is
// painted, so hover is known for the complete frame by the time anything is painted. The tooltip
// follows on its own, and the prompt is painted last, above it.
void Window::draw() {
  if (!root_) fatal("window drawn without a root view");
  // Cleared before rendering, so a refresh() made while the frame is being built still leads to
  // another one.
  dirty_ = false;
  ++frame_number_;
  AnyElement root;
  Bounds root_bounds;
  may_render_again_ = true;
  for (;;) {
    begin_frame();
    root = root_->render(*this, app_);
    layout_and_prepaint_layer(root, root_bounds);
    // Runs at most twice. A first request finds may_render_again_ true, clears it and loops; in
    // the second pass render_again() sees it false and calls refresh() instead, so render_again_
    // stays false and the loop ends.
    if (!std::exchange(render_again_, false) || !std::exchange(may_render_again_, false)) break;
  }
  may_render_again_ = false;
  // Taken out of the member first, so a layer that calls defer_draw during its own prepaint cannot
  // grow the vector being walked.
  std::vector<AnyElement> deferred = std::exchange(deferred_, {});
  std::vector<Bounds> deferred_bounds(deferred.size());
  for (size_t i = 0; i < deferred.size(); ++i) layout_and_prepaint_layer(deferred[i], deferred_bounds[i]);

  AnyElement prompt = build_prompt_layer();
  Bounds prompt_bounds;
  if (prompt) layout_and_prepaint_layer(prompt, prompt_bounds);

  // Has to come after the last prepaint that inserts live hitboxes and before the first paint,
  // since is_hovered() reads the result.
  update_hover(next_);
  root->paint(root_bounds, *this, app_);
  for (size_t i = 0; i < deferred.size(); ++i) deferred[i]->paint(deferred_bounds[i], *this, app_);

  // Built after the other layers have painted, so that tooltips registered in any phase of this
  // frame can be found.
  if (AnyElement tip = build_tooltip_layer()) {
    suppress_hitboxes_ = true;  // a tooltip never takes the pointer from what it describes
    LayoutId id = tip->request_layout(*this, app_);
    layout_.compute_fit(id, viewport_size());
    Bounds b = layout_.bounds(id);
    Size vp = viewport_size();
    Point at = tooltip_.position;
    // A tooltip that would cross the bottom edge goes above the pointer. With a viewport 600 high
    // and the pointer at y 580, position.y is 600; a tip 30 high would end at 630, so it moves to
    // 600 - 40 - 30 = 530 and ends at 560, 20 above the pointer.
    if (at.y + b.size.height > vp.height)
      at.y = std::max(tooltip_.position.y - 2 * kTooltipOffset - b.size.height, 0.0f);
    // The lower bound is applied last, so a tooltip wider than the viewport starts at the left
    // edge and is cut on the right.
    at.x = std::max(std::min(at.x, vp.width - b.size.width), 0.0f);
    b.origin = at;
    tip->prepaint(b, *this, app_);
    tip->paint(b, *this, app_);
    suppress_hitboxes_ = false;
  }
  if (prompt) prompt->paint(prompt_bounds, *this, app_);

  next_.scene.viewport = viewport_size();
  next_.scene.scale_factor = scale_factor();
  // An entry with empty bounds is dropped; the next scroll_state() call for that id starts with a
  // new handle.
  std::erase_if(scroll_states_, [&](const auto& entry) { return entry.second.state().bounds.empty(); });
  rendered_ = std::move(next_);
  next_ = Frame{};
  // Runs on the finished frame because what lies under a resting pointer may have changed. A
  // refresh() from here marks the next frame, as dirty_ was cleared at the start.
  update_tooltip(rendered_);
  platform_window_->set_cursor(rendered_.cursor);
  platform_window_->present(rendered_.scene);
  app_.text_system().finish_frame();
  // The list is swapped out first, so a task that calls after_next_draw waits for the following
  // frame instead of extending this loop.
  for (auto& task : std::exchange(after_draw_, {})) task();
}

void Window::after_next_draw(std::function<void()> task) {
  after_draw_.push_back(std::move(task));
  refresh();
}

// Has the immediate second pass just while the root's first pass runs; at other times, deferred
// layers and the prompt included, it falls back to an ordinary refresh.
void Window::render_again() {
  if (may_render_again_) {
    render_again_ = true;
  } else {
    refresh();
  }
}

// Refines a copy of the current style, so fields the refinement leaves unset are inherited and
// pop_text_style restores the old style whole.
void Window::push_text_style(const TextStyleRefinement& refinement) {
  TextStyle s = text_styles_.back();
  s.refine(refinement);
  text_styles_.push_back(std::move(s));
}

HitboxId Window::insert_hitbox(Bounds bounds, const std::optional<ElementId>& id) {
  Hitbox h;
  // Clipping to the content mask keeps parts that are scrolled or cut out of view from taking the
  // pointer. Suppressed hitboxes are still added, with empty bounds, so their ids remain valid
  // indices.
  h.bounds = suppress_hitboxes_ ? Bounds{} : bounds.intersect(content_mask());
  h.parent = hitbox_parents_.empty() ? -1 : hitbox_parents_.back();
  h.id = id;
  next_.hitboxes.push_back(std::move(h));
  return static_cast<HitboxId>(next_.hitboxes.size() - 1);
}

// Answers for the frame being built. The hovered list is empty until draw() calls update_hover, so
// the root gets false while it renders or prepaints.
bool Window::is_hovered(HitboxId id) const { return std::ranges::find(next_.hovered, id) != next_.hovered.end(); }

// Searches from the innermost open group outwards, so a nested group hides an outer one of the
// same name.
std::optional<HitboxId> Window::group_hitbox(const std::string& name) const {
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

void Window::on_mouse_event(HitboxId hitbox, MouseListener listener) {
  next_.mouse.emplace_back(hitbox, std::move(listener));
}
void Window::on_click(HitboxId hitbox, ClickListener listener) {
  next_.click.emplace_back(hitbox, std::move(listener));
}
void Window::on_drop(HitboxId hitbox, DropListener listener) { next_.drop.emplace_back(hitbox, std::move(listener)); }
void Window::set_drag_source(HitboxId hitbox, std::any payload) {
  next_.drag_sources.emplace_back(hitbox, std::move(payload));
}
// These listeners are not tied to a hitbox: each one whose type equals the payload's type hears
// every drag move, wherever the pointer is, and receives the bounds given here.
void Window::on_drag_move(std::type_index type, Bounds bounds,
                          std::function<void(const MouseMoveEvent&, const std::any&, Bounds, Window&, App&)> listener) {
  next_.drag_moves.push_back({type, bounds, std::move(listener)});
}
void Window::set_tooltip(HitboxId hitbox, TooltipBuilder builder) {
  next_.tooltips.emplace_back(hitbox, std::move(builder));
}
void Window::set_cursor(HitboxId hitbox, CursorStyle cursor) { next_.cursors.emplace_back(hitbox, cursor); }

// Adds a child of the innermost open node and makes it current, so on_key_down and on_action
// attach to it until pop_dispatch_node. Popping leaves the node in the frame, where dispatch_path
// later climbs its parent links.
size_t Window::push_dispatch_node(std::optional<FocusHandle> focus, std::optional<std::string> context) {
  DispatchNode n;
  n.parent = static_cast<int32_t>(dispatch_stack_.back());
  n.focus = focus;
  n.context = std::move(context);
  next_.dispatch.push_back(std::move(n));
  dispatch_stack_.push_back(next_.dispatch.size() - 1);
  return dispatch_stack_.back();
}

void Window::on_key_down(KeyDownListener listener) {
  next_.dispatch[dispatch_stack_.back()].key_down.push_back(std::move(listener));
}

void Window::on_action(ActionTypeId type, ActionListener listener) {
  next_.dispatch[dispatch_stack_.back()].actions.emplace_back(type, std::move(listener));
}

void Window::handle_input(FocusHandle focus, std::shared_ptr<InputHandler> handler) {
  // The focus test happens while the frame is built, and if several calls pass it the last handler
  // wins.
  if (is_focused(focus)) next_.input_handler = std::move(handler);
}

ScrollHandle Window::scroll_state(const ElementId& id) {
  auto [it, inserted] = scroll_states_.try_emplace(id);
  return it->second;
}

void Window::paint_quad(Quad quad) {
  // Any clip set by the caller is replaced with the current content mask; the other paint calls do
  // the same. Primitives are kept in call order.
  quad.clip = content_mask();
  next_.scene.primitives.emplace_back(std::move(quad));
}
void Window::paint_shadow(Shadow shadow) {
  shadow.clip = content_mask();
  next_.scene.primitives.emplace_back(std::move(shadow));
}
void Window::paint_glyph_run(GlyphRun run) {
  run.clip = content_mask();
  next_.scene.primitives.emplace_back(std::move(run));
}
void Window::paint_underline(Underline underline) {
  underline.clip = content_mask();
  next_.scene.primitives.emplace_back(std::move(underline));
}
void Window::paint_image(ImageQuad image) {
  image.clip = content_mask();
  next_.scene.primitives.emplace_back(std::move(image));
}

// ---------------------------------------------------------------- hover and tooltips

// The topmost hitbox under the point, then those of its ancestors that also contain it.
std::vector<HitboxId> Window::hit_chain(const Frame& frame, Point p, std::span<const HitboxId> skipped) const {
  // Tests the hitbox and each of its ancestors, so skipping one hitbox also skips everything
  // nested in it.
  const auto inside_skipped = [&](size_t i) {
    for (int32_t h = static_cast<int32_t>(i); h >= 0; h = frame.hitboxes[static_cast<size_t>(h)].parent) {
      if (std::ranges::find(skipped, static_cast<HitboxId>(h)) != skipped.end()) return true;
    }
    return false;
  };
  std::vector<HitboxId> chain;
  // Later hitboxes lie on top, so the first hit from the end decides the chain and covered
  // siblings get nothing. If 1 and 2 are both children of 0 and all contain the point, the chain
  // is {2, 0}; with 2 skipped it is {1, 0}.
  for (size_t i = frame.hitboxes.size(); i-- > 0;) {
    if (!frame.hitboxes[i].bounds.contains(p) || inside_skipped(i)) continue;
    for (int32_t h = static_cast<int32_t>(i); h >= 0; h = frame.hitboxes[static_cast<size_t>(h)].parent) {
      // An ancestor that does not contain the point is left out, but the walk goes on: a child may
      // stick out of its parent and still lie inside its grandparent.
      if (frame.hitboxes[static_cast<size_t>(h)].bounds.contains(p)) chain.push_back(static_cast<HitboxId>(h));
    }
    break;
  }
  return chain;
}

void Window::update_hover(Frame& frame) {
  frame.hovered = hit_chain(frame, mouse_position_);
  frame.cursor = CursorStyle::Arrow;
  // The innermost hovered hitbox with a cursor wins, so a child without one shows its ancestor's
  // cursor.
  for (HitboxId h : frame.hovered) {
    auto it = std::ranges::find_if(frame.cursors, [&](const auto& c) { return c.first == h; });
    if (it != frame.cursors.end()) {
      frame.cursor = it->second;
      break;
    }
  }
}

// Makes the innermost hovered hitbox that has a tooltip its owner. An unchanged owner keeps its
// running delay or visible tooltip; otherwise the state is replaced and a new delay starts if
// there is an owner.
void Window::update_tooltip(const Frame& frame) {
  std::optional<HitboxId> owner;
  for (HitboxId h : frame.hovered) {
    if (std::ranges::any_of(frame.tooltips, [&](const auto& t) { return t.first == h; })) {
      owner = h;
      break;
    }
  }
  std::optional<ElementId> id = owner ? frame.hitboxes[*owner].id : std::nullopt;
  // An owner with an id is recognised even if its hitbox number changed between frames. Without an
  // id the number has to match, and neither side may have an id.
  bool same = owner && tooltip_.active && (id ? tooltip_.id == id : (!tooltip_.id && tooltip_.hitbox == *owner));
  if (same) return;
  bool was_visible = tooltip_.visible;
  // The new generation number also invalidates a delay that is still running for the previous
  // owner.
  tooltip_ = Tooltip{id, owner.value_or(0), ++tooltip_counter_, owner.has_value(), false, {}};
  if (was_visible) refresh();
  if (!owner) return;
  uint64_t generation = tooltip_.generation;
  // The window may be closed before the delay ends, so the callback holds it weakly and checks
  // that it still exists.
  std::weak_ptr<Window> self = app_.window(id_);
  app_.schedule(kTooltipDelay, [self, generation](App&) {
    auto w = self.lock();
    if (!w || w->tooltip_.generation != generation) return;
    w->tooltip_.visible = true;
    // Placed by where the pointer is when the delay ends, not where the hover began: a pointer at
    // (100, 50) gives (100, 70).
    w->tooltip_.position = {w->mouse_position_.x, w->mouse_position_.y + kTooltipOffset};
    w->refresh();
  });
}

// Looks the owner up again among the tooltips of the frame being built; if the owner is gone,
// nothing is drawn even though the state still says visible.
AnyElement Window::build_tooltip_layer() {
  if (!tooltip_.visible) return nullptr;
  for (auto& [h, builder] : next_.tooltips) {
    const auto& id = next_.hitboxes[h].id;
    if (tooltip_.id ? id == tooltip_.id : h == tooltip_.hitbox) return builder(*this, app_);
  }
  return nullptr;
}

// ---------------------------------------------------------------- pointer input

bool Window::same_target(const PressTarget& t, HitboxId hitbox) const {
  const auto& id = rendered_.hitboxes[hitbox].id;
  return t.id ? id == t.id : (!id && t.hitbox == hitbox);
}

void Window::bubble_mouse(const MouseEvent& event, Point position) {
  bubble_along(event, hit_chain(rendered_, position));
}

// Calls listeners from the innermost hitbox outwards, and in registration order within one hitbox.
// Passing below is tested before stopping, so a listener that asks for both passes the event on.
// Either request also skips the remaining listeners of the same hitbox.
std::optional<HitboxId> Window::bubble_along(const MouseEvent& event, const std::vector<HitboxId>& chain) {
  propagate_ = true;
  pass_below_ = false;
  for (HitboxId h : chain) {
    for (auto& [hitbox, listener] : rendered_.mouse) {
      if (hitbox != h) continue;
      listener(event, *this, app_);
      if (std::exchange(pass_below_, false)) return h;
      if (!propagate_) return std::nullopt;
    }
  }
  return std::nullopt;
}

void Window::dispatch_mouse(MouseEvent event) {
  if (auto* down = std::get_if<MouseDownEvent>(&event)) return dispatch_mouse_down(*down);
  if (auto* up = std::get_if<MouseUpEvent>(&event)) {
    // Control-click is a secondary click, as on the desktops this editor came from.
    if (up->button == MouseButton::Primary && up->modifiers.control) {
      up->button = MouseButton::Secondary;
      up->modifiers.control = false;
      up->click_count = 1;
    }
    return dispatch_mouse_up(*up);
  }
  if (auto* move = std::get_if<MouseMoveEvent>(&event)) return dispatch_mouse_move(*move);
  const auto& wheel = std::get<ScrollWheelEvent>(event);
  mouse_position_ = wheel.position;
  bubble_mouse(event, wheel.position);
}

// Takes the event by value because a control-click is rewritten before it is stored; the later
// ClickEvent therefore carries the secondary button, and such a press cannot start a drag.
void Window::dispatch_mouse_down(MouseDownEvent e) {
  if (e.button == MouseButton::Primary && e.modifiers.control) {
    e.button = MouseButton::Secondary;
    e.modifiers.control = false;
    e.click_count = 1;
  }
  mouse_position_ = e.position;
  pressed_button_ = e.button;
  press_event_ = e;
  pressed_.clear();
  drag_payload_.reset();
  dragging_ = false;
  std::vector<HitboxId> passed;
  // Each round that passes the press below adds a hitbox that hit_chain then leaves out with its
  // contents, so every round has fewer candidates and the loop ends.
  for (;;) {
    const std::vector<HitboxId> chain = hit_chain(rendered_, e.position, passed);
    for (HitboxId h : chain) {
      if (std::ranges::any_of(rendered_.click, [&](const auto& c) { return c.first == h; })) {
        // Click targets are recorded before the listeners run, so a mouse-down listener that stops
        // propagation does not cancel the click.
        pressed_.push_back({rendered_.hitboxes[h].id, h});
      }
      // The chain runs from the inside out and the first source found is kept, so the innermost
      // drag source wins.
      if (!drag_payload_ && e.button == MouseButton::Primary) {
        auto src = std::ranges::find_if(rendered_.drag_sources, [&](const auto& s) { return s.first == h; });
        if (src != rendered_.drag_sources.end()) drag_payload_ = src->second;
      }
    }
    auto through = bubble_along(e, chain);
    if (!through) return;
    passed.push_back(*through);
  }
}

// Delivers the release, then a click to hitboxes that were also under the press. There is no click
// without a press or after a drag. Drag state is cleared before the listeners run, so it is
// remembered in a local.
void Window::dispatch_mouse_up(const MouseUpEvent& e) {
  mouse_position_ = e.position;
  pressed_button_.reset();
  bool was_dragging = dragging_;
  drag_payload_.reset();
  dragging_ = false;
  bubble_mouse(e, e.position);
  // Taking the press out means it can produce clicks for one release at most.
  std::optional<MouseDownEvent> down = std::exchange(press_event_, std::nullopt);
  if (!down || was_dragging) return;
  // Reset so that a mouse-up listener that stopped propagation does not hold back the click.
  propagate_ = true;
  for (HitboxId h : hit_chain(rendered_, e.position)) {
    if (!std::ranges::any_of(pressed_, [&](const PressTarget& t) { return same_target(t, h); })) continue;
    for (auto& [hitbox, listener] : rendered_.click) {
      if (hitbox != h) continue;
      listener(ClickEvent{*down, e}, *this, app_);
      if (!propagate_) return;
    }
  }
}

void Window::dispatch_mouse_move(const MouseMoveEvent& e) {
  // Both chains are computed on the rendered frame, so moves that stay within the same hitboxes
  // ask for no redraw here.
  std::vector<HitboxId> before = hit_chain(rendered_, mouse_position_);
  mouse_position_ = e.position;
  if (drag_payload_ && pressed_button_ == MouseButton::Primary) {
    // The first move with a payload counts as a drag, with no minimum distance, and is enough to
    // suppress the click on release.
    dragging_ = true;
    for (auto& d : rendered_.drag_moves) {
      if (d.type == std::type_index(drag_payload_->type())) d.listener(e, *drag_payload_, d.bounds, *this, app_);
    }
  }
  bubble_mouse(e, e.position);
  std::vector<HitboxId> after = hit_chain(rendered_, e.position);
  if (after != before) {
    // Stored at once because update_tooltip looks for its owner in this list, before any new frame
    // exists.
    rendered_.hovered = after;
    update_tooltip(rendered_);
    refresh();  // hover styles and the pointer shape follow the pointer
  }
}

void Window::dispatch_drop(const DropEvent& event) {
  mouse_position_ = event.position;
  propagate_ = true;
  for (HitboxId h : hit_chain(rendered_, event.position)) {
    for (auto& [hitbox, listener] : rendered_.drop) {
      if (hitbox != h) continue;
      listener(event, *this, app_);
      if (!propagate_) return;
    }
  }
}

// ---------------------------------------------------------------- keys, actions, text

std::vector<size_t> Window::dispatch_path() const {
  size_t leaf = 0;
  if (focused_) {
    for (size_t i = 0; i < rendered_.dispatch.size(); ++i) {
      // No break: if several nodes carry the focused handle, the one added last is used.
      if (rendered_.dispatch[i].focus == focused_) leaf = i;
    }
  }
  std::vector<size_t> path;
  if (rendered_.dispatch.empty()) return path;
  for (int32_t n = static_cast<int32_t>(leaf); n >= 0; n = rendered_.dispatch[static_cast<size_t>(n)].parent) {
    path.push_back(static_cast<size_t>(n));
  }
  return path;
}

std::vector<std::string> Window::key_contexts(const std::vector<size_t>& path) const {
  std::vector<std::string> out;
  for (size_t n : path) {
    if (rendered_.dispatch[n].context) out.push_back(*rendered_.dispatch[n].context);
  }
  return out;
}

namespace {

// The text a key press can echo: its own printable character, in either case. A key held with
// Ctrl or Super never types: whatever single character the layout makes of it (Super+Shift+1
// gives "!") is its echo.
std::optional<KeyEcho> echo_of(const Keystroke& keystroke) {
  // For example, a plain "f5" has no echo, Ctrl+F5 gives an empty key_char with any_character set,
  // and "é" counts as a character because its first UTF-8 byte is 0x80 or above.
  const bool chord = keystroke.modifiers.control || keystroke.modifiers.platform;
  if (keystroke.key == "space") return KeyEcho{" ", chord};
  // Named keys ("f5", "enter") are ASCII words; any other key name is the key's character.
  const std::string_view key = keystroke.key;
  const bool character = key.size() == 1 || (!key.empty() && static_cast<unsigned char>(key[0]) >= 0x80);
  if (!character && !chord) return std::nullopt;
  return KeyEcho{character ? keystroke.key : std::string(), chord};
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // The casts are required: std::tolower is undefined for negative char values other than EOF,
    // which bytes of non-ASCII text can be.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool is_one_printable_ascii(std::string_view text) {
  return text.size() == 1 && std::isprint(static_cast<unsigned char>(text[0]));
}

bool is_echo(std::string_view text, const KeyEcho& echo) {
  // The empty check keeps a named key's missing character from matching empty text. For
  // Super+Shift+1 the key "1" differs from the text "!", and the any_character branch catches it.
  return (!echo.key_char.empty() && equal_ignoring_ascii_case(text, echo.key_char)) ||
         (echo.any_character && is_one_printable_ascii(text));
}

}  // namespace

// Offers the key to an open prompt, then to the keymap, then to the key listeners on the focus
// path. A key with a binding stops at the second step, even if no listener takes its action.
void Window::dispatch_key_down(const KeyDownEvent& event) {
  if (has_prompt()) {
    echo_to_drop_ = echo_of(event.keystroke);
    handle_prompt_key(event);
    return;
  }
  std::vector<size_t> path = dispatch_path();
  if (const KeyBinding* binding = app_.keymap().match(event.keystroke, key_contexts(path))) {
    // The platform may echo a bound key as text too; that text must not be typed.
    echo_to_drop_ = echo_of(event.keystroke);
    auto action = binding->action;  // keep it alive while listeners run
    if (!dispatch_action(*action)) app_.dispatch_global_action(*action);
    return;
  }
  // An unbound chord reaches the key handlers, which may run a command; it still never types.
  echo_to_drop_ = echo_of(event.keystroke);
  // A plain unbound "a" has to be typed, so its echo is forgotten; an unbound Ctrl+K keeps its
  // echo and types nothing.
  if (echo_to_drop_ && !echo_to_drop_->any_character) echo_to_drop_.reset();
  propagate_ = true;
  for (size_t n : path) {
    for (auto& listener : rendered_.dispatch[n].key_down) {
      listener(event, *this, app_);
      if (!propagate_) return;
    }
  }
}

// The innermost listener for the action's type takes it and the search ends; stop_propagation
// plays no part here. The result tells the caller whether to try the app's global actions.
bool Window::dispatch_action(const Action& action) {
  // Returning true counts the action as handled, so it does not reach the global actions either.
  if (has_prompt()) return true;  // the sheet is modal
  for (size_t n : dispatch_path()) {
    for (auto& [type, listener] : rendered_.dispatch[n].actions) {
      if (type != action.type_id()) continue;
      listener(action, *this, app_);
      return true;
    }
  }
  return false;
}

void Window::dispatch_text_input(std::string_view text) {
  // Only the key's own echo is dropped: other text (an input method's commit) still arrives.
  auto echo = std::exchange(echo_to_drop_, std::nullopt);
  if (has_prompt() || (echo && is_echo(text, *echo))) return;
  // A shared_ptr copy keeps the handler alive during the calls, even if the frame that registered
  // it is replaced meanwhile.
  auto handler = rendered_.input_handler;
  if (handler && handler->accepts_text_input(*this, app_))
    handler->replace_text_in_range(std::nullopt, text, *this, app_);
}

void Window::dispatch_ime_compose(std::string_view text, std::optional<Utf16Range> selected) {
  // Composed text is not an echo of the last key, so text that follows must not be dropped as one.
  echo_to_drop_.reset();
  auto handler = rendered_.input_handler;
  if (has_prompt() || !handler || !handler->accepts_text_input(*this, app_)) return;
  handler->replace_and_mark_text_in_range(std::nullopt, text, selected, *this, app_);
}

void Window::dispatch_ime_unmark() {
  if (auto handler = rendered_.input_handler) handler->unmark_text(*this, app_);
}

// ---------------------------------------------------------------- prompts

size_t enter_answer(const PromptRequest& request) {
  if (request.enter) return *request.enter;
  return (request.cancel == size_t{0} && request.answers.size() > 1) ? 1 : 0;
}

// Prompts queue up and are shown one at a time, oldest first; each caller gets a future for its
// own answer.
Future<size_t> Window::prompt(PromptRequest request) {
  if (request.answers.empty()) fatal("a prompt needs at least one answer");
  // An unset optional compares as less than any value, so a request without an Enter answer passes
  // this test.
  if (request.enter >= request.answers.size()) fatal("a prompt's Enter answer is out of range");
  auto promise = Promise<size_t>::make(app_.poster());
  prompts_.push_back({std::move(request), promise});
  refresh();
  return promise.future();
}

void Window::answer_prompt(size_t answer) {
  // An answer that arrives when no prompt is left is ignored.
  if (prompts_.empty()) return;
  PendingPrompt p = std::move(prompts_.front());
  // Removed before the promise is set, so code reacting to the answer already finds the next
  // prompt, or none, in front.
  prompts_.pop_front();
  if (answer >= p.request.answers.size()) fatal("prompt answered out of range");
  p.promise.set(answer);
  refresh();
}

// Needs a pending prompt, which dispatch_key_down has checked. Escape does nothing if the request
// names no cancel answer, and other keys are swallowed.
void Window::handle_prompt_key(const KeyDownEvent& event) {
  const PromptRequest& r = prompts_.front().request;
  const auto& key = event.keystroke.key;
  if (key == "escape" && r.cancel) {
    answer_prompt(*r.cancel);
  } else if (key == "enter" || key == "return") {
    answer_prompt(enter_answer(r));
  }
}

}  // namespace vyr::ui
