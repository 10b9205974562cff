/*
 * Describes how a box is laid out, decorated and how the text inside it looks. Style gathers the
 * three: layout numbers, box decoration such as fill and shadows, and a text refinement. Text
 * works by layering: a TextStyleRefinement carries just the properties somebody set, and
 * TextStyle::refine writes those over a complete TextStyle, leaving the rest as they were.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/scene.hpp"
#include "ui/text/font.hpp"

namespace vyr::ui {

// A size that is automatic, a number of logical px, or a percentage of the containing box.
struct Length {
  enum class Kind : uint8_t { Auto, Px, Percent };
  Kind kind = Kind::Auto;
  float value = 0;

  Length() = default;
  // Implicit, so a call such as w(200) can pass a bare number. A bare 0 is a length of zero px,
  // which is not the same as auto.
  Length(float px_value) : kind(Kind::Px), value(px_value) {}  // NOLINT: plain numbers are px
  static Length auto_() { return {}; }
  // `p` counts in hundredths: 100 is the whole containing box and 0.5 is half of one percent.
  static Length percent(float p) {
    Length l;
    l.kind = Kind::Percent;
    l.value = p;
    return l;
  }
  bool is_auto() const { return kind == Kind::Auto; }
  friend bool operator==(const Length&, const Length&) = default;
};

inline Length pct(float p) { return Length::percent(p); }

enum class FlexDirection : uint8_t { Row, Column };
enum class Align : uint8_t { Start, Center, End, Stretch };
enum class Justify : uint8_t { Start, Center, End, SpaceBetween };
enum class Position : uint8_t { Relative, Absolute };
enum class Overflow : uint8_t { Visible, Hidden, Scroll };

struct LayoutStyle {
  FlexDirection direction = FlexDirection::Column;  // divs stack their children unless asked otherwise
  float gap = 0;
  Edges<float> padding;
  Edges<float> margin;
  Edges<float> border;
  Length width, height;
  Length min_width, min_height;
  Length max_width, max_height;
  Length basis;
  float grow = 0;
  float shrink = 1;
  Align align_items = Align::Stretch;
  // Optional so that "not set" stays distinct from Start, the enum's first value.
  std::optional<Align> align_self;
  Justify justify = Justify::Start;
  Position position = Position::Relative;
  Edges<Length> inset;
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;
};

struct BoxShadow {
  Hsla color;
  Point offset;
  float blur = 0;
  float spread = 0;
};

enum class CursorStyle : uint8_t {
  Arrow,
  IBeam,
  PointingHand,
  ResizeLeftRight,
  ResizeUpDown,
  ResizeUpLeftDownRight,
  ResizeColumn,
  OperationNotAllowed,
};

// Text properties a div hands down to the text inside it; unset fields are inherited.
struct TextStyleRefinement {
  std::optional<Hsla> color;
  std::optional<float> font_size;
  std::optional<FontWeight> weight;
  std::optional<bool> italic;
  std::optional<std::string> family;
  std::optional<std::vector<std::string>> fallbacks;
  std::optional<float> line_height;  // px
  std::optional<bool> wrap;
  std::optional<bool> ellipsis;
};

struct TextStyle {
  Hsla color{0, 0, 0, 1};
  float font_size = 14;
  FontWeight weight = FontWeight::Normal;
  bool italic = false;
  std::string family;
  std::vector<std::string> fallbacks;
  std::optional<float> line_height;  // px; unset: 1.4 × the font size
  bool wrap = false;
  bool ellipsis = false;

  // At the default 14 px with no line height set this gives 19.6 px. A line height that was set
  // stays the same when the font size changes.
  float resolved_line_height() const { return line_height.value_or(font_size * 1.4f); }
  FontDesc font() const { return {family, weight, italic, fallbacks}; }
  void refine(const TextStyleRefinement& r);
};

struct Style {
  LayoutStyle layout;
  std::optional<Fill> background;
  Hsla border_color;
  Corners<float> radii;
  std::vector<BoxShadow> shadows;
  TextStyleRefinement text;
  std::optional<CursorStyle> cursor;
};

// Later calls win, so outer refinements must be applied before inner ones. A fallback list
// replaces the previous list whole. A refinement can set a line height but cannot unset one, so it
// cannot bring back the 1.4 rule.
inline void TextStyle::refine(const TextStyleRefinement& r) {
  if (r.color) color = *r.color;
  if (r.font_size) font_size = *r.font_size;
  if (r.weight) weight = *r.weight;
  if (r.italic) italic = *r.italic;
  if (r.family) family = *r.family;
  if (r.fallbacks) fallbacks = *r.fallbacks;
  if (r.line_height) line_height = *r.line_height;
  if (r.wrap) wrap = *r.wrap;
  if (r.ellipsis) ellipsis = *r.ellipsis;
}

}  // namespace vyr::ui
