/*
 * An abstract interface for reading, replacing and marking ranges of text, and for mapping between
 * ranges and window geometry. It holds no state: the window and app come in with each call.
 * Optional results let an implementation answer that it has nothing to report.
 */
#pragma once

// The window's text-input (input method) handler. All ranges count UTF-16 code units.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/geometry.hpp"

namespace vyr::ui {

class App;
class Window;

// These offsets can't index a std::string directly: a char outside the Basic Multilingual Plane
// counts as two units here but takes four bytes in UTF-8.
struct Utf16Range {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

class InputHandler {
 public:
  virtual ~InputHandler() = default;
  virtual std::optional<Utf16Range> selected_text_range(Window& window, App& app) = 0;
  virtual std::optional<Utf16Range> marked_text_range(Window& window, App& app) = 0;
  // The text of the chars that `range` covers, and the range those chars actually span.
  virtual std::optional<std::pair<std::string, Utf16Range>> text_for_range(Utf16Range range, Window& window,
                                                                           App& app) = 0;
  // `text` is a view, so an implementation that keeps the chars must copy them.
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, Window& window,
                                     App& app) = 0;
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                              std::optional<Utf16Range> selected, Window& window, App& app) = 0;
  virtual void unmark_text(Window& window, App& app) = 0;
  virtual std::optional<Bounds> bounds_for_range(Utf16Range range, Window& window, App& app) = 0;
  virtual std::optional<size_t> character_index_for_point(Point point, Window& window, App& app) = 0;
  virtual bool accepts_text_input(Window& window, App& app) = 0;
};

}  // namespace vyr::ui
