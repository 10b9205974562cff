// A small window driven headless: rows of text, a scroll list, a button with hover and tooltip,
// a custom element, a text-input handler, key bindings and a modal prompt.

#include <gtest/gtest.h>

#include <filesystem>

#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"
#include "ui/text/tests/font_files.hpp"
#include "ui/text_element.hpp"

namespace vyr::ui {
namespace {

using Save = SimpleAction<"demo::Save">;

// The fills are distinct colours because the tests find elements by exact colour, both in the
// scene's quads and in screenshot pixels.
const Hsla kWhite = hsla_from_rgb(0xffffff);
const Hsla kInk = hsla_from_rgb(0x202020);
const Hsla kButton = hsla_from_rgb(0x2f6fde);
const Hsla kButtonHover = hsla_from_rgb(0xd0431f);
const Hsla kSwatch = hsla_from_rgb(0x18a058);
const Hsla kSelected = hsla_from_rgb(0xffe58a);

// A custom element: a fixed 40 px disc that reports presses in its own coordinates.
class Swatch final : public Element {
 public:
  // on_press receives the press position measured from the disc's top left corner, not from the
  // window's.
  explicit Swatch(std::function<void(Point)> on_press) : on_press_(std::move(on_press)) {}
  LayoutId request_layout(Window& w, App&) override {
    LayoutStyle s;
    s.width = 40;
    s.height = 40;
    return w.layout().add(s, {});
  }
  // The hitbox ties the listener to this area, and record_bounds publishes the rectangle under
  // "swatch" so that window->bounds_of can find it. The listener captures the bounds and the
  // callback by value rather than this, so it does not depend on the element object still existing
  // when an event arrives.
  void prepaint(Bounds b, Window& w, App&) override {
    HitboxId hitbox = w.insert_hitbox(b, ElementId("swatch"));
    w.record_bounds("swatch", b);
    w.on_mouse_event(hitbox, [b, f = on_press_](const MouseEvent& e, Window& win, App&) {
      auto* down = std::get_if<MouseDownEvent>(&e);
      // Moves, releases and presses outside the 40 px square end here without stopping
      // propagation, so other listeners still see them. The button is not examined: a press of any
      // button counts.
      if (!down || !Bounds{b.origin, {40, 40}}.contains(down->position)) return;
      // Subtracting the origin makes the point local: a press at origin + (5, 30) is reported as
      // (5, 30).
      f(down->position - b.origin);
      win.stop_propagation();
    });
  }
  // Corner radii of 20, half of the 40 px side, turn the square quad into a disc. A change of the
  // size in request_layout has to be matched here and in the listener's bounds check.
  void paint(Bounds b, Window& w, App&) override { w.paint_quad({b, {}, Fill{kSwatch}, {}, {}, {20, 20, 20, 20}}); }

 private:
  std::function<void(Point)> on_press_;
};

// Keeps typed text; ASCII only, so UTF-16 units and bytes agree.
class RecordingInput final : public InputHandler {
 public:
  std::string text;
  // The part of text still being composed; empty when no composition is under way.
  std::optional<Utf16Range> marked;
  // An empty range at the end of text: the caret always stands after the last character and
  // nothing is ever selected.
  std::optional<Utf16Range> selected_text_range(Window&, App&) override { return Utf16Range{text.size(), text.size()}; }
  std::optional<Utf16Range> marked_text_range(Window&, App&) override { return marked; }
  // Needs r.start no greater than text.size(), because substr throws beyond that.
  std::optional<std::pair<std::string, Utf16Range>> text_for_range(Utf16Range r, Window&, App&) override {
    return std::pair{text.substr(r.start, r.end - r.start), r};
  }
  // Commits text. An explicit range wins, then the marked range, then the caret at the end. With
  // "abka" and marked {2, 4}, committing "か" without a range replaces "ka" and leaves "abか". The
  // mark is dropped in each case, which ends the composition.
  void replace_text_in_range(std::optional<Utf16Range> r, std::string_view t, Window&, App&) override {
    Utf16Range at = r ? *r : marked.value_or(Utf16Range{text.size(), text.size()});
    text.replace(at.start, at.end - at.start, t);
    marked.reset();
  }
  // Picks its target as replace_text_in_range does, but marks what it inserted, so the next call
  // without a range replaces it again. With "ab" and no mark, "ka" goes in at {2, 2} and the mark
  // becomes {2, 4}. The third argument is ignored, since the caret is fixed at the end.
  void replace_and_mark_text_in_range(std::optional<Utf16Range> r, std::string_view t, std::optional<Utf16Range>,
                                      Window&, App&) override {
    Utf16Range at = r ? *r : marked.value_or(Utf16Range{text.size(), text.size()});
    text.replace(at.start, at.end - at.start, t);
    marked = Utf16Range{at.start, at.start + t.size()};
  }
  // Ends the composition but keeps the composed text.
  void unmark_text(Window&, App&) override { marked.reset(); }
  std::optional<Bounds> bounds_for_range(Utf16Range, Window&, App&) override { return std::nullopt; }
  std::optional<size_t> character_index_for_point(Point, Window&, App&) override { return text.size(); }
  bool accepts_text_input(Window&, App&) override { return true; }
};

// Registers the input handler while painted, as an editor's invisible input element does.
class InputArea final : public Element {
 public:
  // The handler is shared with the view, which keeps it across frames while this element is built
  // anew in each render.
  InputArea(FocusHandle focus, std::shared_ptr<InputHandler> handler) : focus_(focus), handler_(std::move(handler)) {}
  LayoutId request_layout(Window& w, App&) override { return w.layout().add({}, {}); }
  void prepaint(Bounds, Window&, App&) override {}
  void paint(Bounds, Window& w, App&) override { w.handle_input(focus_, handler_); }

 private:
  FocusHandle focus_;
  std::shared_ptr<InputHandler> handler_;
};

// Listeners record what reached them in plain fields, which the tests read and also set. Setting a
// field does not redraw by itself: a test calls window->refresh() and idle() before it looks at
// the result. The listeners capture this, so the view has to outlive the elements that render
// returns.
struct DemoView final : View {
  // One entry for each listener call, in the order of the calls, so that a comparison checks both
  // who was reached and the bubbling order.
  std::vector<std::string> log;
  std::vector<std::string> keys;
  int saves = 0;
  size_t selected = 0;
  // The selection that was last scrolled into view. While it equals selected the list is left
  // alone, so wheel scrolling is not undone by the next render.
  std::optional<size_t> kept_visible;
  // Lives in the view because list() builds a new Div in each render; the handle carries the
  // offset and the bounds from frame to frame.
  ScrollHandle list_scroll;
  std::shared_ptr<RecordingInput> input = std::make_shared<RecordingInput>();
  // Assigned by the fixture while the window opens, before the view is handed over for rendering;
  // root and InputArea share it, so key listeners and typed text follow the same focus.
  FocusHandle focus;
  std::optional<size_t> prompt_answer;
  std::vector<std::filesystem::path> dropped;
  bool veiled = false;  // a backdrop over everything that passes secondary presses below

  // Covers the root with inset(0) and logs a press of either button. A primary press ends at the
  // veil as far as the covered rows are concerned, while a secondary press is handed on to them.
  Div veil() {
    Div v = div();
    v.id("veil").absolute().inset(0);
    for (auto button : {MouseButton::Primary, MouseButton::Secondary}) {
      v.on_mouse_down(button, [this, button](const MouseDownEvent&, Window& w, App&) {
        log.push_back("veil");
        if (button == MouseButton::Secondary) w.pass_press_below();
      });
    }
    return v;
  }

  // Keeps the selected row inside the list, from where both were in the previous frame.
  void keep_selected_visible(Window& w) {
    // Empty until a frame has laid out an element with this id, so the first render returns below
    // without touching the offset.
    auto row = w.bounds_of(ElementId("item", selected));
    Bounds view = list_scroll.bounds();
    // When the row or the view has no bounds yet, kept_visible stays as it was, and a later render
    // tries again for the same selection.
    if (!row || view.empty() || kept_visible == selected) return;
    kept_visible = selected;
    // t and r are the row's top and height, v and h those of the view, with both tops in the same
    // coordinates.
    float t = row->top(), r = row->size.height, v = view.top(), h = view.size.height;
    // d is how far the content has to move up. A row above the view gives a negative d that aligns
    // the tops. A row past the lower edge aligns the bottoms: with t - v = 360, r = 24 and h = 98,
    // d is 286. A row already inside gives 0 through the max.
    float d = t < v ? t - v : std::max(t + r - v - h, 0.0f);
    // The offset's y gets more negative as the list scrolls down, hence the subtraction; x is
    // kept.
    list_scroll.set_offset({list_scroll.offset().x, list_scroll.offset().y - d});
  }

  // Each row has an indexed id, by which the tests find its bounds. A click and a secondary press
  // are logged by separate listeners, the latter already when the button goes down, so its entry
  // precedes the root's click from the same gesture.
  Div rows() {
    Div column = div();
    column.gap(2);
    const char* labels[] = {"fn main() {", "let answer = 42;", "}"};
    for (size_t i = 0; i < 3; ++i) {
      size_t len = std::string_view(labels[i]).size();
      column.child(
          div()
              .id(ElementId("row", i))
              .flex_row()
              .padding_x(8)
              .h(20)
              .items_center()
              .on_click([this, i](const ClickEvent&, Window&, App&) { log.push_back("row " + std::to_string(i)); })
              .on_mouse_down(MouseButton::Secondary,
                             [this, i](const MouseDownEvent&, Window&, App&) {
                               log.push_back("row " + std::to_string(i) + " secondary");
                             })
              .child(styled_text(
                  labels[i], {{2, hsla_from_rgb(0x7a3ad6), FontWeight::Medium, {}, {}}, {len - 2, kInk, {}, {}, {}}})));
    }
    return column;
  }

  // Twenty rows of 24 px make 480 px of content in a box 100 px high. The 1 px border leaves a
  // viewport of 98 px, so the offset can go down to -382; the wheel test relies on these numbers.
  Div list() {
    Div l = div();
    l.id("list").h(100).w(160).overflow_y_scroll().track_scroll(list_scroll).border(1).border_color(kInk);
    for (size_t i = 0; i < 20; ++i) {
      // flex_none keeps the rows at 24 px instead of letting them shrink towards the height of the
      // box, which would leave less to scroll.
      l.child(div()
                  .id(ElementId("item", i))
                  .h(24)
                  .flex_none()
                  .padding_x(6)
                  .bg(i == selected ? kSelected : kWhite)
                  .child("item " + std::to_string(i)));
    }
    return l;
  }

  // The hover refinement changes nothing but the background, so the button keeps its place and
  // size under the pointer. The tooltip's text is wider than its 120 px limit, which makes it
  // wrap; the tooltip test counts on more than one line.
  Div button() {
    Div b = div();
    b.id("button")
        .w(90)
        .h(28)
        .rounded(6)
        .bg(kButton)
        .text_color(kWhite)
        .items_center()
        .justify_center()
        .cursor(CursorStyle::PointingHand)
        .hover([](StyleRefiner& s) { s.bg(kButtonHover); })
        .tooltip([](Window&, App&) {
          return into_any(div().bg(kInk).text_color(kWhite).padding(6).max_w(120).text_wrap().child(
              "Saves the file to disk right now"));
        })
        .on_click([this](const ClickEvent&, Window&, App&) { log.push_back("button"); })
        .child("Save");
    return b;
  }

  // Builds the tree anew from the view's fields. The root holds the focus and the listeners for
  // actions, keys, drops and clicks, so events that start in a child arrive here when they bubble.
  AnyElement render(Window& w, App&) override {
    // Adjusts the offset in the same render that paints the new selection, so one refresh both
    // highlights the row and brings it into view.
    keep_selected_visible(w);
    Div root = div();
    root.size_full()
        .padding(12)
        .gap(10)
        .bg(kWhite)
        .text_color(kInk)
        .font_family("Geist Mono")
        .text_size(13)
        .track_focus(focus)
        .on_action<Save>([this](const Save&, Window&, App&) { ++saves; })
        .on_key_down([this](const KeyDownEvent& e, Window&, App&) { keys.push_back(e.keystroke.to_string()); })
        .on_drop([this](const DropEvent& e, Window&, App&) { dropped = e.paths; })
        .on_click([this](const ClickEvent&, Window&, App&) { log.push_back("root"); })
        .child(rows())
        .child(div().flex_row().gap(16).items_start().child(list()).child(button()).child(Swatch(
            [this](Point p) { log.push_back("swatch " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y))); })))
        .child(InputArea(focus, input));
    // Added last so that it lies over the siblings before it; in front of them it would not cover
    // the rows.
    if (veiled) root.child(veil());
    return into_any(std::move(root));
  }
};

// Opens one window with a fresh DemoView for each test and runs it until idle, so a test starts
// with a frame already laid out and can ask for bounds at once.
class DemoWindow : public ::testing::Test {
 protected:
  // The fonts and key bindings are in place before the window opens, so the first frame can
  // already measure its text and the first keystroke finds its action.
  void SetUp() override {
    testing::add_bundled_fonts(app.text_system());
    ASSERT_TRUE(app.keymap().add("cmd-s", std::make_unique<Save>()));
    ASSERT_TRUE(app.keymap().add("alt-s", std::make_unique<Save>()));  // a bound key that also types text
    window = app.open_window({"demo", {480, 320}}, [this](Window& w, App&) {
      view = std::make_shared<DemoView>();
      // The handle has to come from this window and be focused before the view is returned;
      // otherwise simulated keys would have no focused element to go to.
      view->focus = w.focus_handle();
      w.focus(view->focus);
      return view;
    });
    // Lets the pending work run, including the first frame, which fills the bounds, the drawn
    // texts and the scene the tests query.
    platform.run_until_idle(app);
  }
  void idle() { platform.run_until_idle(app); }
  // Looks for a quad with a solid fill of exactly this colour. The holds_alternative check comes
  // first because std::get throws when the fill is of another kind.
  bool scene_has_quad(Hsla color) const {
    for (const auto& p : window->scene().primitives) {
      auto* q = std::get_if<Quad>(&p);
      if (q && std::holds_alternative<Hsla>(q->fill) && std::get<Hsla>(q->fill) == color) return true;
    }
    return false;
  }
  // Compares whole drawn strings, not parts: wrapped text is drawn line by line, so its full
  // sentence would not be found.
  bool drew_text(std::string_view text) const {
    for (const auto& t : window->drawn_texts()) {
      if (t.text == text) return true;
    }
    return false;
  }

  // The order of these members matters: app refers to platform, so platform is built first and
  // destroyed last, and the view and window references are released before app goes.
  HeadlessPlatform platform;
  App app{platform};
  std::shared_ptr<DemoView> view;
  std::shared_ptr<Window> window;
};

// Each click logs the listener under the pointer first and the root after it, since nothing stops
// a click on its way out.
TEST_F(DemoWindow, ClicksReachTheInnermostListenerAndBubbleOut) {
  simulate_click(*window, center_of(*window, ElementId("row", 1)));
  simulate_click(*window, center_of(*window, "button"));
  Bounds swatch = *window->bounds_of("swatch");
  // The point is 15 px left of and 10 px below the centre, about 18 px away and so inside the
  // disc. The log shows it in the disc's own coordinates.
  simulate_click(*window, swatch.origin + Point{5, 30});
  // The swatch stops its press from bubbling; the click is an event of its own and still reaches the root.
  EXPECT_EQ(view->log, (std::vector<std::string>{"row 1", "root", "button", "root", "swatch 5,30", "root"}));

  // Press on one row, release on another: no click for either row, only for the shared ancestor.
  view->log.clear();
  // Dispatched by hand because simulate_click presses and releases at one point.
  window->dispatch_mouse(MouseDownEvent{center_of(*window, ElementId("row", 0)), MouseButton::Primary, 1, {}});
  window->dispatch_mouse(MouseUpEvent{center_of(*window, ElementId("row", 2)), MouseButton::Primary, 1, {}});
  EXPECT_EQ(view->log, std::vector<std::string>{"root"});
}

TEST_F(DemoWindow, APressPassedBelowReachesWhatTheElementCovers) {
  view->veiled = true;
  // veiled is a plain field, so the veil enters the tree only with the next render.
  window->refresh();
  idle();
  const Point row = center_of(*window, ElementId("row", 1));
  // The root holds the veil too, so its click comes either way; the row's only through the veil.
  simulate_click(*window, row, MouseButton::Primary, 1, {});
  // The primary press stops at the veil: neither the row's click nor anything else of the row is
  // logged.
  EXPECT_EQ(view->log, (std::vector<std::string>{"veil", "root"}));
  view->log.clear();
  simulate_click(*window, row, MouseButton::Secondary, 1, {});
  // Passing the press on lets the row's press listener run after the veil's. The row's click
  // listener still stays silent, as there is no "row 1" entry.
  EXPECT_EQ(view->log, (std::vector<std::string>{"veil", "row 1 secondary", "root"}));
}

TEST_F(DemoWindow, TextOfRowsAndStyledRunsIsDrawn) {
  EXPECT_TRUE(drew_text("fn main() {"));
  EXPECT_TRUE(drew_text("item 0"));
  EXPECT_TRUE(drew_text("Save"));
  size_t runs_in_first_row = 0;
  Bounds row = *window->bounds_of(ElementId("row", 0));
  for (const auto& p : window->scene().primitives) {
    // A run belongs to the row when its first glyph, taken 1 px higher, lies in the row's bounds.
    // One run is painted for each style, so the count shows that the label was split.
    if (auto* g = std::get_if<GlyphRun>(&p); g && row.contains(g->glyphs.front().origin - Point{0, 1}))
      ++runs_in_first_row;
  }
  EXPECT_EQ(runs_in_first_row, 2u);  // "fn" in purple, the rest in ink
}

TEST_F(DemoWindow, WheelScrollsTheListAndStopsAtItsEnds) {
  Point over = center_of(*window, "list");
  float top = window->bounds_of(ElementId("item", 0))->top();
  // Two lines move the list by 36 px, that is 18 px a line with this window's text. The row's
  // recorded bounds must move by the same amount as the offset.
  simulate_wheel(*window, over, {ScrollDelta::Unit::Lines, {0, -2}});
  idle();
  EXPECT_FLOAT_EQ(view->list_scroll.offset().y, -36);
  EXPECT_FLOAT_EQ(window->bounds_of(ElementId("item", 0))->top(), top - 36);

  // A delta far beyond the content shows the clamping: 480 - 98 = 382 px is the furthest the list
  // goes, and the opposite delta brings it back to exactly 0.
  simulate_wheel(*window, over, {ScrollDelta::Unit::Pixels, {0, -10000}});
  idle();
  EXPECT_FLOAT_EQ(view->list_scroll.offset().y, -(20 * 24 - 98));  // content minus the viewport inside the border
  simulate_wheel(*window, over, {ScrollDelta::Unit::Pixels, {0, 10000}});
  idle();
  EXPECT_FLOAT_EQ(view->list_scroll.offset().y, 0);
}

TEST_F(DemoWindow, SelectedRowIsKeptVisibleFromLastFramesBounds) {
  Bounds list = view->list_scroll.bounds();
  // Row 15 starts 360 px into the content, below the view, so it is brought up just until the
  // bottoms meet.
  view->selected = 15;
  window->refresh();
  idle();
  Bounds row = *window->bounds_of(ElementId("item", 15));
  EXPECT_FLOAT_EQ(row.bottom(), list.bottom());

  // Row 2 starts 48 px into the content, which is now above the view, so this takes the other
  // branch and aligns the tops.
  view->selected = 2;
  window->refresh();
  idle();
  EXPECT_FLOAT_EQ(window->bounds_of(ElementId("item", 2))->top(), list.top());
}

TEST_F(DemoWindow, BindingsDispatchActionsAndTheirEchoNeverTypes) {
  // Unbound keys reach the key listener and then type their text. Bound ones run their action
  // instead, so they appear neither in keys nor in text; enter is logged but adds no text.
  simulate_keystrokes(*window, "a cmd-s alt-s b enter");
  EXPECT_EQ(view->saves, 2);
  EXPECT_EQ(view->input->text, "ab");  // the "s" that alt-s typed was dropped
  EXPECT_EQ(view->keys, (std::vector<std::string>{"a", "b", "enter"}));

  // Text after a bound key that is not its echo (an input method's commit) is typed.
  simulate_keystrokes(*window, "alt-s");
  simulate_text(*window, "c");
  EXPECT_EQ(view->input->text, "abc");
  // Set back by hand so that each following check starts from "ab".
  view->input->text = "ab";

  // A key held with Ctrl or Super, bound or not, never types: not its letter in either case, not
  // the symbol Shift makes of it; the next text after another key is typed again.
  const std::pair<std::string_view, std::string_view> chords[] = {
      {"ctrl-d", "d"}, {"ctrl-shift-s", "S"}, {"ctrl-shift-1", "!"}, {"cmd-shift-1", "!"}, {"ctrl-f5", "x"},
      {"ctrl-space", " "}, {"cmd-s", "s"}, {"ctrl-ä", "ä"}};
  for (auto [stroke, echo] : chords) {
    // The key and its text are sent separately to imitate a platform that reports text even for a
    // chord. That text must be dropped, even the "x" after ctrl-f5, which is not a letter of the
    // key.
    window->dispatch_key_down({*parse_keystroke(stroke), false});
    simulate_text(*window, echo);
    EXPECT_EQ(view->input->text, "ab") << stroke;
  }
  // The dropping has a limit: "か" cannot come from the D key, so it is typed although a Ctrl chord
  // came just before.
  simulate_keystrokes(*window, "ctrl-d");
  simulate_text(*window, "か");  // an input method's commit
  EXPECT_EQ(view->input->text, "abか");
  view->input->text = "ab";

  // Composition goes through the same handler with a marked range.
  window->dispatch_ime_compose("ka", std::nullopt);
  // "ka" was inserted after "ab", so the mark covers units 2 to 4; the commit then replaces it
  // instead of appending to it.
  EXPECT_EQ(view->input->marked, (Utf16Range{2, 4}));
  simulate_text(*window, "か");
  EXPECT_EQ(view->input->text, "abか");
  EXPECT_FALSE(view->input->marked);
}

TEST_F(DemoWindow, PromptAnswerArrivesAsynchronouslyAndTheSheetIsModal) {
  ChromeStyle style;
  // A colour found nowhere else in the demo, so the pixel checked further down can only come from
  // the sheet.
  style.surface = hsla_from_rgb(0x203040);  // the sheet takes the colours the window was given
  window->set_chrome_style(style);
  window
      ->prompt({PromptLevel::Warning, "Unsaved changes", "Save changes to a.txt?", {"Save", "Don't Save", "Cancel"}, 2})
      .then([this](size_t answer) { view->prompt_answer = answer; });
  idle();
  ASSERT_TRUE(window->bounds_of(ElementId("prompt-answer", 1)));
  EXPECT_TRUE(drew_text("Unsaved changes"));
  auto shot = screenshot(app, *window);
  ASSERT_TRUE(shot.has_value()) << shot.error();
  ASSERT_TRUE(write_png(std::filesystem::current_path() / "ui_demo_prompt.png", *shot));
  // This corner of the window is plain white without a prompt, as ScreenshotShowsTheWindow checks,
  // so a darker value has to come from the backdrop.
  EXPECT_LT(shot->at(470, 310).r, 240);  // the backdrop dims the window
  // Sampled 8 px in from the sheet's corner, to read its surface rather than its edge.
  EXPECT_EQ(shot->at(static_cast<int>(window->bounds_of("prompt-sheet")->left()) + 8,
                     static_cast<int>(window->bounds_of("prompt-sheet")->top()) + 8),
            to_rgba8(hsla_from_rgb(0x203040)));

  simulate_click(*window, center_of(*window, ElementId("row", 0)));  // under the sheet
  // The keys would otherwise save and type an "x". With the sheet open, neither the binding nor
  // the input handler of the view behind it may be reached.
  simulate_keystrokes(*window, "cmd-s x");
  EXPECT_TRUE(view->log.empty());
  EXPECT_EQ(view->saves, 0);
  EXPECT_EQ(view->input->text, "");

  simulate_click(*window, center_of(*window, ElementId("prompt-answer", 1)));
  // The continuation passed to then runs from the platform's work queue, so the answer is there
  // only after idle(), by which time the sheet is gone as well.
  EXPECT_FALSE(view->prompt_answer);  // not inside the click
  idle();
  EXPECT_EQ(view->prompt_answer, 1u);
  EXPECT_FALSE(window->bounds_of("prompt-sheet"));

  window->prompt({PromptLevel::Info, "Quit?", std::nullopt, {"Quit", "Cancel"}, 1}).then([this](size_t a) {
    view->prompt_answer = a;
  });
  idle();
  simulate_keystrokes(*window, "escape");
  idle();
  EXPECT_EQ(view->prompt_answer, 1u);
}

TEST_F(DemoWindow, HoverRestylesTheButtonAndTheTooltipFollowsADelay) {
  EXPECT_TRUE(scene_has_quad(kButton));
  simulate_mouse_move(*window, center_of(*window, "button"));
  idle();
  EXPECT_TRUE(scene_has_quad(kButtonHover));
  EXPECT_EQ(window->cursor_style(), CursorStyle::PointingHand);
  // The pointer rests on the button, but the clock has not been advanced yet, so no tooltip line
  // may be drawn.
  EXPECT_FALSE(drew_text("Saves the file to"));

  // Collects the texts from the first one that starts with "Saves" to the end of the drawing
  // order, so it relies on the tooltip being drawn after the window's content. The button's own
  // label, "Save", does not match the prefix.
  auto tooltip_lines = [&] {
    std::vector<std::string> lines;
    bool in_tooltip = false;
    for (const auto& t : window->drawn_texts()) {
      in_tooltip = in_tooltip || t.text.starts_with("Saves");
      if (in_tooltip) lines.push_back(t.text);
    }
    return lines;
  };
  // The two steps pin the delay to exactly 500 ms: nothing at 499, the tooltip one millisecond
  // later.
  platform.advance_clock(app, std::chrono::milliseconds(499));
  EXPECT_TRUE(tooltip_lines().empty());
  platform.advance_clock(app, std::chrono::milliseconds(1));
  auto lines = tooltip_lines();
  ASSERT_GT(lines.size(), 1u);  // wrapped at the tooltip's max width
  std::string joined;
  // Joining the lines with single spaces gives the sentence back wherever it was broken, so the
  // test does not depend on the wrap positions.
  for (const auto& l : lines) joined += (joined.empty() ? "" : " ") + l;
  EXPECT_EQ(joined, "Saves the file to disk right now");

  // A point in the root's left padding, off the button: the tooltip, the hover colour and the
  // cursor must all be undone.
  simulate_mouse_move(*window, {2, 300});
  idle();
  EXPECT_TRUE(tooltip_lines().empty());
  EXPECT_TRUE(scene_has_quad(kButton));
  EXPECT_EQ(window->cursor_style(), CursorStyle::Arrow);
}

TEST_F(DemoWindow, DroppedPathsReachTheRootListener) {
  // Row 2 has no drop listener, so the drop bubbles to the root. The listener runs within the
  // call, and no idle() is needed.
  simulate_drop(*window, center_of(*window, ElementId("row", 2)), {"/tmp/a.txt", "/tmp/dir"});
  EXPECT_EQ(view->dropped, (std::vector<std::filesystem::path>{"/tmp/a.txt", "/tmp/dir"}));
}

TEST_F(DemoWindow, ScreenshotShowsTheWindow) {
  view->selected = 1;
  window->refresh();
  idle();
  auto shot = screenshot(app, *window);
  ASSERT_TRUE(shot.has_value()) << shot.error();
  ASSERT_TRUE(write_png(std::filesystem::current_path() / "ui_demo_window.png", *shot));

  auto pixel = [&](Point p) { return shot->at(static_cast<int>(p.x), static_cast<int>(p.y)); };
  EXPECT_EQ(pixel({470, 310}), to_rgba8(kWhite));
  Bounds button = *window->bounds_of("button");
  // Halfway along the 90 px button and 4 px below its top: clear of the rounded corners and above
  // the centred label. The points below likewise avoid text, taking the disc's centre and the
  // empty right end of the selected row.
  EXPECT_EQ(pixel(button.origin + Point{45, 4}), to_rgba8(kButton));
  EXPECT_EQ(pixel(window->bounds_of("swatch")->origin + Point{20, 20}), to_rgba8(kSwatch));
  EXPECT_EQ(pixel(window->bounds_of(ElementId("item", 1))->origin + Point{150, 2}), to_rgba8(kSelected));
  // Some ink where the first row's text is.
  Bounds row = *window->bounds_of(ElementId("row", 0));
  // Counts pixels with a green value under 128 in the first 100 px of the row. White has 255 and
  // the ink 32, so the count needs no exact glyph shapes.
  int dark = 0;
  for (int y = static_cast<int>(row.top()); y < static_cast<int>(row.bottom()); ++y) {
    for (int x = static_cast<int>(row.left()); x < static_cast<int>(row.left()) + 100; ++x)
      dark += shot->at(x, y).g < 128;
  }
  EXPECT_GT(dark, 20);
}

}  // namespace
}  // namespace vyr::ui
