#pragma once

// A row's text shaped piece by piece, only as far as the row is drawn. A piece ends after a space
// or after kPieceBytes at the next char that starts a cluster, and a tab is a piece of its own:
// an edit changes the piece it falls in and the text system's cache keeps the others across
// frames, so a keystroke in a long line reshapes a word, not the line. A tab's width depends on
// where it starts, so tabs are measured here and never cached.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/text/text_system.hpp"

namespace vyr {

struct RowPiece {
  size_t begin = 0;  // bytes [begin, end) of the row's text
  size_t end = 0;
  float x = 0;                                   // where it starts on the unwrapped line
  std::shared_ptr<const ui::ShapedLine> shaped;  // none for a tab
};

// Where the piece starting at byte `begin` ends.
size_t piece_end(std::string_view text, size_t begin);

class RowShaping {
 public:
  static constexpr size_t kPieceBytes = 64;

  // `text` and `runs` must outlive the shaping; the runs are not empty and cover the text.
  RowShaping(std::string_view text, std::span<const ui::TextRun> runs, float font_size, ui::TextSystem& system);

  // Shapes more pieces until `stops()` holds stop `k`; false when the text has fewer chars.
  bool reach_stop(size_t k);
  // Shapes more pieces until the pen passes `x` or the text ends.
  void reach_x(float x);
  // The whole text is shaped.
  bool complete() const { return shaped_end_ == text_.size(); }

  // Every char boundary shaped so far as (byte, x), ending with the end of the last piece.
  const std::vector<std::pair<size_t, float>>& stops() const { return stops_; }
  const std::vector<RowPiece>& pieces() const { return pieces_; }
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }

 private:
  void shape_next_piece();
  void skip_runs_before(size_t byte);
  std::vector<ui::TextRun> runs_of(size_t begin, size_t end);
  float cell_width_at(size_t byte);

  std::string_view text_;
  std::span<const ui::TextRun> runs_;
  float font_size_;
  ui::TextSystem& system_;
  float ascent_ = 0;
  float descent_ = 0;
  size_t shaped_end_ = 0;
  size_t run_index_ = 0;  // the run holding `shaped_end_`; pieces are shaped in order
  size_t run_start_ = 0;
  std::vector<RowPiece> pieces_;
  std::vector<std::pair<size_t, float>> stops_{{0, 0.0f}};
};

}  // namespace vyr
