/*
 * Keeps a text as a rope, with a history made of whole ropes taken before each change. The text of
 * a buffer is replaced in two places, edit() and restore_snapshot(); both raise version_ and set
 * dirty_, but edit() also carries the syntax tree and last_edit_ forward while a restore drops
 * them. apply_edits() checks a batch and sends it through edit() inside one undo group. The line
 * helpers all read the current rope and build on line_start() and line_len(), so offsets taken
 * before a change must not be used with them after it.
 */
#include "buffer/buffer.hpp"

#include <algorithm>

#include "base/atomic_write.hpp"
#include "base/fatal.hpp"
#include "base/utf8.hpp"
#include "buffer/read_rope.hpp"
#include "buffer/text_util.hpp"

namespace vyr {
namespace {

TSPoint ts_point(const LfPoint& point) {
  return {static_cast<uint32_t>(point.row), static_cast<uint32_t>(point.column)};
}

}  // namespace

Position position_of_offset(const Rope& text, uint64_t offset) {
  uint64_t o = std::min(offset, text.len_chars());
  uint64_t line = std::min(text.char_to_line(o), text.len_lines() - 1);
  uint64_t start = text.line_to_char(line);
  return {line + 1, (o > start ? o - start : 0) + 1};
}

Buffer::Buffer(std::filesystem::path path, Rope text)
    : path_(std::move(path)), rope_(std::move(text)), language_(language_for_path(path_)) {}

std::expected<Buffer, std::string> Buffer::open(std::filesystem::path path, std::stop_token stop) {
  // Read before the file is, because settled() accepts a stamp only if its modification time lies
  // before this moment. A later reading could make a file changed during the read look settled.
  const int64_t before = file_clock_now_ns();
  auto read = read_rope(path, kOpenPartBytes, std::move(stop));
  if (!read) return std::unexpected(std::move(read.error()));
  Buffer buffer(std::move(path), std::move(read->text));
  buffer.disk_stamp_ = DiskStamp{read->stamp, before};
  return buffer;
}

std::expected<Buffer, std::string> Buffer::open_path(const std::filesystem::path& path) { return open(path); }

Buffer Buffer::from_text(std::filesystem::path path, std::string_view text) {
  return Buffer(std::move(path), Rope(text));
}

Buffer Buffer::copy_as(std::filesystem::path path) const {
  Buffer copy(std::move(path), rope_);
  copy.undo_ = undo_;
  copy.redo_ = redo_;
  copy.version_ = version_;
  copy.group_depth_ = group_depth_;
  copy.group_has_snapshot_ = group_has_snapshot_;
  copy.restore_offset_ = restore_offset_;
  copy.dirty_ = dirty_;
  // The stamp describes the file at path_, so it says nothing about a file under another path.
  if (copy.path_ == path_) copy.disk_stamp_ = disk_stamp_;
  if (tree_ && copy.language_ == language_) copy.tree_.reset(ts_tree_copy(tree_.get()));
  return copy;
}

// With version_ 3 and `version` 5 the text becomes version 6; with version_ 7 nothing changes, as
// the number is already higher.
void Buffer::continue_after(uint64_t version) {
  if (version_ > version) return;
  version_ = version + 1;
  last_edit_.reset();  // it named a version of the other text
}

// Builds the new rope beside the old one, because the tree edit, the undo snapshot and last_edit_
// all need the text as it was. Members change only after both range checks have passed.
void Buffer::edit(uint64_t start, uint64_t end, std::string_view text) {
  if (start > end) fatal("edit range must be ordered");
  if (end > rope_.len_chars()) fatal("edit range must be inside the buffer");
  Rope after = rope_;
  after.remove(start, end);
  after.insert(start, text);
  uint64_t inserted_end = start + count_chars(text);
  std::optional<TSInputEdit> tree_edit;
  if (tree_) {
    if (after.len_bytes() >= kMaxSyntaxTreeBytes) {
      tree_.reset();
    } else {
      // Start and old end are measured in the old text, the new end in the new one. Replacing [2,
      // 4) with "xyz" gives an inserted_end of 5, which only `after` can place.
      LfPoint from = rope_.lf_point(start);
      LfPoint old_end = rope_.lf_point(end);
      LfPoint new_end = after.lf_point(inserted_end);
      tree_edit = TSInputEdit{static_cast<uint32_t>(from.byte), static_cast<uint32_t>(old_end.byte),
                              static_cast<uint32_t>(new_end.byte), ts_point(from),
                              ts_point(old_end), ts_point(new_end)};
    }
  }
  // The first edit of a group pushes the snapshot, and later ones only lower its cursor offset.
  // Edits at 10 and then 4 leave one undo step whose cursor offset is 4.
  if (group_depth_ > 0 && group_has_snapshot_) {
    undo_.back().cursor_offset = std::min(undo_.back().cursor_offset, start);
  } else {
    undo_.push_back({rope_, start});
    if (group_depth_ > 0) group_has_snapshot_ = true;
  }
  // Redo entries continue from the text that was just replaced, so they no longer apply.
  redo_.clear();
  // Must run before rope_ is replaced and version_ raised: it records the old version number and
  // looks up the old line numbers.
  last_edit_ = EditedLines{version_, rope_.char_to_line(start), rope_.char_to_line(end),
                           after.char_to_line(inserted_end)};
  rope_ = std::move(after);
  if (tree_edit && tree_) ts_tree_edit(tree_.get(), &*tree_edit);
  ++version_;
  dirty_ = true;
}

namespace {

// The edits by start, then end; equal ones keep their order.
std::vector<const BufferEdit*> sorted_edits(std::span<const BufferEdit> edits) {
  std::vector<const BufferEdit*> sorted;
  sorted.reserve(edits.size());
  // The pointers refer to the caller's edits, which must outlive the result.
  for (const BufferEdit& e : edits) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), [](const BufferEdit* a, const BufferEdit* b) {
    return a->start != b->start ? a->start < b->start : a->end < b->end;
  });
  return sorted;
}

}  // namespace

// Comparing neighbours is enough when each range is ordered, since without an overlap the ends
// ascend along with the starts. After [2, 5), a start of 4 overlaps and a start of 5 only touches.
bool edits_overlap(std::span<const BufferEdit> edits) {
  std::vector<const BufferEdit*> sorted = sorted_edits(edits);
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i]->start < sorted[i - 1]->end) return true;
  }
  return false;
}

void Buffer::apply_edits(std::span<const BufferEdit> edits) {
  if (edits.empty()) return;
  std::vector<const BufferEdit*> sorted = sorted_edits(edits);
  // The whole batch is checked before the first edit, so a bad range never leaves the text half
  // changed.
  for (const BufferEdit* e : sorted) {
    if (e->start > e->end || e->end > rope_.len_chars())
      fatal("assertion failed: range.start <= range.end && range.end <= self.rope.len_chars()");
  }
  if (edits_overlap(edits)) fatal("overlapping edits");
  begin_group();
  // Going from the back keeps the offsets of the edits still to come valid: changing [5, 6) does
  // not move [1, 2). It also keeps inserts at one place in the given order, as "b" goes in first
  // and "a" then lands before it.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) edit((*it)->start, (*it)->end, (*it)->text);
  end_group();
}

// Groups nest, and only the outermost one starts a new undo step. The snapshot is left to the
// first edit, so a group without edits adds nothing to the history.
void Buffer::begin_group() {
  if (group_depth_ == 0) group_has_snapshot_ = false;
  ++group_depth_;
}

void Buffer::end_group() {
  if (group_depth_ == 0) fatal("no undo group to end");
  --group_depth_;
}

bool Buffer::undo() {
  // A later edit of the group would otherwise adjust the cursor offset of a snapshot that is not
  // its own.
  if (group_depth_ != 0) fatal("cannot undo inside a group");
  return restore_snapshot(undo_, redo_);
}

bool Buffer::redo() {
  if (group_depth_ != 0) fatal("cannot redo inside a group");
  return restore_snapshot(redo_, undo_);
}

bool Buffer::restore_snapshot(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to) {
  if (from.empty()) return false;
  UndoSnapshot entry = std::move(from.back());
  from.pop_back();
  // The same cursor offset goes to the other stack, so undoing and redoing a change both lead to
  // the place where it began.
  to.push_back({rope_, entry.cursor_offset});
  restore_offset_ = entry.cursor_offset;
  rope_ = std::move(entry.text);
  tree_.reset();
  last_edit_.reset();
  // The version rises on undo too, so a restored text does not reuse the number it had before.
  ++version_;
  dirty_ = true;
  return true;
}

std::expected<void, std::string> Buffer::save() {
  // The chunks are views of the rope's text, so the rope must stay unchanged until the write is
  // done.
  std::vector<std::string_view> chunks = rope_.chunks();
  auto written = write_file_atomic(path_, chunks);
  if (!written) return std::unexpected(std::move(written.error()));
  // Taken after the write, so that a save settles at once instead of being read again by the
  // next check: another program's change in the instant between the write's end and this
  // reading of the clock, and within the same tick, would go unnoticed.
  disk_stamp_ = DiskStamp{*written, file_clock_now_ns()};
  dirty_ = false;
  return {};
}

// Compares stamps and not contents: a file rewritten with the same text counts as changed until
// adopt_disk_stamp() takes its new stamp.
bool Buffer::changed_on_disk() const {
  if (!disk_stamp_) return false;
  auto now = file_stamp_of(path_);
  return now && *now != disk_stamp_->stamp;
}

void Buffer::set_tree(SyntaxTree tree) {
  if (rope_.len_bytes() >= kMaxSyntaxTreeBytes) tree.reset();
  tree_ = std::move(tree);
}

// Giving the text's length for a line past the end lets line_start(line + 1) serve as the end of
// the last line.
uint64_t Buffer::line_start(uint64_t line) const {
  if (line >= rope_.len_lines()) return rope_.len_chars();
  return rope_.line_to_char(line);
}

// Leaves out a closing "\n" or "\r\n"; any other line break stays counted. For "ab\r\n" n is 4,
// and taking off one for each of the two gives 2.
uint64_t Buffer::line_len(uint64_t line) const {
  if (line >= rope_.len_lines()) return 0;
  uint64_t start = line_start(line);
  uint64_t end = line_start(line + 1);
  uint64_t n = end - start;
  if (n == 0) return 0;
  uint64_t end_byte = rope_.char_to_byte(end);
  if (rope_.byte_at(end_byte - 1) != '\n') return n;
  // The line is a bare "\n", so the byte before it belongs to the previous line or does not exist.
  if (n == 1) return 0;
  return n - 1 - static_cast<uint64_t>(rope_.byte_at(end_byte - 2) == '\r');
}

std::string Buffer::line_text(uint64_t line) const {
  if (line >= rope_.len_lines()) return {};
  std::string text = rope_.slice(line_start(line), line_start(line + 1));
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  return text;
}

std::string Buffer::line_text(uint64_t line, uint64_t max_chars) const {
  if (line >= rope_.len_lines()) return {};
  uint64_t start = line_start(line);
  return rope_.slice(start, start + std::min(line_len(line), max_chars));
}

std::vector<std::pair<std::string, uint64_t>> Buffer::lines_text(uint64_t first, uint64_t end) const {
  uint64_t e = std::min(end, rope_.len_lines());
  // Clamping `first` to the clamped end makes a reversed range empty and keeps e - f from wrapping
  // around.
  uint64_t f = std::min(first, e);
  std::vector<std::pair<std::string, uint64_t>> lines;
  lines.reserve(static_cast<size_t>(e - f));
  for (uint64_t i = f; i < e; ++i) lines.emplace_back(line_text(i), i);
  return lines;
}

// Line or column 0 counts as 1. Column 99 on "ab\n" is cut to 3, which gives the offset just
// before the "\n".
uint64_t Buffer::offset_of(uint64_t line, uint64_t column) const {
  uint64_t l = std::clamp<uint64_t>(line, 1, rope_.len_lines()) - 1;
  uint64_t len = line_len(l);
  uint64_t c = std::clamp<uint64_t>(column, 1, len + 1) - 1;
  return line_start(l) + std::min(c, len);
}

std::optional<uint64_t> Buffer::offset_for_utf16(uint64_t line, uint64_t utf16_column) const {
  if (line >= rope_.len_lines()) return std::nullopt;
  // UTF-16 spends two units on chars above U+FFFF, so the column has to be converted along the
  // line's text.
  return line_start(line) + char_index_for_utf16(line_text(line), utf16_column);
}

}  // namespace vyr
