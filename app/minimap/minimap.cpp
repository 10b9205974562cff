/*
 * Reduces a buffer to one indent and length per minimap row and paints these as bars, with the
 * viewport and the cursor marked on top. sample_minimap reads the whole set, while
 * update_minimap_samples patches it after one edit and returns false when the set has to be
 * rebuilt. render_minimap shares the samples with the bars by pointer and places the marks on the
 * same scale. Presses and drags pass the pointer's y to AppRoot with the line count and step that
 * were drawn.
 */
#include "minimap/minimap.hpp"

#include <algorithm>
#include <limits>

#include "app_root/app_root.hpp"
#include "app_root/display_rows.hpp"
#include "base/utf8.hpp"
#include "theme/color.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"
#include "ui/window.hpp"

namespace vyr {
namespace {

// Bars are stacked at this height without gaps, and render_minimap derives its pixels per line
// from it, so bars and marks stay aligned only while both use it.
constexpr float kBarHeight = 2.4f;
constexpr float kIndentScale = 0.8f;
constexpr float kLengthScale = 0.6f;
constexpr float kBarAlpha = 0.18f;
constexpr float kPaddingY = 6.0f;
constexpr float kPaddingX = 4.0f;
// Where the minimap starts in the full layout: below the path header and the tab strip.
constexpr float kPressTop = 60.0f;

// Chars of a line read for its sample: an indent of 60 puts a bar past the minimap's 48 px and a
// length of 80 fills them, so what lies further changes no pixel (a long line is not read whole).
constexpr uint64_t kSampledChars = 256;

// What a drag that starts on the minimap carries.
struct MinimapDrag {};

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Caps before the cast, which would otherwise wrap a huge count to a small one.
uint32_t saturate(uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, std::numeric_limits<uint32_t>::max())); }

// Paints the sample bars straight into the scene: hundreds of quads, no layout nodes.
class MinimapBars final : public ui::Element {
 public:
  explicit MinimapBars(std::shared_ptr<const std::vector<MinimapSample>> samples) : samples_(std::move(samples)) {}

  // A childless node that fills the space inside the minimap's padding; its bounds come back in
  // paint().
  ui::LayoutId request_layout(ui::Window& window, ui::App&) override {
    ui::LayoutStyle style;
    style.width = ui::pct(100);
    style.height = ui::pct(100);
    return window.layout().add(style, {});
  }
  void prepaint(ui::Bounds, ui::Window&, ui::App&) override {}
  void paint(ui::Bounds bounds, ui::Window& window, ui::App&) override {
    if (!samples_) return;
    ui::Hsla color = theme::color_text_secondary();
    color.a *= kBarAlpha;
    float y = bounds.top();
    for (const MinimapSample& s : *samples_) {
      // Samples are in line order from the top, so once one starts below the pane the rest do too.
      if (y >= bounds.bottom()) break;
      // The cap ignores the indent, so an indented bar can reach past the right edge, where the
      // minimap's overflow_hidden applies. An indent of 10 shifts a bar by 8 px.
      float width = std::min(static_cast<float>(s.length) * kLengthScale, bounds.size.width);
      if (width > 0) {
        float x = bounds.left() + static_cast<float>(s.indent) * kIndentScale;
        window.paint_quad({{{x, y}, {width, kBarHeight}}, {}, ui::Fill{color}, {}, {}, {}});
      }
      // Advances for blank lines too: they draw no bar but keep their row, or later bars would
      // slip upward.
      y += kBarHeight;
    }
  }

 private:
  std::shared_ptr<const std::vector<MinimapSample>> samples_;
};

// The viewport indicator and the cursor mark, laid over the whole minimap. They are placed when
// painted, once the minimap's height is known: 330 rows of 2.4 px are taller than a short pane,
// so near the end of a long file both are held inside the pane instead of vanishing below it.
class MinimapMarks final : public ui::Element {
 public:
  struct Marks {
    float indicator_top = 0;  // from the minimap's top
    float indicator_height = 0;
    float cursor_top = 0;
    ui::Hsla indicator;
    ui::Hsla indicator_border;
    ui::Hsla cursor;
  };
  explicit MinimapMarks(Marks marks) : marks_(marks) {}

  ui::LayoutId request_layout(ui::Window& window, ui::App&) override {
    ui::LayoutStyle style;
    style.position = ui::Position::Absolute;
    // Zero insets cover the padding as well, which is why render_minimap adds kPaddingY to the
    // marks' offsets.
    style.inset = {0, 0, 0, 0};
    return window.layout().add(style, {});
  }
  void prepaint(ui::Bounds, ui::Window&, ui::App&) override {}
  void paint(ui::Bounds bounds, ui::Window& window, ui::App&) override {
    auto inside = [&](float top, float height) {
      // The top limit is applied last, so a mark taller than the pane starts at the pane's top. In
      // a 400 px pane, a 20 px mark meant for 700 lands at 380.
      return std::max(std::min(bounds.top() + top, bounds.bottom() - height), bounds.top());
    };
    float top = inside(marks_.indicator_top, marks_.indicator_height);
    window.paint_quad({{{bounds.left(), top}, {bounds.size.width, marks_.indicator_height}},
                       {},
                       ui::Fill{marks_.indicator},
                       {0.5f, 0, 0.5f, 0},
                       marks_.indicator_border,
                       {}});
    float cursor = inside(marks_.cursor_top, kBarHeight);
    window.paint_quad({{{bounds.left(), cursor}, {bounds.size.width, kBarHeight}}, {}, ui::Fill{marks_.cursor}, {}, {}, {}});
  }

 private:
  Marks marks_;
};

// The handlers copy the line count and step, because `in` is a reference that need not live until
// a click, and because the pointer must be read on the scale that was drawn.
ui::Div& attach_minimap_listeners(ui::Div& minimap, const MinimapInput& in, const std::weak_ptr<AppRoot>& root) {
  uint64_t lines = in.line_count;
  uint64_t step = in.step;
  minimap.on_mouse_down(ui::MouseButton::Primary,
                        [root, lines, step](const ui::MouseDownEvent& e, ui::Window& window, ui::App&) {
                          window.stop_propagation();
                          if (auto self = root.lock()) self->scroll_to_minimap_y(lines, step, e.position.y, kPressTop);
                        });
  minimap.on_drag(MinimapDrag{});
  // Unlike the press, a drag takes the minimap's top from the event's bounds.
  return minimap.on_drag_move<MinimapDrag>(
      [root, lines, step](const ui::DragMoveEvent<MinimapDrag>& e, ui::Window&, ui::App&) {
        if (auto self = root.lock()) self->scroll_to_minimap_y(lines, step, e.event.position.y, e.bounds.top());
      });
}

}  // namespace

// The first char that is not white space ends the indent for good, so later spaces count as
// length: two spaces and "a b" give indent 2 and length 3. A blank line has length 0.
MinimapSample sample_line(std::string_view line) {
  uint64_t indent = 0, length = 0;
  bool leading = true;
  for (size_t pos = 0; pos < line.size();) {
    char32_t c = decode_utf8(line, pos);
    leading = leading && is_white_space(c);
    ++(leading ? indent : length);
  }
  return {saturate(indent), saturate(length)};
}

std::vector<MinimapSample> sample_minimap(const Buffer& buffer) {
  uint64_t lines = buffer.line_count();
  uint64_t step = minimap_lines_per_row(lines);
  std::vector<MinimapSample> samples;
  // Rounded up, since a last group shorter than `step` still gets a sample: 1001 lines at step 4
  // make 251.
  samples.reserve(static_cast<size_t>((lines + step - 1) / step));
  for (uint64_t line = 0; line < lines; line += step) samples.push_back(sample_line(buffer.line_text(line, kSampledChars)));
  return samples;
}

// `sampled` is the buffer version the samples were taken from. Patching needs exactly one edit
// since then, and one that ends on the same line before and after; otherwise later lines would
// have moved to other rows. On false the samples are untouched.
bool update_minimap_samples(std::vector<MinimapSample>& samples, uint64_t sampled, const Buffer& buffer) {
  const std::optional<EditedLines>& edit = buffer.last_edit();
  if (!edit || edit->before != sampled || buffer.version() != sampled + 1 || edit->old_last != edit->new_last) {
    return false;
  }
  uint64_t step = minimap_lines_per_row(buffer.line_count());
  // Guards the indexing below against a set taken with another line count or step.
  if (samples.size() != (buffer.line_count() + step - 1) / step) return false;
  for (uint64_t line = (edit->first + step - 1) / step * step; line <= edit->new_last; line += step) {
    samples[line / step] = sample_line(buffer.line_text(line, kSampledChars));
  }
  return true;
}

ui::Div render_minimap(const MinimapInput& in, std::weak_ptr<AppRoot> root) {
  bool dark = theme::theme_is_dark();
  // At step 4 one line is 0.6 px high; a step of 0 counts as 1 to avoid dividing by zero.
  float per_line = kBarHeight / static_cast<float>(std::max<uint64_t>(in.step, 1));
  uint64_t lines = std::max<uint64_t>(in.line_count, 1);
  float first = static_cast<float>(std::min(in.first_visible_line, lines - 1)) + in.scroll_remainder / kRowHeight;
  // The cursor line counts from 1, so it is held within 1 and `lines` before 1 is taken off; 0 and
  // 1 both mark the top row.
  float cursor = static_cast<float>(std::min(lines, std::max<uint64_t>(in.cursor_line, 1)) - 1);

  // Fifty visible rows at 0.6 px make a 30 px indicator; kRowHeight is the least height, so it
  // stays visible in a very long file.
  MinimapMarks marks({.indicator_top = kPaddingY + per_line * first,
                      .indicator_height = std::max(per_line * static_cast<float>(in.visible_row_count), kRowHeight),
                      .cursor_top = kPaddingY + per_line * cursor,
                      .indicator = theme::rgba_for_theme(dark, 0xB85C0014, 0xE8851F24),
                      .indicator_border = theme::color_accent_for(dark),
                      .cursor = theme::color_accent_bg()});

  // The marks are added after the bars so that they are painted over them.
  ui::Div minimap = ui::div();
  minimap.id("minimap")
      .relative()
      .flex_none()
      .w(kMinimapWidth)
      .h_full()
      .overflow_hidden()
      .padding_y(kPaddingY)
      .padding_x(kPaddingX)
      .bg(theme::color_surface())
      .border_left(0.5f)
      .border_color(theme::color_border_subtle())
      .child(MinimapBars(in.samples))
      .child(std::move(marks));
  return std::move(attach_minimap_listeners(minimap, in, root));
}

}  // namespace vyr
