// Buffer: edits, undo groups, undo and redo, open and save, the fixed stop messages and the
// syntax-tree hooks.
#include "buffer/buffer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/c_handle.hpp"
#include "base/testing/temp_dir.hpp"

// Has C linkage and gives the grammar that the parse helper below hands to tree-sitter.
extern "C" const TSLanguage* tree_sitter_json();

namespace vyr {
namespace {

Buffer make(std::string_view text) { return Buffer::from_text("t.txt", text); }

// An undo or redo with nothing to do returns false and leaves the version alone. The language
// follows from the path, even for an empty text.
TEST(Buffer, FreshBufferIsCleanWithNothingToUndo) {
  Buffer b = make("hello");
  EXPECT_EQ(b.version(), 0u);
  EXPECT_FALSE(b.dirty());
  EXPECT_FALSE(b.undo());
  EXPECT_FALSE(b.redo());
  EXPECT_EQ(b.version(), 0u);
  EXPECT_EQ(b.language(), Language::Plain);
  EXPECT_EQ(Buffer::from_text("src/main.rs", "").language(), Language::Rust);
}

// The version never goes back: 3 edits, 3 undos and 3 redos make 9, while the failed undo and redo
// add nothing.
TEST(Buffer, TypingUndoneAndRedoneStepByStep) {
  Buffer b = make("ab");
  b.edit(2, 2, "x");
  b.edit(3, 3, "y");
  b.edit(4, 4, "z");
  EXPECT_EQ(b.text(), "abxyz");
  EXPECT_EQ(b.version(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.undo());
  EXPECT_EQ(b.text(), "ab");
  EXPECT_FALSE(b.undo());
  // Each pair holds the text after a redo and the offset where that change starts, not where the
  // inserted text ends: "x" went in at 2, so 2 is expected.
  const std::vector<std::pair<std::string, uint64_t>> redone = {{"abx", 2}, {"abxy", 3}, {"abxyz", 4}};
  for (const auto& [text, offset] : redone) {
    EXPECT_TRUE(b.redo());
    EXPECT_EQ(b.text(), text);
    EXPECT_EQ(b.restore_offset(), offset);
  }
  EXPECT_FALSE(b.redo());
  EXPECT_EQ(b.version(), 9u);
}

TEST(Buffer, ApplyEditsIsOneUndoStepWithLowestStart) {
  Buffer b = make("0123456789");
  std::vector<BufferEdit> edits = {{5, 7, "x"}, {1, 2, "yy"}};
  b.apply_edits(edits);
  EXPECT_EQ(b.text(), "0yy234x789");
  EXPECT_EQ(b.undo_stack().size(), 1u);
  EXPECT_EQ(b.version(), 2u);
  EXPECT_TRUE(b.undo());
  EXPECT_EQ(b.text(), "0123456789");
  EXPECT_EQ(b.restore_offset(), 1u);
}

// Pins how a batch is counted: the version grows by the number of edits, and a non-empty batch
// leaves one undo entry. Two inserts at 4 give "ab" in list order, so the order of equal edits is
// part of the contract.
TEST(Buffer, ApplyEditsOrderAndCounting) {
  struct Case {
    std::vector<BufferEdit> edits;
    std::string result;
    uint64_t version;
    size_t undo_entries;
  };
  const std::vector<Case> cases = {
      {{{4, 4, "a"}, {4, 4, "b"}}, "0123ab456789", 2, 1},         // equal edits keep their order
      {{{1, 3, "A"}, {3, 4, "B"}}, "0AB456789", 2, 1},             // touching edits are fine
      {{{0, 1, "a"}, {2, 3, "b"}, {4, 5, "c"}}, "a1b3c56789", 3, 1},
      {{}, "0123456789", 0, 0},                                    // an empty list changes nothing
      {{{0, 0, ""}}, "0123456789", 1, 1},                          // an empty edit still counts
  };
  for (const Case& c : cases) {
    Buffer b = make("0123456789");
    b.apply_edits(c.edits);
    EXPECT_EQ(b.text(), c.result);
    EXPECT_EQ(b.version(), c.version);
    EXPECT_EQ(b.undo_stack().size(), c.undo_entries);
    // Dirty follows the edit count and not a comparison of texts: the empty edit leaves the text
    // equal but the buffer dirty.
    EXPECT_EQ(b.dirty(), c.version > 0);
  }
}

// Ranges are half-open, so 1..3 and 3..4 share no char. An insert counts as overlapping only
// strictly inside a range: at 2 within 0..4 it does, at 0 or 4 it does not. In the six-edit-bound
// case 0..6, 9..9, 5..7 the clash is between the first and last entries, so comparing list
// neighbours alone would miss it.
TEST(Buffer, EditsOverlapWhenOneStartsInsideAnother) {
  struct Case {
    std::vector<BufferEdit> edits;
    bool overlap;
  };
  const Case cases[] = {
      {{{1, 3, ""}, {2, 4, ""}}, true},
      {{{2, 4, ""}, {1, 3, ""}}, true},   // in any order
      {{{1, 5, ""}, {2, 3, ""}}, true},   // one inside the other
      {{{1, 3, ""}, {1, 4, ""}}, true},   // one start
      {{{0, 4, ""}, {2, 2, "x"}}, true},  // an insert inside a range
      {{{0, 6, ""}, {9, 9, ""}, {5, 7, ""}}, true},
      {{{1, 3, ""}, {3, 4, ""}}, false},  // touching
      {{{4, 4, "a"}, {4, 4, "b"}}, false},
      {{{0, 0, "x"}, {0, 4, ""}}, false},  // an insert at a range's start
      {{{0, 4, ""}, {4, 4, "x"}}, false},  // and at its end
      {{}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(edits_overlap(cases[i].edits), cases[i].overlap) << "case " << i;
}

// Undoing back to the original text does not clear dirty. The edit after the undo discards the
// redo entry, so the old deletion can no longer be replayed.
TEST(Buffer, NewEditEmptiesRedoAndUndoLeavesDirty) {
  Buffer b = make("abc");
  b.edit(0, 1, "");
  ASSERT_TRUE(b.undo());
  EXPECT_EQ(b.text(), "abc");
  EXPECT_TRUE(b.dirty());
  b.edit(3, 3, "d");
  EXPECT_FALSE(b.redo());
}

// The CR LF put in the middle counts as one break, hence two lines. Undo runs newest first, so the
// second undo reverts the edit at 50000 and reports that offset.
TEST(Buffer, UndoRestoresSharedSnapshotsAcrossLeaves) {
  std::string big(100000, 'x');
  Buffer b = make(big);
  b.edit(50000, 50001, "\r\n");
  b.edit(0, 10, "");
  EXPECT_EQ(b.line_count(), 2u);
  ASSERT_TRUE(b.undo());
  ASSERT_TRUE(b.undo());
  EXPECT_EQ(b.text(), big);
  EXPECT_EQ(b.restore_offset(), 50000u);
}

using BufferDeathTest = ::testing::Test;

void apply_to_abcdef(std::vector<BufferEdit> edits) { make("abcdef").apply_edits(edits); }

// Leaves the group open on purpose, since the undo or redo is expected to stop the process before
// the function returns.
void undo_in_group(bool redo) {
  Buffer b = make("abc");
  b.begin_group();
  redo ? b.redo() : b.undo();
}

// EXPECT_DEATH runs its statement in a child process, so one test can check several fatal stops.
// The second argument is a regular expression searched for in the error output, which is why
// literal parentheses are escaped. A single edit and a batch report a bad range with different
// texts: 1..4 in "abc" gives the edit message, 1..9 in "abcdef" the assertion text.
TEST_F(BufferDeathTest, BrokenCallerRulesStopWithFixedMessages) {
  EXPECT_DEATH(make("abcdef").edit(3, 2, ""), "edit range must be ordered");
  EXPECT_DEATH(make("abc").edit(1, 4, ""), "edit range must be inside the buffer");
  EXPECT_DEATH(apply_to_abcdef({{1, 3, ""}, {2, 4, ""}}), "overlapping edits");
  EXPECT_DEATH(apply_to_abcdef({{1, 9, ""}}),
               "assertion failed: range.start <= range.end && range.end <= self.rope.len_chars\\(\\)");
  EXPECT_DEATH(apply_to_abcdef({{4, 3, ""}}), "assertion failed: range.start <= range.end");
  EXPECT_DEATH(make("abc").end_group(), "no undo group to end");
  EXPECT_DEATH(undo_in_group(false), "cannot undo inside a group");
  EXPECT_DEATH(undo_in_group(true), "cannot redo inside a group");
}

// Only the end of the outermost group closes the undo step. The edits start at 4 and 1, and one
// undo reverts both and reports the lower start, 1.
TEST(Buffer, NestedGroupsMakeOneStep) {
  Buffer b = make("abcdef");
  b.begin_group();
  b.edit(4, 5, "X");
  b.begin_group();
  b.edit(1, 2, "Y");
  b.end_group();
  b.end_group();
  EXPECT_EQ(b.undo_stack().size(), 1u);
  ASSERT_TRUE(b.undo());
  EXPECT_EQ(b.text(), "abcdef");
  EXPECT_EQ(b.restore_offset(), 1u);
}

TEST(Buffer, OpenReportsReadErrors) {
  testing::TempDir dir;
  auto bad = Buffer::open(dir.write("bad.txt", "ok \xC3\x28 bad"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
  // Each string breaks UTF-8 differently: an encoded surrogate, an overlong form, a code point
  // above U+10FFFF, and a three-byte sequence cut off by the end of the file.
  for (std::string_view invalid : {"\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "abc\xE2\x80"}) {
    EXPECT_FALSE(Buffer::open(dir.write("x.txt", invalid)));
  }
  auto missing = Buffer::open(dir / "missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos);
  auto good = Buffer::open_path(dir.write("good.py", "é😀\r\nx"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->text(), "é😀\r\nx");
  EXPECT_EQ(good->language(), Language::Python);
  EXPECT_FALSE(good->dirty());
}

// Files are read a block at a time; a char of any width, and a CR LF, may be cut by a block's end.
TEST(Buffer, OpenKeepsCharsCutByReadBlocks) {
  testing::TempDir dir;
  // Padding by 0 to 3 bytes shifts the whole pattern, so the ends of the read blocks fall at
  // different places within it.
  for (size_t pad = 0; pad < 4; ++pad) {
    std::string text(pad, 'a');
    uint64_t lines = 1;
    // One repeat takes 12 bytes (2 + 4 + 3 + 1 + 2) and adds one break. The count starts at 1
    // because the text after the final break is a line too, though empty.
    for (; text.size() < (size_t{3} << 20); ++lines) text += "é😀€a\r\n";
    auto opened = Buffer::open(dir.write("big.txt", text));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text(), text);
    EXPECT_EQ(opened->line_count(), lines);
  }
}

TEST(Buffer, SaveKeepsLineBreaksAndClearsDirtyOnlyOnSuccess) {
  testing::TempDir dir;
  // Mixes CR LF, a lone CR and LF, so any normalising of breaks would show in the byte comparison
  // after the save.
  std::string text = "one\r\ntwo\rthree\n";
  for (int i = 0; i < 200; ++i) text += "more text é\r\n";
  auto opened = Buffer::open(dir.write("a.txt", text));
  ASSERT_TRUE(opened);
  Buffer b = std::move(*opened);
  b.edit(0, 0, "0");
  ASSERT_TRUE(b.save());
  EXPECT_FALSE(b.dirty());
  EXPECT_EQ(testing::read_file(dir / "a.txt"), "0" + text);
  // Saving is not an edit: the version stays at 1 and the undo entry survives.
  EXPECT_EQ(b.version(), 1u);
  EXPECT_EQ(b.undo_stack().size(), 1u);

  // The parent folder does not exist, so the save fails and the edit must still count as unsaved.
  Buffer unwritable = Buffer::from_text(dir / "no-such-folder" / "b.txt", "x");
  unwritable.edit(0, 0, "y");
  EXPECT_FALSE(unwritable.save());
  EXPECT_TRUE(unwritable.dirty());
}

// Parses the rope through the chunked input, reusing `old` when given.
SyntaxTree parse(const Rope& rope, const TSTree* old) {
  // Freed on return. The tree does not depend on its parser and may outlive it.
  CHandle<TSParser, ts_parser_delete> parser(ts_parser_new());
  // Must come before the parse, as tree-sitter returns no tree when no language is set.
  ts_parser_set_language(parser.get(), tree_sitter_json());
  // An old tree must already have been adjusted for the edits made since it was parsed, or
  // tree-sitter may reuse nodes at wrong offsets. The rope is read only during this call.
  return SyntaxTree(ts_parser_parse(parser.get(), old, rope_parse_input(rope)));
}

std::string sexp(const TSTree* tree) {
  // The string belongs to the caller, so it is copied before being freed.
  char* s = ts_node_string(ts_tree_root_node(tree));
  std::string out(s);
  free(s);  // NOLINT: tree-sitter hands out malloc'd strings
  return out;
}

// Follows a tree through an edit, a reparse and an undo. Editing keeps the tree and moves its
// positions, while undo drops it, so a caller must parse again afterwards.
TEST(Buffer, TreeIsEditedInParserRowsAndDroppedOnUndo) {
  // A lone CR is a line break for the buffer but not a row for the parser.
  Buffer b = Buffer::from_text("a.json", "[1,\r2,\n3]");
  b.set_tree(parse(b.rope(), nullptr));
  ASSERT_TRUE(b.tree());
  TSNode root = ts_tree_root_node(b.tree());
  EXPECT_EQ(ts_node_end_point(root).row, 1u);
  // Byte 7 is just after the LF. The text grows from 9 to 11 bytes, and the last row becomes
  // "4,3]", which ends at column 4. Counting the lone CR as a row would give row 2.
  b.edit(7, 7, "4,");
  ASSERT_TRUE(b.tree());
  root = ts_tree_root_node(b.tree());
  EXPECT_EQ(ts_node_end_byte(root), 11u);
  EXPECT_EQ(ts_node_end_point(root).row, 1u);
  EXPECT_EQ(ts_node_end_point(root).column, 4u);
  // Reusing the edited tree must give the same structure as parsing from nothing.
  SyntaxTree reparsed = parse(b.rope(), b.tree());
  SyntaxTree fresh = parse(b.rope(), nullptr);
  EXPECT_EQ(sexp(reparsed.get()), sexp(fresh.get()));
  EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(reparsed.get())));

  ASSERT_TRUE(b.undo());
  EXPECT_EQ(b.tree(), nullptr);
  // Ownership moves in with set_tree and out with take_tree, which leaves the buffer without a
  // tree.
  b.set_tree(std::move(reparsed));
  SyntaxTree taken = b.take_tree();
  EXPECT_TRUE(taken);
  EXPECT_EQ(b.tree(), nullptr);
}

// The copy carries its own history, so undoing in it leaves the original text in place. Its
// language is chosen from the new path: "untitled-1" is plain, "/w/a.json" is JSON.
TEST(Buffer, CopyAsKeepsHistoryAndLeavesTheOriginalAlone) {
  Buffer b = Buffer::from_text("untitled-1", "[1]");
  b.edit(1, 1, "0,");
  Buffer copy = b.copy_as("/w/a.json");
  EXPECT_EQ(copy.path(), "/w/a.json");
  EXPECT_EQ(copy.language(), Language::Json);
  EXPECT_EQ(copy.text(), "[0,1]");
  EXPECT_EQ(copy.version(), b.version());
  EXPECT_TRUE(copy.dirty());
  ASSERT_TRUE(copy.undo());
  EXPECT_EQ(copy.text(), "[1]");
  EXPECT_EQ(b.text(), "[0,1]");
  EXPECT_EQ(b.path(), "untitled-1");
  EXPECT_EQ(b.language(), Language::Plain);

  Buffer parsed = Buffer::from_text("a.json", "[1]");
  parsed.set_tree(parse(parsed.rope(), nullptr));
  Buffer same_language = parsed.copy_as("b.json");
  ASSERT_TRUE(same_language.tree());
  // The copy gets a tree object of its own. A path with another language gets none, since a JSON
  // tree would not describe plain text.
  EXPECT_NE(same_language.tree(), parsed.tree());
  EXPECT_EQ(parsed.copy_as("b.txt").tree(), nullptr);
  EXPECT_TRUE(parsed.tree());
}

}  // namespace
}  // namespace vyr
