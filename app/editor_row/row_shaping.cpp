#include "editor_row/row_shaping.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace vyr {

size_t piece_end(std::string_view text, size_t begin) {
  if (begin < text.size() && text[begin] == '\t') return begin + 1;
  for (size_t at = begin; at < text.size();) {
    char byte = text[at];
    if (byte == '\t') return at;
    size_t next = at;
    char32_t code = decode_utf8(text, next);
    if (at - begin >= RowShaping::kPieceBytes && !ui::continues_cluster(code)) return at;
    if (byte == ' ') return next;
    at = next;
  }
  return text.size();
}

RowShaping::RowShaping(std::string_view text, std::span<const ui::TextRun> runs, float font_size,
                       ui::TextSystem& system)
    : text_(text), runs_(runs), font_size_(font_size), system_(system) {
  // One baseline for the whole row, whichever pieces are shaped: the tallest of the runs' fonts.
  for (size_t i = 0; i < runs_.size(); ++i) {
    const ui::FontDesc& font = runs_[i].font;
    if (i > 0 && font == runs_[i - 1].font) continue;  // runs mostly differ in colour only
    ui::FontMetrics m = system_.metrics(system_.font_id(font), font_size_);
    ascent_ = std::max(ascent_, m.ascent);
    descent_ = std::max(descent_, m.descent);
  }
}

bool RowShaping::reach_stop(size_t k) {
  while (stops_.size() <= k && !complete()) shape_next_piece();
  return stops_.size() > k;
}

void RowShaping::reach_x(float x) {
  while (!complete() && stops_.back().second <= x) shape_next_piece();
}

void RowShaping::shape_next_piece() {
  size_t begin = shaped_end_;
  size_t end = piece_end(text_, begin);
  float x = stops_.back().second;
  stops_.pop_back();  // the previous piece's end is this piece's first stop
  RowPiece piece{begin, end, x, nullptr};
  if (text_[begin] == '\t') {
    stops_.emplace_back(begin, x);
    stops_.emplace_back(end, ui::next_tab_stop(x, cell_width_at(begin)));
  } else {
    std::vector<ui::TextRun> runs = runs_of(begin, end);
    piece.shaped = system_.shape_line(text_.substr(begin, end - begin), font_size_, runs);
    for (auto [byte, px] : piece.shaped->caret_stops()) stops_.emplace_back(begin + byte, x + px);
  }
  pieces_.push_back(std::move(piece));
  shaped_end_ = end;
}

void RowShaping::skip_runs_before(size_t byte) {
  while (run_index_ + 1 < runs_.size() && run_start_ + runs_[run_index_].len <= byte) {
    run_start_ += runs_[run_index_++].len;
  }
}

// The runs over [begin, end), joined where only colours differ: colours never change shaping,
// so a selection or a recoloured token leaves the cached piece valid.
std::vector<ui::TextRun> RowShaping::runs_of(size_t begin, size_t end) {
  skip_runs_before(begin);
  std::vector<ui::TextRun> out;
  size_t run_start = run_start_;
  for (size_t i = run_index_; i < runs_.size() && run_start < end; ++i) {
    const ui::TextRun& run = runs_[i];
    // The last run reaches to the end of the text.
    size_t run_end = i + 1 == runs_.size() ? end : run_start + run.len;
    size_t b = std::max(run_start, begin), e = std::min(run_end, end);
    run_start = run_end;
    if (b >= e) continue;
    if (!out.empty() && out.back().font == run.font) {
      out.back().len += e - b;
    } else {
      out.push_back({e - b, run.font, {}, std::nullopt});
    }
  }
  return out;
}

float RowShaping::cell_width_at(size_t byte) {
  skip_runs_before(byte);
  return system_.metrics(system_.font_id(runs_[run_index_].font), font_size_).advance;
}

}  // namespace vyr
