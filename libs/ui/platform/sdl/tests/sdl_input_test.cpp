// SDL events made by hand, translated into a headless window: no display needed.

#include "ui/platform/sdl/sdl_input.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr::ui {
namespace {

using Save = SimpleAction<"sdl_test::Save">;

TEST(SdlKeys, CtrlIsCmdSuperIsCtrlAndNamesFollowTheFramework) {
  struct Case {
    SDL_Keycode key;
    uint16_t mod;
    std::optional<std::string> stroke;
  };
  // Rows with nullopt are keys that make no keystroke by themselves, even when their own modifier
  // bit is set, as with left Ctrl. Left and right variants of a modifier give the same name, and
  // the keypad's Enter is named like the main one.
  const Case cases[] = {
      {SDLK_s, KMOD_LCTRL, "cmd-s"},
      {SDLK_a, KMOD_RGUI, "ctrl-a"},
      {SDLK_RETURN, KMOD_LALT | KMOD_LSHIFT, "alt-shift-enter"},
      {SDLK_KP_ENTER, 0, "enter"},
      {SDLK_F5, 0, "f5"},
      {SDLK_F13, 0, "f13"},
      {SDLK_PAGEDOWN, 0, "pagedown"},
      {SDLK_COMMA, KMOD_LCTRL, "cmd-,"},
      {SDLK_MINUS, KMOD_LCTRL, "cmd--"},
      {0xe9, 0, "é"},  // a key of a layout that types é
      {SDLK_LCTRL, KMOD_LCTRL, std::nullopt},
      {SDLK_CAPSLOCK, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SDL_Keysym sym{};
    sym.sym = c.key;
    sym.mod = c.mod;
    auto stroke = keystroke_from_sdl(sym);
    EXPECT_EQ(stroke ? std::optional(stroke->to_string()) : std::nullopt, c.stroke) << c.key;
  }
}

TEST(SdlText, ControlCharsAreDroppedAndCompositionCursorsCountUtf16) {
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // "b" is one. Tab and DEL are dropped along with the lower control chars.
  EXPECT_EQ(printable_text("a\x01" "b\x7f\tc"), "abc");
  EXPECT_EQ(printable_text("\x13"), "");
  // The arguments are a start and a length in code points. Three code points in, "a" and "é" count
  // one unit each and the emoji two, so the cursor lands at 4.
  EXPECT_EQ(utf16_range_of_code_points("aé😀b", 3, 0), (Utf16Range{4, 4}));  // the emoji is two units
  // From code point 1, "é" and the emoji cover 1 + 2 units, which gives 1 to 4.
  EXPECT_EQ(utf16_range_of_code_points("aé😀b", 1, 2), (Utf16Range{1, 4}));
  // A start beyond the text is clamped to its end, and so is the length.
  EXPECT_EQ(utf16_range_of_code_points("ab", 5, 1), (Utf16Range{2, 2}));
}

// Keeps typed and marked text; ranges are bytes, and the test text stays where that agrees
// with UTF-16 or checks only the bytes.
class Input final : public InputHandler {
 public:
  std::string text;
  std::optional<Utf16Range> marked;
  std::optional<Utf16Range> selected_text_range(Window&, App&) override { return Utf16Range{text.size(), text.size()}; }
  std::optional<Utf16Range> marked_text_range(Window&, App&) override { return marked; }
  std::optional<std::pair<std::string, Utf16Range>> text_for_range(Utf16Range, Window&, App&) override {
    return std::nullopt;
  }
  // The target is the given range, else the marked text, else the end of the text. Falling back to
  // the mark is what lets committed text take the place of a composition; the mark is gone
  // afterwards.
  void replace_text_in_range(std::optional<Utf16Range> r, std::string_view t, Window&, App&) override {
    Utf16Range at = r ? *r : marked.value_or(Utf16Range{text.size(), text.size()});
    text.replace(at.start, at.end - at.start, t);
    marked.reset();
  }
  // Picks its target as replace_text_in_range does, then marks what it inserted. An empty string
  // erases the marked text but leaves an empty range marked, not no mark.
  void replace_and_mark_text_in_range(std::optional<Utf16Range> r, std::string_view t, std::optional<Utf16Range>,
                                      Window&, App&) override {
    Utf16Range at = r ? *r : marked.value_or(Utf16Range{text.size(), text.size()});
    text.replace(at.start, at.end - at.start, t);
    marked = Utf16Range{at.start, at.start + t.size()};
  }
  void unmark_text(Window&, App&) override { marked.reset(); }
  std::optional<Bounds> bounds_for_range(Utf16Range, Window&, App&) override { return std::nullopt; }
  std::optional<size_t> character_index_for_point(Point, Window&, App&) override { return std::nullopt; }
  bool accepts_text_input(Window&, App&) override { return true; }
};

// An element without content of its own that ties the handler to the focus handle. It does so in
// paint, so the window has to be drawn before typed text can reach the handler.
class InputArea final : public Element {
 public:
  InputArea(FocusHandle focus, std::shared_ptr<InputHandler> handler) : focus_(focus), handler_(std::move(handler)) {}
  LayoutId request_layout(Window& w, App&) override { return w.layout().add({}, {}); }
  void prepaint(Bounds, Window&, App&) override {}
  void paint(Bounds, Window& w, App&) override { w.handle_input(focus_, handler_); }

 private:
  FocusHandle focus_;
  std::shared_ptr<InputHandler> handler_;
};

// Copies incoming events into plain vectors for the tests to read. The listeners capture `this`,
// so the view must outlive the elements it renders; the fixture's `view` pointer keeps it alive.
struct Recorder final : View {
  std::shared_ptr<Input> input = std::make_shared<Input>();
  FocusHandle focus;
  std::vector<std::string> log;
  std::vector<MouseDownEvent> presses;
  std::vector<MouseUpEvent> releases;
  std::vector<ScrollDelta> wheels;
  std::vector<DropEvent> drops;
  AnyElement render(Window&, App&) override {
    Div root = div();
    root.size_full()
        .track_focus(focus)
        .on_action<Save>([this](const Save&, Window&, App&) { log.push_back("save"); })
        .on_key_down([this](const KeyDownEvent& e, Window&, App&) {
          log.push_back(e.keystroke.to_string() + (e.is_held ? " (held)" : ""));
        })
        .on_mouse_down(MouseButton::Primary, [this](const MouseDownEvent& e, Window&, App&) { presses.push_back(e); })
        .on_mouse_down(MouseButton::Secondary, [this](const MouseDownEvent& e, Window&, App&) { presses.push_back(e); })
        .on_mouse_up(MouseButton::Primary, [this](const MouseUpEvent& e, Window&, App&) { releases.push_back(e); })
        .on_mouse_up(MouseButton::Secondary, [this](const MouseUpEvent& e, Window&, App&) { releases.push_back(e); })
        .on_scroll_wheel([this](const ScrollWheelEvent& e, Window&, App&) { wheels.push_back(e.delta); })
        .on_drop([this](const DropEvent& e, Window&, App&) { drops.push_back(e); })
        .child(InputArea(focus, input));
    return into_any(std::move(root));
  }
};

class Translation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.keymap().add("cmd-s", std::make_unique<Save>()));
    window = app.open_window({"t", {400, 300}}, [this](Window& w, App&) {
      view = std::make_shared<Recorder>();
      // The handle has to be set before the first render, which passes it to both the root and the
      // input area.
      view->focus = w.focus_handle();
      w.focus(view->focus);
      return view;
    });
    platform.run_until_idle(app);
  }
  // `scale` is window coordinates per logical px. Running the app until idle after the event lets
  // a test check the outcome directly after the call.
  void send(const SDL_Event& e, float scale = 1) {
    translator.translate(e, *window, scale);
    platform.run_until_idle(app);
  }
  static SDL_Event key_event(SDL_Keycode k, uint16_t mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }
  static SDL_Event text_event(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event was zeroed and the last byte is left untouched, so the text stays terminated even
    // when it is cut to fit.
    std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    return e;
  }
  // A key and the text X11 sends with it, which SDL queues together: one batch of events.
  void key_with_text(SDL_Keycode k, uint16_t mod, const char* t) {
    // Unlike key() followed by text(), the app gets no turn between the two events, so the echo
    // has to be recognised before any queued work has run.
    translator.translate(key_event(k, mod), *window, 1);
    translator.translate(text_event(t), *window, 1);
    platform.run_until_idle(app);
  }
  void key(SDL_Keycode k, uint16_t mod = 0, bool repeat = false) {
    send(key_event(k, mod, repeat));
  }
  void text(const char* t) { send(text_event(t)); }
  // `start` is the cursor within the composition, counted in code points; the selection length
  // stays zero.
  void compose(const char* t, int start) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, t, sizeof e.edit.text - 1);
    e.edit.start = start;
    send(e);
  }
  void wheel(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // Just the precise fields are filled in; the integer wheel steps stay zero. The pointer is put
    // inside the 400 by 300 window so that the wheel has an element under it.
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.mouseX = 10;
    e.wheel.mouseY = 10;
    send(e);
  }
  // `file` still belongs to the caller. The tests pass the buffer of a std::string, so the
  // translator must not free it.
  void drop(Uint32 type, char* file = nullptr) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = file;
    send(e);
  }

  HeadlessPlatform platform;
  // Declared after the platform it refers to, and so destroyed before it.
  App app{platform};
  std::shared_ptr<Window> window;
  std::shared_ptr<Recorder> view;
  // Carries state from one event to the next, such as the click series and the files of an open
  // drop. A test gets a fresh one with its fixture, but the events within a test share it.
  SdlInputTranslator translator;
};

TEST_F(Translation, TypedTextReachesTheHandlerButNotTheEchoOfABoundKey) {
  key(SDLK_a);
  text("a");
  key_with_text(SDLK_s, KMOD_LCTRL, "s");  // bound: its echo, should a layout send one, is not typed
  text("é");  // a key with no keysym of its own (as xdotool types it) still types
  text("\x01");
  key(SDLK_b, 0, true);
  text("b");
  // "a" and "b" are typed, the "s" of the bound chord is swallowed, and "é" right after it is not,
  // so the suppression ends with its own key. The lone control char adds nothing, and a held key
  // still types.
  EXPECT_EQ(view->input->text, "aéb");
  EXPECT_EQ(view->log, (std::vector<std::string>{"a", "save", "b (held)"}));
}

TEST_F(Translation, CompositionIsMarkedThenCommittedOrCancelled) {
  compose("ni", 2);
  EXPECT_EQ(view->input->text, "ni");
  // "ni" is two bytes and two UTF-16 units, so the handler's byte ranges agree with UTF-16 here.
  // For the three-byte "你" below just the text and the absence of a mark are checked.
  EXPECT_EQ(view->input->marked, (Utf16Range{0, 2}));
  compose("", 0);  // the input method clears its composition before committing
  text("你");
  EXPECT_EQ(view->input->text, "你");
  EXPECT_FALSE(view->input->marked);

  // This composition starts after the committed char, so clearing it must remove the "x" and leave
  // "你" alone.
  compose("x", 1);
  compose("", 0);  // cancelled: nothing stays behind
  EXPECT_EQ(view->input->text, "你");
}

TEST_F(Translation, PressesCarryClickCountsInLogicalPx) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  // No earlier press has been translated, so there is no series to measure against and SDL's count
  // is taken as it is.
  e.button.clicks = 2;
  e.button.x = 200;
  e.button.y = 100;
  send(e, 2);  // a 2x desktop scale: window coordinates are twice the logical px
  ASSERT_EQ(view->presses.size(), 1u);
  EXPECT_EQ(view->presses[0].click_count, 2u);
  EXPECT_EQ(view->presses[0].position, (Point{100, 50}));
}

// SDL counts presses up to 32 px apart as one series; a code row is 18 px high, so only presses
// near the series' first press count as its next click.
TEST_F(Translation, RepeatedClicksCountOnlyNearTheFirstPress) {
  struct Press {
    int x, y;
    uint8_t sdl_clicks;
    uint32_t count;
    uint8_t button = SDL_BUTTON_LEFT;
  };
  // `count` is what the view should receive. In the third row the press at y 118 is 18 px from the
  // first, so it starts over at 1 although SDL says 2. The next one is 3 px from that new start,
  // and SDL's 3 becomes 2. A different button, or a count of 1 from SDL, starts over even at the
  // same spot.
  const std::vector<std::vector<Press>> series = {
      {{100, 100, 1, 1}, {102, 101, 2, 2}, {100, 104, 3, 3}},   // a triple click
      {{100, 100, 1, 1}, {100, 118, 2, 1}, {100, 136, 3, 1}},   // three rows, quickly
      {{100, 100, 1, 1}, {100, 118, 2, 1}, {103, 118, 3, 2}},   // the second press starts a new series
      {{100, 100, 1, 1}, {100, 100, 2, 1, SDL_BUTTON_RIGHT}},  // another button
      {{100, 100, 1, 1}, {100, 100, 1, 1}},                    // too slow for SDL
  };
  // The translator is not reset between series. Each begins with an SDL count of 1, which has to
  // end whatever series came before, even one close by.
  for (size_t s = 0; s < series.size(); ++s) {
    for (const Press& p : series[s]) {
      for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = p.button;
        e.button.clicks = p.sdl_clicks;
        e.button.x = p.x;
        e.button.y = p.y;
        send(e);
      }
      // back() on an empty vector is undefined, so the test stops here if an event did not arrive.
      ASSERT_FALSE(view->presses.empty() || view->releases.empty());
      EXPECT_EQ(view->presses.back().click_count, p.count) << "series " << s << " at " << p.x << "," << p.y;
      EXPECT_EQ(view->releases.back().click_count, p.count) << "the release carries its press's count";
    }
  }
}

// A notch is three 18 px lines; a touchpad's fractional steps keep their own distance.
TEST_F(Translation, WheelNotchesAreThreeLinesAndSmoothScrollingIsPixels) {
  struct Case {
    float x, y;
    ScrollDelta::Unit unit;
    Point pixels;
  };
  // Whole steps give 3 lines of 18 px, so -2 becomes -108. Fractional steps give 18 px per unit,
  // so -0.25 becomes -4.5 and 1.5 becomes 27. The sign flips for x and stays for y.
  const Case cases[] = {
      {0, 1, ScrollDelta::Unit::Lines, {0, 54}},
      {0, -2, ScrollDelta::Unit::Lines, {0, -108}},
      {1, 0, ScrollDelta::Unit::Lines, {-54, 0}},  // scrolling right moves the content left
      {0, -0.25f, ScrollDelta::Unit::Pixels, {0, -4.5f}},
      {0.5f, 1.5f, ScrollDelta::Unit::Pixels, {-9, 27}},
  };
  for (const Case& c : cases) {
    // Emptied so that the size check below proves one wheel event gives exactly one scroll.
    view->wheels.clear();
    wheel(c.x, c.y);
    ASSERT_EQ(view->wheels.size(), 1u);
    EXPECT_EQ(view->wheels[0].unit, c.unit) << c.x << "," << c.y;
    EXPECT_EQ(view->wheels[0].pixels(), c.pixels) << c.x << "," << c.y;
  }
}

TEST_F(Translation, FilesOfOneDropArriveTogether) {
  std::string a = "/tmp/a.rs", b = "/tmp/b.rs";
  drop(SDL_DROPBEGIN);
  drop(SDL_DROPFILE, a.data());
  drop(SDL_DROPFILE, b.data());
  // Paths are held back until the drop completes, then delivered as one event in the order they
  // came.
  EXPECT_TRUE(view->drops.empty());
  drop(SDL_DROPCOMPLETE);
  ASSERT_EQ(view->drops.size(), 1u);
  EXPECT_EQ(view->drops[0].paths, (std::vector<std::filesystem::path>{a, b}));
  // The count staying at 1 also shows that the two paths of the finished drop were not kept and
  // delivered again.
  drop(SDL_DROPBEGIN);
  drop(SDL_DROPCOMPLETE);
  EXPECT_EQ(view->drops.size(), 1u) << "a drop without files is no drop";
}

}  // namespace
}  // namespace vyr::ui
