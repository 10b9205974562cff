#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "ui/action.hpp"
#include "ui/chrome_style.hpp"
#include "ui/element.hpp"
#include "ui/events.hpp"
#include "ui/focus.hpp"
#include "ui/future.hpp"
#include "ui/input_handler.hpp"
#include "ui/layout.hpp"
#include "ui/platform/platform.hpp"
#include "ui/scene.hpp"
#include "ui/scroll_handle.hpp"
#include "ui/style.hpp"

namespace vyr::ui {

class TextSystem;

// A window's root view: builds the element tree from its state on every draw.
class View {
 public:
  virtual ~View() = default;
  virtual AnyElement render(Window& window, App& app) = 0;
};

using HitboxId = uint32_t;
using MouseListener = std::function<void(const MouseEvent&, Window&, App&)>;
using ClickListener = std::function<void(const ClickEvent&, Window&, App&)>;
using KeyDownListener = std::function<void(const KeyDownEvent&, Window&, App&)>;
using ActionListener = std::function<void(const Action&, Window&, App&)>;
using DropListener = std::function<void(const DropEvent&, Window&, App&)>;
using TooltipBuilder = std::function<AnyElement(Window&, App&)>;

enum class PromptLevel : uint8_t { Info, Warning, Critical };

struct PromptRequest {
  PromptLevel level = PromptLevel::Info;
  std::string message;
  std::optional<std::string> detail;
  std::vector<std::string> answers;
  std::optional<size_t> cancel;  // the answer Escape gives
  // The answer Enter gives, drawn as the primary button; unset: the first answer that Escape
  // does not give.
  std::optional<size_t> enter;
};

size_t enter_answer(const PromptRequest& request);
// The text a platform may send right after a key press that only echoes the key.
struct KeyEcho {
  std::string key_char;        // the key's own character, in either case; empty for a named key
  bool any_character = false;  // Ctrl or Super held: any one printable character
};

struct DrawnText {
  std::string text;  // as drawn, an ellipsis included
  Bounds bounds;     // the line box
};

class Window {
 public:
  Window(App& app, uint64_t id, std::unique_ptr<PlatformWindow> platform_window, const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  uint64_t id() const { return id_; }
  App& app() { return app_; }
  void set_root(std::shared_ptr<View> root) { root_ = std::move(root); }
  const std::shared_ptr<View>& root() const { return root_; }

  // Window state
  Size viewport_size() const;
  float scale_factor() const;
  const std::string& title() const { return title_; }
  // Whether the user may change the window's size (fixed when it was opened).
  bool resizable() const { return resizable_; }
  void set_title(std::string title);
  void resize(Size size);
  void start_window_move();
  void titlebar_double_click();
  void activate();
  PlatformWindow& platform_window() const { return *platform_window_; }

  // The desktop asks to close the window (its close button, the window manager). The handler
  // decides, e.g. after asking about unsaved work; without one the window closes.
  void on_close_request(std::function<void(Window&, App&)> handler) { close_handler_ = std::move(handler); }
  void request_close();

  // Drawing
  void refresh() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  void draw();
  // From layout or prepaint: what was laid out shows that the view rendered too little (say, a
  // row ran out of text before it was filled). The frame is rendered and laid out once more
  // before it is painted; a request during that second pass waits for the next frame.
  void render_again();
  // Runs `task` once the next frame is drawn, and asks for that frame: work that would compete
  // with drawing (a background job an edit starts) waits until the edit is on screen.
  void after_next_draw(std::function<void()> task);
  uint64_t frames_drawn() const { return frame_number_; }
  const Scene& scene() const { return rendered_.scene; }
  const std::vector<DrawnText>& drawn_texts() const { return rendered_.texts; }
  // Bounds of the element with this id in the last drawn frame.
  std::optional<Bounds> bounds_of(const ElementId& id) const;
  CursorStyle cursor_style() const { return rendered_.cursor; }

  // Focus
  FocusHandle focus_handle() { return {next_focus_id_++}; }
  void focus(FocusHandle handle);
  void blur() { focused_.reset(); }
  bool is_focused(FocusHandle handle) const { return focused_ == handle; }
  std::optional<FocusHandle> focused() const { return focused_; }

  // Colours of the menu bar and the prompt sheet; a view sets them while it renders.
  void set_chrome_style(const ChromeStyle& style) { chrome_style_ = style; }
  const ChromeStyle& chrome_style() const { return chrome_style_; }

  // Prompts drawn inside the window as a modal sheet; the answer's index arrives later.
  Future<size_t> prompt(PromptRequest request);
  bool has_prompt() const { return !prompts_.empty(); }
  const PromptRequest* current_prompt() const { return prompts_.empty() ? nullptr : &prompts_.front().request; }
  void answer_prompt(size_t answer);

  // Input from the platform
  void dispatch_mouse(MouseEvent event);
  void dispatch_key_down(const KeyDownEvent& event);
  void dispatch_text_input(std::string_view text);
  // The events that came with the last key are handled: text from now on is no echo of it.
  void forget_key_echo() { echo_to_drop_.reset(); }
  void dispatch_ime_compose(std::string_view text, std::optional<Utf16Range> selected);
  void dispatch_ime_unmark();
  void dispatch_drop(const DropEvent& event);
  bool dispatch_action(const Action& action);
  // The handler registered by the last frame, for the platform's input method.
  InputHandler* input_handler() const { return rendered_.input_handler.get(); }
  Point mouse_position() const { return mouse_position_; }

  // ---- Used by elements while a frame is built ----
  LayoutEngine& layout() { return layout_; }
  TextSystem& text_system();
  const TextStyle& text_style() const { return text_styles_.back(); }
  void push_text_style(const TextStyleRefinement& refinement);
  void pop_text_style() { text_styles_.pop_back(); }

  HitboxId insert_hitbox(Bounds bounds, const std::optional<ElementId>& id);
  void push_hitbox_parent(HitboxId id) { hitbox_parents_.push_back(static_cast<int32_t>(id)); }
  void pop_hitbox_parent() { hitbox_parents_.pop_back(); }
  bool is_hovered(HitboxId id) const;
  void push_group(const std::string& name, HitboxId id) { groups_.push_back({name, id}); }
  void pop_group() { groups_.pop_back(); }
  std::optional<HitboxId> group_hitbox(const std::string& name) const;

  Bounds content_mask() const { return masks_.back(); }
  void push_content_mask(Bounds bounds) { masks_.push_back(masks_.back().intersect(bounds)); }
  void pop_content_mask() { masks_.pop_back(); }

  void record_bounds(const ElementId& id, Bounds bounds) { next_.element_bounds[id] = bounds; }
  void record_text(std::string text, Bounds bounds) { next_.texts.push_back({std::move(text), bounds}); }

  void on_mouse_event(HitboxId hitbox, MouseListener listener);
  void on_click(HitboxId hitbox, ClickListener listener);
  void on_drop(HitboxId hitbox, DropListener listener);
  void set_drag_source(HitboxId hitbox, std::any payload);
  void on_drag_move(std::type_index type, Bounds bounds,
                    std::function<void(const MouseMoveEvent&, const std::any&, Bounds, Window&, App&)> listener);
  void set_tooltip(HitboxId hitbox, TooltipBuilder builder);
  void set_cursor(HitboxId hitbox, CursorStyle cursor);

  size_t push_dispatch_node(std::optional<FocusHandle> focus, std::optional<std::string> context);
  void pop_dispatch_node() { dispatch_stack_.pop_back(); }
  // A layer laid out over the whole viewport and drawn above the root (below tooltips and prompts),
  // queued while the root renders or prepaints: drop-down menus and other popovers.
  void defer_draw(AnyElement layer) { deferred_.push_back(std::move(layer)); }
  // The text style every layer starts from: the root, deferred layers, tooltips and prompts.
  void set_base_text_style(const TextStyleRefinement& refinement) {
    base_text_style_ = TextStyle{};
    base_text_style_.refine(refinement);
  }

  void on_key_down(KeyDownListener listener);
  void on_action(ActionTypeId type, ActionListener listener);
  void handle_input(FocusHandle focus, std::shared_ptr<InputHandler> handler);

  // Scroll state kept by the framework for scrolling divs that have an id but no handle.
  ScrollHandle scroll_state(const ElementId& id);

  void paint_quad(Quad quad);
  void paint_shadow(Shadow shadow);
  void paint_glyph_run(GlyphRun run);
  void paint_underline(Underline underline);
  void paint_image(ImageQuad image);

  // Listeners call this to keep an event from reaching elements further out.
  void stop_propagation() { propagate_ = false; }
  // A mouse-down listener calls this to let the press go on to what its element covers, as if
  // the element and its children were not there (a menu's backdrop that passes a right click to
  // the row below). Only the press goes through; its release and click stay with the element.
  void pass_press_below() { pass_below_ = true; }

 private:
  struct Hitbox {
    Bounds bounds;
    int32_t parent = -1;
    std::optional<ElementId> id;
  };
  struct DispatchNode {
    int32_t parent = -1;
    std::optional<FocusHandle> focus;
    std::optional<std::string> context;
    std::vector<KeyDownListener> key_down;
    std::vector<std::pair<ActionTypeId, ActionListener>> actions;
  };
  struct DragMove {
    std::type_index type;
    Bounds bounds;
    std::function<void(const MouseMoveEvent&, const std::any&, Bounds, Window&, App&)> listener;
  };
  struct Frame {
    uint64_t number = 0;
    std::vector<Hitbox> hitboxes;
    std::vector<std::pair<HitboxId, MouseListener>> mouse;
    std::vector<std::pair<HitboxId, ClickListener>> click;
    std::vector<std::pair<HitboxId, DropListener>> drop;
    std::vector<std::pair<HitboxId, std::any>> drag_sources;
    std::vector<DragMove> drag_moves;
    std::vector<std::pair<HitboxId, TooltipBuilder>> tooltips;
    std::vector<std::pair<HitboxId, CursorStyle>> cursors;
    std::vector<DispatchNode> dispatch;
    std::unordered_map<ElementId, Bounds> element_bounds;
    std::shared_ptr<InputHandler> input_handler;
    std::vector<DrawnText> texts;
    std::vector<HitboxId> hovered;  // innermost first
    CursorStyle cursor = CursorStyle::Arrow;
    Scene scene;
  };
  struct PressTarget {
    std::optional<ElementId> id;
    HitboxId hitbox = 0;
  };
  struct Tooltip {
    std::optional<ElementId> id;
    HitboxId hitbox = 0;
    uint64_t generation = 0;
    bool active = false;
    bool visible = false;
    Point position;
  };
  struct PendingPrompt {
    PromptRequest request;
    Promise<size_t> promise;
  };

  void begin_frame();
  void layout_and_prepaint_layer(AnyElement& layer, Bounds& bounds);
  // `skipped`: hitboxes that, with everything inside them, count as absent.
  std::vector<HitboxId> hit_chain(const Frame& frame, Point p, std::span<const HitboxId> skipped = {}) const;
  void update_hover(Frame& frame);
  void update_tooltip(const Frame& frame);
  AnyElement build_tooltip_layer();
  AnyElement build_prompt_layer();
  std::vector<size_t> dispatch_path() const;
  std::vector<std::string> key_contexts(const std::vector<size_t>& path) const;
  void dispatch_mouse_down(MouseDownEvent e);
  void dispatch_mouse_up(const MouseUpEvent& e);
  void dispatch_mouse_move(const MouseMoveEvent& e);
  void bubble_mouse(const MouseEvent& event, Point position);
  // The hitbox whose listener passed the event below, if one did.
  std::optional<HitboxId> bubble_along(const MouseEvent& event, const std::vector<HitboxId>& chain);
  bool same_target(const PressTarget& t, HitboxId hitbox) const;
  void handle_prompt_key(const KeyDownEvent& event);

  App& app_;
  uint64_t id_;
  std::unique_ptr<PlatformWindow> platform_window_;
  std::string title_;
  bool resizable_ = true;
  std::shared_ptr<View> root_;
  bool dirty_ = true;
  bool may_render_again_ = false;
  bool render_again_ = false;
  std::vector<std::function<void()>> after_draw_;

  LayoutEngine layout_;
  Frame rendered_;
  Frame next_;
  uint64_t frame_number_ = 0;
  std::vector<TextStyle> text_styles_;
  TextStyle base_text_style_;
  std::vector<int32_t> hitbox_parents_;
  std::vector<std::pair<std::string, HitboxId>> groups_;
  std::vector<Bounds> masks_;
  std::vector<size_t> dispatch_stack_;
  bool suppress_hitboxes_ = false;
  std::unordered_map<ElementId, ScrollHandle> scroll_states_;

  uint64_t next_focus_id_ = 1;
  std::optional<FocusHandle> focused_;
  Point mouse_position_{-1, -1};
  std::optional<MouseButton> pressed_button_;
  std::vector<PressTarget> pressed_;
  std::optional<MouseDownEvent> press_event_;
  std::optional<std::any> drag_payload_;
  bool dragging_ = false;
  bool propagate_ = true;
  bool pass_below_ = false;
  std::optional<KeyEcho> echo_to_drop_;  // the text echo of the last bound key or chord
  Tooltip tooltip_;
  uint64_t tooltip_counter_ = 0;
  std::deque<PendingPrompt> prompts_;
  ChromeStyle chrome_style_;
  std::vector<AnyElement> deferred_;
  std::function<void(Window&, App&)> close_handler_;
};

}  // namespace vyr::ui
