#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_stamp.hpp"
#include "buffer/language.hpp"
#include "buffer/rope.hpp"
#include "buffer/syntax_tree.hpp"

namespace vyr {

// A place in a buffer as users see it: 1-based line and 1-based column counted in chars.
struct Position {
  uint64_t line = 1;
  uint64_t column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// The lines the latest edit touched: lines [first, old_last] of version `before` became lines
// [first, new_last] of the version after it (0-based, inclusive).
struct EditedLines {
  uint64_t before = 0;
  uint64_t first = 0;
  uint64_t old_last = 0;
  uint64_t new_last = 0;
};

// The text before a change and where the cursor goes when it is restored.
struct UndoSnapshot {
  Rope text;
  uint64_t cursor_offset = 0;
};

// Replace chars [start, end) with `text` (borrowed).
struct BufferEdit {
  uint64_t start = 0;
  uint64_t end = 0;
  std::string_view text;
};

// Whether one of `edits` starts inside another's range. Ranges that only touch, and inserts at
// one place, do not overlap.
bool edits_overlap(std::span<const BufferEdit> edits);

// The stamp of a file as a buffer last met it, and when it was taken.
struct DiskStamp {
  FileStamp stamp;
  int64_t taken_ns = 0;  // on the file clock, just before the stamp was taken
  // Whether an unchanged stamp shows an unchanged file. A file changed again within the clock
  // tick of the change its stamp shows keeps that stamp (same size, same time): only a stamp
  // older than the moment it was taken vouches for the file.
  bool settled() const { return stamp.modified_ns < taken_ns; }
};

// The position of a char offset (clamped to the text) in `text`.
Position position_of_offset(const Rope& text, uint64_t offset);

// The text of one open file with snapshot undo and redo. Offsets are char offsets; lines follow
// the rope's break rule. Moved between threads, never shared; changed on the UI thread only.
class Buffer {
 public:
  // Reads the whole file; the error text is what the user sees. A stop request ends the read.
  static std::expected<Buffer, std::string> open(std::filesystem::path path, std::stop_token stop = {});
  static std::expected<Buffer, std::string> open_path(const std::filesystem::path& path);
  // A buffer for text that was not read from `path` (welcome page, new files). `text` must be UTF-8.
  static Buffer from_text(std::filesystem::path path, std::string_view text);
  // The same text, history, version and dirty flag under another path (for save-as, which keeps
  // the original until the write succeeded). A change of language drops the syntax tree.
  Buffer copy_as(std::filesystem::path path) const;

  // Replaces chars [start, end) as one undo step (or as part of the open group).
  void edit(uint64_t start, uint64_t end, std::string_view text);
  // Applies non-overlapping edits, all given against the current text, as one undo step.
  void apply_edits(std::span<const BufferEdit> edits);
  void begin_group();
  void end_group();
  // False when there is nothing to undo (redo); the cursor offset is left in restore_offset().
  bool undo();
  bool redo();
  // Writes the text atomically to path(); clears dirty only on success.
  std::expected<void, std::string> save();
  // Whether the file at path() is no longer the one this buffer last read or wrote (another
  // program changed or replaced it). False for texts not read from their path, and for a file
  // that is gone (saving recreates it).
  bool changed_on_disk() const;
  // The file as this buffer last read or wrote it; none for texts not read from their path.
  const std::optional<DiskStamp>& disk_stamp() const { return disk_stamp_; }
  // The file was found to hold this very text again: take the stamp it was found with.
  void adopt_disk_stamp(const DiskStamp& found) { disk_stamp_ = found; }
  // Numbers this text after `version`: a text that takes the place of another of the same file
  // (read again, or opened again after a close) must not repeat a version the other one had,
  // or whoever saw that version would take one text for the other.
  void continue_after(uint64_t version);
  std::string text() const { return rope_.to_string(); }

  const Rope& rope() const { return rope_; }
  const std::filesystem::path& path() const { return path_; }
  Language language() const { return language_; }
  uint64_t version() const { return version_; }
  // Unset after an undo or redo, which replace the whole text.
  const std::optional<EditedLines>& last_edit() const { return last_edit_; }
  bool dirty() const { return dirty_; }
  uint64_t restore_offset() const { return restore_offset_; }
  const std::vector<UndoSnapshot>& undo_stack() const { return undo_; }
  const std::vector<UndoSnapshot>& redo_stack() const { return redo_; }
  uint64_t char_count() const { return rope_.len_chars(); }
  uint64_t line_count() const { return rope_.len_lines(); }

  // Line helpers; indexes are 0-based, past-the-end indexes are clamped or give empty results.
  uint64_t line_start(uint64_t line) const;
  uint64_t line_len(uint64_t line) const;
  std::string line_text(uint64_t line) const;
  // The first `max_chars` chars of the line's text: a view reads no more of a long line than it shows.
  std::string line_text(uint64_t line, uint64_t max_chars) const;
  std::vector<std::pair<std::string, uint64_t>> lines_text(uint64_t first, uint64_t end) const;
  // The clamped offset of a 1-based position; never inside a "\r\n" or after a line's "\n".
  uint64_t offset_of(uint64_t line, uint64_t column) const;
  uint64_t offset_of_position(uint64_t line, uint64_t column) const { return offset_of(line, column); }
  Position position_of_offset(uint64_t offset) const { return vyr::position_of_offset(rope_, offset); }
  // The offset of a UTF-16 column on a line; none when the line does not exist.
  std::optional<uint64_t> offset_for_utf16(uint64_t line, uint64_t utf16_column) const;

  // The syntax tree of an earlier version, edited along with every edit and dropped on undo and
  // redo. Set by the parse cache; refused (dropped) for texts of 4 GiB or more.
  const TSTree* tree() const { return tree_.get(); }
  void set_tree(SyntaxTree tree);
  SyntaxTree take_tree() { return std::move(tree_); }

 private:
  // Takes the newest entry of `from` as the text, pushing the current text onto `to`.
  bool restore_snapshot(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to);
  Buffer(std::filesystem::path path, Rope text);

  std::filesystem::path path_;
  Rope rope_;
  std::vector<UndoSnapshot> undo_;
  std::vector<UndoSnapshot> redo_;
  SyntaxTree tree_;
  uint64_t version_ = 0;
  std::optional<EditedLines> last_edit_;
  uint64_t group_depth_ = 0;
  bool group_has_snapshot_ = false;
  uint64_t restore_offset_ = 0;
  bool dirty_ = false;
  std::optional<DiskStamp> disk_stamp_;  // of the file as last read or written
  Language language_ = Language::Plain;
};

}  // namespace vyr
