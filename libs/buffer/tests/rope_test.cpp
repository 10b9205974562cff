// The rope against a naive model of the same text, with leaves small enough that breaks (CR LF
// pairs among them) fall across leaf edges.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "buffer/rope.hpp"
#include "buffer/text_util.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

const std::vector<std::string> kPieces = {
    "a", "Z", " ", "é", "😀", "\r", "\n", "\r\n", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "xyz",
};

// Text whose only break is LF takes the rope's fast paths; leaves larger than a scan block.
const std::vector<std::string> kLfOnlyPieces = {"a", "Z", " ", "é", "😀", "\n", "xyz", "\n\n"};

bool is_break(char32_t c) {
  return c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The model: the text as chars, with everything derived by walking it.
struct Model {
  std::vector<char32_t> chars;

  std::string utf8() const {
    std::string out;
    for (char32_t c : chars) append_utf8(out, c);
    return out;
  }
  std::vector<uint64_t> line_starts() const {
    std::vector<uint64_t> starts{0};
    for (size_t i = 0; i < chars.size(); ++i) {
      if (chars[i] == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
      if (is_break(chars[i])) starts.push_back(i + 1);
    }
    return starts;
  }
};

void expect_matches(const Rope& rope, const Model& model) {
  std::string text = model.utf8();
  ASSERT_EQ(rope.to_string(), text);
  ASSERT_EQ(rope.len_chars(), model.chars.size());
  ASSERT_EQ(rope.len_bytes(), text.size());
  ASSERT_EQ(rope.utf16_to_char(rope.len_utf16()), model.chars.size());
  std::vector<uint64_t> starts = model.line_starts();
  ASSERT_EQ(rope.len_lines(), starts.size());
  for (size_t line = 0; line < starts.size(); ++line) ASSERT_EQ(rope.line_to_char(line), starts[line]) << line;
  std::vector<uint64_t> start_bytes = rope.line_start_bytes();
  ASSERT_EQ(start_bytes.size(), starts.size());
  for (size_t line = 0; line < starts.size(); ++line) ASSERT_EQ(start_bytes[line], rope.char_to_byte(starts[line]));
  uint64_t byte = 0;
  uint64_t line = 0;
  uint64_t row = 0;
  uint64_t row_start_byte = 0;
  uint64_t unit = 0;
  for (uint64_t c = 0; c <= model.chars.size(); ++c) {
    while (line + 1 < starts.size() && starts[line + 1] <= c) ++line;
    ASSERT_EQ(rope.char_to_line(c), line) << "char " << c;
    ASSERT_EQ(rope.char_to_utf16(c), unit) << "char " << c;
    ASSERT_EQ(rope.utf16_to_char(unit), c) << "unit " << unit;
    if (c < model.chars.size() && model.chars[c] > 0xFFFF) {
      ASSERT_EQ(rope.utf16_to_char(unit + 1), c) << "second unit of a pair";
    }
    ASSERT_EQ(rope.char_to_byte(c), byte) << "char " << c;
    ASSERT_EQ(rope.byte_to_char(byte), c);
    LfPoint point = rope.lf_point(c);
    ASSERT_EQ(point.byte, byte);
    ASSERT_EQ(point.row, row) << "char " << c;
    ASSERT_EQ(point.column, byte - row_start_byte) << "char " << c;
    if (c < model.chars.size()) {
      std::string encoded;
      append_utf8(encoded, model.chars[c]);
      byte += encoded.size();
      unit += model.chars[c] > 0xFFFF ? 2 : 1;
      if (model.chars[c] == '\n') {
        ++row;
        row_start_byte = byte;
      }
    }
  }
}

TEST(Rope, RandomEditsMatchNaiveModel) {
  struct Config {
    size_t leaf_bytes;
    const std::vector<std::string>* pieces;
  };
  // The large leaves hold the whole text in one or two leaves of many counted segments.
  for (auto [leaf_bytes, pieces] : {Config{16, &kPieces}, Config{40, &kPieces}, Config{200, &kLfOnlyPieces},
                                    Config{1000, &kLfOnlyPieces}, Config{1000, &kPieces}}) {
    SCOPED_TRACE(leaf_bytes);
    std::mt19937 rng(static_cast<unsigned>(leaf_bytes));
    Rope rope(std::string_view{}, leaf_bytes);
    Model model;
    // Copies taken along the way: later edits change nodes in place only where the rope owns
    // them alone, so every copy must still read as it did.
    std::vector<std::pair<Rope, Model>> copies;
    for (int step = 0; step < 1500; ++step) {
      if (step % 97 == 0) copies.emplace_back(rope, model);
      size_t n = model.chars.size();
      // Grow to a few hundred chars, then hover there so removals and merges happen too.
      bool insert = n < 50 || rng() % 100 < (n < 400 ? 60u : 40u);
      if (insert) {
        std::string text;
        for (unsigned k = 1 + rng() % 6; k > 0; --k) text += (*pieces)[rng() % pieces->size()];
        uint64_t at = rng() % (n + 1);
        rope.insert(at, text);
        std::vector<char32_t> added = collect_chars(text);
        model.chars.insert(model.chars.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
      } else {
        uint64_t start = rng() % (n + 1);
        uint64_t span = rng() % 10 == 0 ? n / 2 : rng() % 5;
        uint64_t end = std::min<uint64_t>(n, start + span);
        rope.remove(start, end);
        model.chars.erase(model.chars.begin() + static_cast<std::ptrdiff_t>(start),
                          model.chars.begin() + static_cast<std::ptrdiff_t>(end));
      }
      ASSERT_NO_FATAL_FAILURE(expect_matches(rope, model)) << "step " << step;
    }
    for (const auto& [copy, copy_model] : copies) ASSERT_NO_FATAL_FAILURE(expect_matches(copy, copy_model));
  }
}

TEST(Rope, LineStartBytesFollowEveryBreak) {
  const Rope rope("a\rb\r\nc\vd\fe\u0085f\u2028g\u2029h\n");
  EXPECT_EQ(rope.line_start_bytes(), (std::vector<uint64_t>{0, 2, 5, 7, 9, 12, 16, 20, 22}));
  EXPECT_EQ(Rope("").line_start_bytes(), (std::vector<uint64_t>{0}));
  EXPECT_EQ(Rope("x\r", 16).line_start_bytes(), (std::vector<uint64_t>{0, 2}));
}

TEST(Rope, BulkBuildMatchesModelAtEveryLeafSize) {
  std::mt19937 rng(7);
  Model model;
  for (int i = 0; i < 3000; ++i) {
    std::vector<char32_t> piece = collect_chars(kPieces[rng() % kPieces.size()]);
    model.chars.insert(model.chars.end(), piece.begin(), piece.end());
  }
  for (size_t leaf_bytes : {16u, 17u, 64u, 1024u}) {
    SCOPED_TRACE(leaf_bytes);
    ASSERT_NO_FATAL_FAILURE(expect_matches(Rope(model.utf8(), leaf_bytes), model));
    // The same text handed over in pieces of a few chars, as a file is read.
    RopeBuilder builder(leaf_bytes);
    for (size_t at = 0; at < model.chars.size();) {
      Model piece;
      for (size_t n = 1 + rng() % 7; n > 0 && at < model.chars.size(); --n) piece.chars.push_back(model.chars[at++]);
      builder.append(piece.utf8());
    }
    ASSERT_NO_FATAL_FAILURE(expect_matches(builder.finish(), model));
  }
}

TEST(Rope, CopiesAreUnaffectedByLaterEdits) {
  Rope rope(std::string(500, 'a') + "\r\n" + std::string(500, 'b'), 16);
  Rope copy = rope;
  rope.insert(501, "\n");
  rope.remove(0, 400);
  EXPECT_EQ(copy.len_chars(), 1002u);
  EXPECT_EQ(copy.len_lines(), 2u);
  EXPECT_EQ(copy.line_to_char(1), 502u);
  EXPECT_EQ(rope.len_lines(), 3u);
}

TEST(Rope, LargeInsertAndChunkLookup) {
  Rope rope("ab", 16);
  std::string big;
  for (int i = 0; i < 1000; ++i) big += "line é\n";
  rope.insert(1, big);
  EXPECT_EQ(rope.to_string(), "a" + big + "b");
  EXPECT_EQ(rope.len_lines(), 1001u);
  std::string rebuilt;
  for (uint64_t at = 0; at < rope.len_bytes();) {
    auto [chunk, start] = rope.chunk_at_byte(at);
    ASSERT_LE(start, at);
    ASSERT_GT(start + chunk.size(), at);
    rebuilt += chunk.substr(at - start);
    at = start + chunk.size();
  }
  EXPECT_EQ(rebuilt, rope.to_string());
  EXPECT_TRUE(rope.chunk_at_byte(rope.len_bytes()).first.empty());
  EXPECT_EQ(rope.slice(1, 8), "line é\n");
}

// Texts compared across different leaf cuts: a difference anywhere, the last byte included, is
// found, and equal texts are equal however their leaves fall.
TEST(Rope, SameTextComparesTheTextNotTheLeaves) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + " é\n";
  std::string last = text;
  last.back() = '!';
  std::string middle = text;
  middle[text.size() / 2] = '#';
  Rope edited(text, 16);
  edited.remove(3, 40);
  edited.insert(3, Rope(text, 16).slice(3, 40));
  struct Case {
    const char* name;
    Rope other;
    bool same;
  };
  const Case cases[] = {
      {"other leaf size", Rope(text, 40), true},
      {"edited back to the text", edited, true},
      {"last byte differs", Rope(last, 23), false},
      {"middle byte differs", Rope(middle, 16), false},
      {"one byte shorter", Rope(std::string_view(text).substr(0, text.size() - 1), 16), false},
      {"empty", Rope(), false},
  };
  const Rope rope(text, 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_text(rope, c.other), c.same);
    EXPECT_EQ(same_text(c.other, rope), c.same);
  }
  EXPECT_TRUE(same_text(Rope(), Rope("", 16)));
}

// A node keeps its children's counts in 32 bits; the counts of a text of 4 GiB or more must still
// come back whole, through copies and after a slot is reused for a small child.
TEST(RopeInner, CountsPastThirtyTwoBitsComeBackWhole) {
  RopeSummary big;
  big.chars = 5'000'000'000;
  big.bytes = 9'000'000'000;
  big.breaks = 4'294'967'295;  // the marker value itself must not be taken for a small count
  big.lfs = 4'294'967'294;
  big.utf16 = 5'000'000'001;
  RopeSummary small;
  small.chars = small.bytes = small.utf16 = 7;
  small.breaks = small.lfs = 1;
  auto same = [](const RopeSummary& a, const RopeSummary& b) {
    return a.chars == b.chars && a.bytes == b.bytes && a.breaks == b.breaks && a.lfs == b.lfs && a.utf16 == b.utf16;
  };
  RopeInner node(0);
  node.push(RopeChild{RopeNodeRef(), big, nullptr});
  node.push(RopeChild{RopeNodeRef(), small, nullptr});
  EXPECT_TRUE(same(node.sum_at(0), big));
  EXPECT_TRUE(same(node.sum_at(1), small));
  RopeInner copy(node, 0);
  node.put(0, RopeChild{RopeNodeRef(), small, nullptr});
  EXPECT_TRUE(same(node.sum_at(0), small));
  EXPECT_TRUE(same(copy.sum_at(0), big)) << "a copy keeps its own wide counts";
  EXPECT_TRUE(same(copy.sum_at(1), small));
}

#if defined(__SANITIZE_ADDRESS__)
// Leaves share pooled blocks with spare room; a read past a chunk must still be caught.
TEST(RopeDeathTest, ReadPastChunkIsCaught) {
  Rope rope(std::string(500, 'a'), 100);
  rope.insert(10, "bb");
  std::string_view chunk = rope.chunks().front();
  auto* bytes = static_cast<const volatile char*>(chunk.data());
  EXPECT_DEATH(static_cast<void>(bytes[chunk.size()]), "use-after-poison");
}
#endif

}  // namespace
}  // namespace vyr
