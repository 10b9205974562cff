#pragma once

// Per-line pieces of a code row: char, byte and UTF-16 offsets, the styled runs with selection
// backgrounds, and which diagnostics and extra cursors fall on the line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "buffer/buffer.hpp"
#include "buffer/text_util.hpp"
#include "lsp/records.hpp"
#include "syntax/highlight_class.hpp"
#include "ui/color.hpp"
#include "ui/text_element.hpp"

namespace vyr {

// Byte offset of the n-th char, clamped to the text's length.
size_t char_to_byte_offset(std::string_view text, uint64_t n);
uint64_t char_count(std::string_view text);
// The first char index where the running UTF-16 length reaches `utf16`; the char count past the end.
uint64_t utf16_to_char_index(std::string_view text, uint64_t utf16);

struct ByteSpan {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

// The segments as runs coloured by highlight class.
std::vector<ui::StyledRun> segment_runs(const StyledRow& segments);
// Runs split at the range edges; the pieces inside a range get `background`.
std::vector<ui::StyledRun> code_row_runs(std::span<const ui::StyledRun> runs, std::span<const ByteSpan> ranges,
                                         ui::Hsla background);

// Selection char ranges clipped to the line starting at char `line_start`, as byte ranges of `text`.
std::vector<ByteSpan> line_selection_byte_ranges(std::span<const CharRange> selections, uint64_t line_start,
                                                 std::string_view text);

// Columns of the extra cursors on 1-based `line`, clamped into 1..=line length + 1.
std::vector<uint64_t> line_cursor_columns(std::span<const Position> cursors, uint64_t line, uint64_t line_len);

// A diagnostic's stretch of one line in UTF-16 columns; `end` past the text means its end.
struct LineDiagnostic {
  uint64_t start = 0;
  uint64_t end = 0;
  DiagnosticSeverity severity = DiagnosticSeverity::Error;
};
// The stretches of `line`, least severe first.
std::vector<LineDiagnostic> line_diagnostic_ranges(std::span<const Diagnostic> diagnostics, uint64_t line);

}  // namespace vyr
