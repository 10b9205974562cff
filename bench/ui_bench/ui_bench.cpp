// One frame of an editor-like window (1200x800): a tab strip, a 40-row file tree, 45 rows of code
// of about 12 coloured runs each and a status bar. Measures building, laying out, prepainting
// and painting the tree into a Scene, and, on its own, the software render of that Scene.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/platform/sdl/sdl_platform.hpp"
#include "ui/render/offscreen_target.hpp"
#include "ui/render/renderer.hpp"
#include "ui/text/text_system.hpp"
#include "ui/text_element.hpp"

namespace vyr::ui {
namespace {

// A file that cannot be opened gives an empty vector and no error here, so callers check the
// result of add_font().
std::vector<uint8_t> font_file(const char* name) {
  std::ifstream in(std::string(VYR_SOURCE_DIR) + "/deps/node_modules/geist/dist/fonts/geist-mono/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// make_code() indexes this with % 6 and kWords with % 12, so a change in either length needs the
// same change there.
const Hsla kColors[] = {hsla_from_rgb(0x1f2328), hsla_from_rgb(0xcf222e), hsla_from_rgb(0x0a3069),
                        hsla_from_rgb(0x8250df), hsla_from_rgb(0x116329), hsla_from_rgb(0x953800)};
const char* kWords[] = {"let", "value", "=", "compute(", "input", ",", "42", ");", "// note", "self", ".field", "->"};

// The run lengths count bytes and must add up to the size of text.
struct Line {
  std::string text;
  std::vector<StyledRun> runs;
};

std::vector<Line> make_code() {
  std::vector<Line> lines;
  for (size_t i = 0; i < 45; ++i) {
    Line l;
    l.text = "    ";
    l.runs.push_back(StyledRun{4, kColors[0], {}, {}, {}});
    for (size_t w = 0; w < 12; ++w) {
      std::string word = std::string(kWords[(i + w) % 12]) + " ";
      // The length includes the trailing space, so the runs leave no gap. For i = 1, w = 0 this is
      // "value ", 6 bytes in kColors[1]. Words 0, 5 and 10 are Medium.
      l.runs.push_back({word.size(), kColors[(i * 7 + w) % 6], w % 5 == 0 ? FontWeight::Medium : FontWeight::Normal,
                        w == 8, std::nullopt});
      l.text += word;
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

class EditorView final : public View {
 public:
  // Built once with the view, so making the text is not part of a frame's time.
  std::vector<Line> code = make_code();
  // render() builds new elements each time; the scroll handles live in the view so that they
  // outlast a frame.
  ScrollHandle tree_scroll, tabs_scroll;

  AnyElement render(Window&, App&) override {
    Div root = div();
    root.size_full().bg(hsla_from_rgb(0xffffff)).font_family("Geist Mono").text_size(12).text_color(kColors[0]);
    // The strip and the bar take 34 + 24 of the 800 pixels, leaving 742. The tree needs 40 x 22 =
    // 880 and the code 45 x 18 = 810, so min_h(0) lets the middle row be smaller than its content.
    root.child(tab_strip()).child(div().flex_row().grow().min_h(0).child(tree()).child(code_pane())).child(status_bar());
    return into_any(std::move(root));
  }

 private:
  Div tab_strip() {
    Div tabs = div();
    tabs.id("tab-scroll").flex_row().h(34).overflow_x_scroll().track_scroll(tabs_scroll).border_bottom(0.5).border_color(kColors[0]);
    for (size_t i = 0; i < 8; ++i) {
      // The handlers here and in the rows below do nothing when called, but setting them is part
      // of the cost of building a frame.
      tabs.child(div()
                     .id(ElementId("tab", i))
                     .flex_row()
                     .items_center()
                     .gap(6)
                     .padding_x(12)
                     .flex_none()
                     .hover([](StyleRefiner& s) { s.bg(hsla_from_rgb(0xf0f0f0)); })
                     .on_click([](const ClickEvent&, Window&, App&) {})
                     .child("file_" + std::to_string(i) + ".rs")
                     .child(div().id(ElementId("tab-close", i)).child("×")));
    }
    return tabs;
  }

  Div tree() {
    Div t = div();
    t.id("tree").w(240).overflow_y_scroll().track_scroll(tree_scroll).bg(hsla_from_rgb(0xf6f8fa)).border_right(0.5);
    for (size_t i = 0; i < 40; ++i) {
      // The indent cycles through 8, 20, 32 and 44 pixels, and the rows at 8 get the arrow, like
      // open folders.
      t.child(div()
                  .id(ElementId("tree-row", i))
                  .flex_row()
                  .h(22)
                  .flex_none()
                  .items_center()
                  .padding_left(8 + static_cast<float>(i % 4) * 12)
                  .gap(6)
                  .hover([](StyleRefiner& s) { s.bg(hsla_from_rgb(0xeaeef2)); })
                  .on_click([](const ClickEvent&, Window&, App&) {})
                  .child(div().w(14).child(i % 4 == 0 ? "▾" : " "))
                  .child(div().text_ellipsis().min_w(0).child("source_file_number_" + std::to_string(i) + ".rs")));
    }
    return t;
  }

  Div code_pane() {
    Div pane = div();
    // Rows beyond the pane's height are clipped, but they are still built on each frame.
    pane.grow().min_w(0).overflow_hidden().on_scroll_wheel([](const ScrollWheelEvent&, Window&, App&) {});
    for (size_t i = 0; i < code.size(); ++i) {
      // Ids start at 1, like the line numbers shown.
      pane.child(div()
                     .id(ElementId("coderow", i + 1))
                     .flex_row()
                     .h(18)
                     .flex_none()
                     .line_height(18)
                     .on_mouse_down(MouseButton::Primary, [](const MouseDownEvent&, Window&, App&) {})
                     .child(div().w(42).padding_right(8).flex_row().justify_end().text_color(kColors[5]).child(
                         std::to_string(i + 1)))
                     .child(div().w(3).h_full().bg(kColors[4]))
                     .child(div().padding_left(12).child(styled_text(code[i].text, code[i].runs))));
    }
    return pane;
  }

  Div status_bar() {
    Div bar = div();
    bar.flex_row().h(24).items_center().justify_between().padding_x(10).border_top(0.5).bg(hsla_from_rgb(0xf6f8fa));
    bar.child(div().flex_row().gap(12).child("main").child("0 errors").child("Rust"))
        .child(div().flex_row().gap(12).child("Ln 12, Col 4").child("UTF-8").child("blame on"));
    return bar;
  }
};

// Member order matters: app holds on to platform, so platform is made first and destroyed last.
struct Fixture {
  HeadlessPlatform platform;
  App app{platform};
  std::shared_ptr<Window> window;
  Fixture() {
    // The two files cover the two weights make_code() uses, and are added before the window first
    // draws text.
    for (const char* f : {"GeistMono-Regular.ttf", "GeistMono-Medium.ttf"}) {
      if (!app.text_system().add_font(font_file(f))) std::abort();
    }
    window = app.open_window({"bench", {1200, 800}}, [](Window&, App&) { return std::make_shared<EditorView>(); });
    window->draw();  // warms the shaped-line cache
  }
};

// The fixture is set up outside the timed loop and has already drawn once, so the figure is for a
// warm frame. The counters describe the last frame drawn.
void BM_EditorFrame(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.window->refresh();
    f.window->draw();
    benchmark::DoNotOptimize(f.window->scene().primitives.data());
  }
  state.counters["primitives"] = static_cast<double>(f.window->scene().primitives.size());
  state.counters["layout_nodes"] = static_cast<double>(f.window->layout().node_count());
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMicrosecond);

// The scene painted by the fixture is drawn again each time, so no building or layout is timed,
// but clearing the target is.
void BM_SoftwareRender(benchmark::State& state) {
  Fixture f;
  auto target = OffscreenRenderTarget::create(1200, 800);
  if (!target) std::abort();
  // The renderer works on the target's own renderer, so target is declared first and outlives it.
  Renderer renderer(target->renderer(), f.app.text_system());
  renderer.draw(f.window->scene());  // warms the atlas and the shape textures
  for (auto _ : state) {
    target->clear({255, 255, 255, 255});
    renderer.draw(f.window->scene());
  }
}
BENCHMARK(BM_SoftwareRender)->Unit(benchmark::kMicrosecond);

// The whole frame in a desktop window: build, layout, paint, and the GPU renderer's draw and present.
void BM_DesktopWindowFrame(benchmark::State& state) {
  auto platform = SdlPlatform::create();
  if (!platform) {
    // A machine without a display skips this benchmark, and the others still run.
    state.SkipWithError(("no display: " + platform.error()).c_str());
    return;
  }
  // The app needs the platform to exist, and the platform then needs the app, so attach() follows
  // as a second step before a window opens.
  App app(**platform);
  (*platform)->attach(app);
  for (const char* f : {"GeistMono-Regular.ttf", "GeistMono-Medium.ttf"}) {
    if (!app.text_system().add_font(font_file(f))) std::abort();
  }
  auto window = app.open_window({"bench", {1200, 800}}, [](Window&, App&) { return std::make_shared<EditorView>(); });
  for (int i = 0; i < 5; ++i) (*platform)->pump(app, std::chrono::milliseconds(0));  // mapped, atlas warm
  for (auto _ : state) {
    window->refresh();
    window->draw();
  }
  state.SetLabel("SDL renderer: " + (*platform)->renderer_name());
  // Closes the window while the app and the platform are still alive.
  app.close_window(window->id());
}
BENCHMARK(BM_DesktopWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vyr::ui

BENCHMARK_MAIN();
