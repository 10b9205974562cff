#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/element.hpp"
#include "ui/style.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {

// A stretch of the text (the next `len` bytes) drawn differently from the inherited text style.
struct StyledRun {
  size_t len = 0;
  std::optional<Hsla> color;
  std::optional<FontWeight> weight;
  std::optional<bool> italic;
  std::optional<Hsla> background;
};

// Text in the inherited style, made of styled runs; "\n" starts a new line. Wraps at spaces when
// the style asks for wrapping, else ends in an ellipsis when the style asks and it does not fit.
class Text final : public Element {
 public:
  explicit Text(std::string text, std::vector<StyledRun> runs = {});

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  struct Paragraph {
    size_t begin = 0;  // byte offset in the text
    std::vector<TextRun> runs;
    std::shared_ptr<const ShapedLine> shaped;
  };
  struct Line {
    size_t paragraph = 0;
    size_t glyph_begin = 0, glyph_end = 0;
    size_t byte_begin = 0, byte_end = 0;  // in the paragraph
    float x_start = 0;
    float width = 0;
    bool ellipsis = false;
  };
  std::vector<Line> layout_lines(float max_width) const;
  void wrap_paragraph(size_t p, float max_width, std::vector<Line>& out) const;
  Line truncate(size_t p, float max_width) const;
  Size measure(std::optional<float> width, float available_width) const;
  void paint_line(const Line& line, Point origin, Window& window) const;

  std::string text_;
  std::vector<StyledRun> runs_;
  TextStyle style_;
  std::vector<Paragraph> paragraphs_;
  std::shared_ptr<const ShapedLine> ellipsis_;
  std::vector<Line> lines_;
};

inline Text text(std::string s) { return Text(std::move(s)); }
inline Text styled_text(std::string s, std::vector<StyledRun> runs) { return Text(std::move(s), std::move(runs)); }

}  // namespace vyr::ui
