#include "buffer/rope.hpp"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "base/byte_count.hpp"
#include "base/fatal.hpp"
#include "base/utf8.hpp"
#include "buffer/block_pool.hpp"

namespace vyr {
namespace {

constexpr size_t kMaxChildren = kRopeMaxChildren;
constexpr size_t kMinChildren = kMaxChildren / 4 + 1;
constexpr size_t kMinLeafBytes = 16;
constexpr size_t kMaxLeafBytes = 2048 - sizeof(RopeLeaf);
constexpr size_t kBlock = 64;

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Lead bytes of 4-byte sequences: the chars past U+FFFF, two UTF-16 units each.
uint64_t count_4_byte_leads(const unsigned char* p, size_t n) {
  return count_bytes(p, n, [](unsigned char b) { return b >= 0xF0; });
}

uint64_t count_lfs(const unsigned char* p, size_t n) {
  return count_bytes(p, n, [](unsigned char b) { return b == '\n'; });
}

// Whether a break starts at p[j]; `prev_cr` stands for the byte before p[0].
bool break_starts_at(const unsigned char* p, size_t j, size_t n, bool prev_cr) {
  unsigned char b = p[j];
  if (b >= 0x0B && b <= 0x0D) return true;
  if (b == '\n') return !(j > 0 ? p[j - 1] == '\r' : prev_cr);
  if (b == 0xC2) return j + 1 < n && p[j + 1] == 0x85;
  if (b == 0xE2) return j + 2 < n && p[j + 1] == 0x80 && (p[j + 2] | 1) == 0xA9;
  return false;
}

// Breaks starting in p[from, to); p[0, n) may be read around them.
uint64_t count_break_starts(const unsigned char* p, size_t from, size_t to, size_t n, bool prev_cr) {
  uint64_t count = 0;
  size_t j = from;
  if (j == 0 && j < to) count += static_cast<uint64_t>(break_starts_at(p, j++, n, prev_cr));
  size_t fast_end = std::min(to, n >= 2 ? n - 2 : 0);
  while (j < fast_end) {
    size_t run_end = j + std::min(fast_end - j, kByteSumRun);
    // Each position adds 0 or 1 (an LF after a CR adds 1 - 1), so a byte holds a run's sum.
    unsigned char part = 0;
    for (; j < run_end; ++j) {
      unsigned char b = p[j];
      int add = (static_cast<unsigned char>(b - 0x0A) < 4) - ((b == '\n') & (p[j - 1] == '\r')) +
                ((b == 0xC2) & (p[j + 1] == 0x85)) + ((b == 0xE2) & (p[j + 1] == 0x80) & ((p[j + 2] | 1) == 0xA9));
      part = static_cast<unsigned char>(part + add);
    }
    count += part;
  }
  for (; j < to; ++j) count += static_cast<uint64_t>(break_starts_at(p, j, n, prev_cr));
  return count;
}

// Leaf blocks come in a few sizes so that a half leaf left by a split does not hold a whole
// leaf's room; inner nodes have one pool of their own.
constexpr std::array<size_t, 6> kLeafBlocks = {64, 128, 256, 576, 1024, 2048};
constexpr uint8_t kInnerPool = kLeafBlocks.size();
constexpr size_t kInnerBlock = (sizeof(RopeInner) + BlockPool::kAlign - 1) / BlockPool::kAlign * BlockPool::kAlign;
static_assert(kInnerBlock == 512, "an inner node fills eight cache lines");
static_assert(kMaxLeafBytes + sizeof(RopeLeaf) <= kLeafBlocks.back());
static_assert(kMaxLeafBytes <= RopeLeaf::kSegments * RopeLeaf::kSegmentBytes);

// Never destroyed: ropes with static storage may release nodes during exit.
union PoolSet {
  PoolSet()
      : pools{BlockPool(kLeafBlocks[0]), BlockPool(kLeafBlocks[1]), BlockPool(kLeafBlocks[2]),
              BlockPool(kLeafBlocks[3]), BlockPool(kLeafBlocks[4]), BlockPool(kLeafBlocks[5]),
              BlockPool(kInnerBlock)} {}
  ~PoolSet() {}
  std::array<BlockPool, kLeafBlocks.size() + 1> pools;
};

BlockPool& pool(uint8_t index) {
  static PoolSet set;
  return set.pools[index];
}

uint8_t leaf_pool_for(size_t bytes) {
  for (uint8_t i = 0; i < kLeafBlocks.size(); ++i) {
    if (bytes + sizeof(RopeLeaf) <= kLeafBlocks[i]) return i;
  }
  fatal("rope leaf too large");
}

// Text made of a few runs, so that an edited leaf can be cut and copied without building the
// whole edited text first.
struct Runs {
  std::array<std::string_view, 3> parts{};

  size_t size() const { return parts[0].size() + parts[1].size() + parts[2].size(); }
  unsigned char at(size_t i) const {
    for (std::string_view part : parts) {
      if (i < part.size()) return static_cast<unsigned char>(part[i]);
      i -= part.size();
    }
    return 0;
  }
  // Copies bytes [from, to) to `out`.
  void copy(size_t from, size_t to, char* out) const {
    for (std::string_view part : parts) {
      size_t a = std::min(from, part.size());
      size_t b = std::min(to, part.size());
      out =
          std::copy(part.begin() + static_cast<std::ptrdiff_t>(a), part.begin() + static_cast<std::ptrdiff_t>(b), out);
      from -= a;
      to -= b;
    }
  }
};

size_t room(const RopeLeaf& leaf) { return kLeafBlocks[leaf.block_pool] - sizeof(RopeLeaf); }

// Under ASan, the room past a leaf's text is poisoned so that reads beyond the text are caught.
void open_room(RopeLeaf& leaf) { ASAN_UNPOISON_MEMORY_REGION(leaf.data(), room(leaf)); }
void close_room(RopeLeaf& leaf) { ASAN_POISON_MEMORY_REGION(leaf.data() + leaf.size, room(leaf) - leaf.size); }

constexpr uint64_t kHighBits = 0x8080808080808080;

uint64_t word_at(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Finds the span holding the leaf's non-ASCII bytes, a word at a time from each end.
void find_wide_span(RopeLeaf& leaf, const RopeSummary& sum) {
  const auto* p = reinterpret_cast<const unsigned char*>(leaf.data());
  size_t n = leaf.size;
  if (sum.chars == sum.bytes) {
    leaf.wide_start = leaf.wide_end = static_cast<uint16_t>(n);
    return;
  }
  size_t start = 0;
  while (start + 8 <= n && (word_at(p + start) & kHighBits) == 0) start += 8;
  while (p[start] < 0x80) ++start;
  size_t end = n;
  while (end >= start + 8 && (word_at(p + end - 8) & kHighBits) == 0) end -= 8;
  while (p[end - 1] < 0x80) --end;
  leaf.wide_start = static_cast<uint16_t>(start);
  leaf.wide_end = static_cast<uint16_t>(end);
}

// Counts every segment from the one holding byte `from` on, after the text there changed.
void count_segments(RopeLeaf& leaf, size_t from) {
  const auto* p = reinterpret_cast<const unsigned char*>(leaf.data());
  for (size_t s = from / RopeLeaf::kSegmentBytes; s < RopeLeaf::kSegments; ++s) {
    size_t start = std::min<size_t>(s * RopeLeaf::kSegmentBytes, leaf.size);
    size_t end = std::min<size_t>(start + RopeLeaf::kSegmentBytes, leaf.size);
    // One pass for both counts; a segment's counts fit a byte.
    uint8_t lfs = 0;
    uint8_t chars = 0;
    for (size_t j = start; j < end; ++j) {
      lfs = static_cast<uint8_t>(lfs + (p[j] == '\n'));
      chars = static_cast<uint8_t>(chars + !is_utf8_continuation(p[j]));
    }
    leaf.segment_lfs[s] = lfs;
    leaf.segment_chars[s] = chars;
  }
}

// Sets the counts of a leaf whose text was just written.
RopeSummary recount(RopeLeaf& leaf) {
  RopeSummary sum = summarize_text(leaf.text());
  find_wide_span(leaf, sum);
  count_segments(leaf, 0);
  return sum;
}

// A leaf whose text and the piece edited into it hold no CR and no break but "\n" adds or loses
// counts without regard to their neighbours, so a small edit need not rescan the whole leaf.
bool counts_add_up(const RopeSummary& leaf, const RopeSummary& piece) { return leaf.plain && piece.plain; }

void set_edge_flags(const RopeLeaf& leaf, RopeSummary& sum) {
  sum.first_lf = leaf.size > 0 && leaf.data()[0] == '\n';
  sum.last_cr = leaf.size > 0 && leaf.data()[leaf.size - 1] == '\r';
}

// Counts of a plain leaf after `piece` went in at byte `kb`.
RopeSummary counts_after_insert(RopeLeaf& leaf, RopeSummary sum, const RopeSummary& piece, size_t kb) {
  bool was_ascii = sum.chars == sum.bytes;
  sum.bytes += piece.bytes;
  sum.chars += piece.chars;
  sum.breaks += piece.breaks;
  sum.lfs += piece.lfs;
  sum.utf16 += piece.utf16;
  set_edge_flags(leaf, sum);
  auto n = static_cast<uint16_t>(piece.bytes);
  if (sum.chars == sum.bytes) {
    leaf.wide_start = leaf.wide_end = static_cast<uint16_t>(leaf.size);
  } else if (was_ascii) {
    leaf.wide_start = static_cast<uint16_t>(kb);
    leaf.wide_end = static_cast<uint16_t>(kb + n);
  } else {
    // Bounds at or after the insertion point move with the text; a wide piece widens the span.
    if (kb <= leaf.wide_start) leaf.wide_start = static_cast<uint16_t>(leaf.wide_start + n);
    if (kb < leaf.wide_end) leaf.wide_end = static_cast<uint16_t>(leaf.wide_end + n);
    if (piece.chars != piece.bytes) {
      leaf.wide_start = std::min(leaf.wide_start, static_cast<uint16_t>(kb));
      leaf.wide_end = std::max(leaf.wide_end, static_cast<uint16_t>(kb + n));
    }
  }
  return sum;
}

// Counts of a plain leaf after bytes [bs, be) holding `gone` were removed. The span of wide chars
// may come out wider than they are, which only costs a scan.
RopeSummary counts_after_remove(RopeLeaf& leaf, RopeSummary sum, const RopeSummary& gone, size_t bs, size_t be) {
  sum.bytes -= gone.bytes;
  sum.chars -= gone.chars;
  sum.breaks -= gone.breaks;
  sum.lfs -= gone.lfs;
  sum.utf16 -= gone.utf16;
  set_edge_flags(leaf, sum);
  auto moved = [&](uint16_t x) { return static_cast<uint16_t>(x <= bs ? x : x >= be ? x - (be - bs) : bs); };
  if (sum.chars == sum.bytes) {
    leaf.wide_start = leaf.wide_end = static_cast<uint16_t>(leaf.size);
  } else {
    leaf.wide_start = moved(leaf.wide_start);
    leaf.wide_end = moved(leaf.wide_end);
  }
  return sum;
}

RopeChild make_leaf(const Runs& runs, size_t from, size_t to) {
  size_t size = to - from;
  uint8_t index = leaf_pool_for(size);
  BlockPool& home = pool(index);
  auto* leaf = std::construct_at(static_cast<RopeLeaf*>(home.allocate()), index);
  runs.copy(from, to, leaf->data());
  leaf->size = static_cast<uint32_t>(size);
  close_room(*leaf);
  RopeSummary sum = recount(*leaf);
  const char* bytes = leaf->data();
  return {RopeNodeRef(leaf), sum, bytes};
}

RopeChild make_leaf(std::string_view text) { return make_leaf(Runs{{text}}, 0, text.size()); }

RopeNodeRef new_inner() {
  return RopeNodeRef(std::construct_at(static_cast<RopeInner*>(pool(kInnerPool).allocate()), kInnerPool));
}

RopeNodeRef copy_inner(const RopeInner& from) {
  return RopeNodeRef(std::construct_at(static_cast<RopeInner*>(pool(kInnerPool).allocate()), from, kInnerPool));
}

bool has(uint8_t flags, uint8_t flag) { return (flags & flag) != 0; }

RopeSummary sum_of(const RopeInner& node) {
  RopeSummary sum;
  sum.plain = true;
  for (size_t i = 0; i < node.count; ++i) {
    uint8_t f = node.flags[i];
    sum.bytes += node.bytes_at(i);
    sum.chars += node.chars_at(i);
    sum.lfs += node.lfs_at(i);
    sum.utf16 += node.utf16_at(i);
    // Children are never empty, so the first and last ones give the edge flags.
    sum.breaks += node.breaks_at(i) - static_cast<uint64_t>(sum.last_cr && has(f, RopeInner::kFirstLf));
    sum.last_cr = has(f, RopeInner::kLastCr);
    sum.plain = sum.plain && has(f, RopeInner::kPlain);
  }
  sum.first_lf = node.count > 0 && has(node.flags[0], RopeInner::kFirstLf);
  return sum;
}

// The counts of a node, `sum` before one child's counts went from `was` to `now`. Joins of CR LF
// between children and the node's flags follow the children's edge flags and plainness alone, so
// while those hold the other counts move by the child's difference; otherwise all are re-added.
RopeSummary sum_after_change(const RopeInner& node, RopeSummary sum, const RopeSummary& was, const RopeSummary& now) {
  if (was.first_lf != now.first_lf || was.last_cr != now.last_cr || was.plain != now.plain) return sum_of(node);
  sum.bytes = sum.bytes - was.bytes + now.bytes;
  sum.chars = sum.chars - was.chars + now.chars;
  sum.breaks = sum.breaks - was.breaks + now.breaks;
  sum.lfs = sum.lfs - was.lfs + now.lfs;
  sum.utf16 = sum.utf16 - was.utf16 + now.utf16;
  return sum;
}

RopeChild make_internal(std::vector<RopeChild> kids) {
  RopeNodeRef node = new_inner();
  RopeInner& inner = as_inner(*node);
  for (RopeChild& kid : kids) inner.push(std::move(kid));
  RopeSummary sum = sum_of(inner);
  return {std::move(node), sum};
}

std::vector<RopeChild> children_of(const RopeNode& node) {
  const RopeInner& inner = as_inner(node);
  std::vector<RopeChild> kids;
  kids.reserve(inner.count);
  for (size_t i = 0; i < inner.count; ++i) kids.push_back(inner.child(i));
  return kids;
}

// Loads a byte of each line of [start, start + bytes), which must be readable, so that their
// misses overlap. A lookup waits on these lines next, and plain loads serve it better than
// software prefetches: in random lookups through a large text, lines loaded together arrived
// sooner than the same lines asked for by prefetch, often by a whole miss.
void fetch_lines(const void* start, uint64_t bytes) {
  const auto* at = static_cast<const volatile char*>(start);
  for (uint64_t line = 0; line < bytes; line += 64) (void)at[line];
}

// An edit reads and rewrites all of an inner child it goes into, and of a leaf its header and
// the text from the segment holding char `from` (whose byte is at or past it) to the end, which
// it moves and recounts; loading those lines at once overlaps their misses.
void fetch_child(const RopeInner& node, size_t i, uint64_t from) {
  const auto* block = reinterpret_cast<const char*>(node.nodes[i].get());
  if (!has(node.flags[i], RopeInner::kLeaf)) {
    fetch_lines(block, sizeof(RopeInner));
    return;
  }
  fetch_lines(block, 1);
  uint64_t text_start = sizeof(RopeLeaf) + from / RopeLeaf::kSegmentBytes * RopeLeaf::kSegmentBytes;
  uint64_t text_end = sizeof(RopeLeaf) + node.bytes_at(i);
  if (text_start < text_end) fetch_lines(block + text_start, text_end - text_start);
}

// Copying a node bumps every child's count, at the start of each child's block; fetching those
// lines together beats missing on them one by one.
void prefetch_counts(const RopeInner& node) {
  for (size_t i = 0; i < node.count; ++i) __builtin_prefetch(node.nodes[i].get(), 1);
}

// Puts `kid` at slot `at`, moving the later children up by one.
void insert_slot(RopeInner& node, size_t at, RopeChild kid) {
  for (size_t j = node.count; j > at; --j) node.put(j, node.take(j - 1));
  node.put(at, std::move(kid));
  ++node.count;
}

// Whether this rope is the node's only owner and may change it in place.
bool sole_owner(const RopeChild& child) { return child.node.unique(); }

// The inner node of `child`, copied first if another rope shares it.
RopeInner& own_inner(RopeChild& child) {
  if (!sole_owner(child)) {
    const RopeInner& shared = as_inner(*child.node);
    prefetch_counts(shared);
    child.node = copy_inner(shared);
  }
  return as_inner(*child.node);
}

// Byte offset of the k-th char start in a leaf (the leaf's size when k is its char count).
size_t leaf_char_to_byte(std::string_view text, uint64_t k) {
  const unsigned char* p = bytes_of(text);
  size_t n = text.size();
  size_t pos = 0;
  while (pos + kBlock <= n) {
    uint64_t in_block = count_chars(text.substr(pos, kBlock));
    if (in_block > k) break;
    k -= in_block;
    pos += kBlock;
  }
  for (; pos < n; ++pos) {
    if (is_utf8_continuation(p[pos])) continue;
    if (k == 0) return pos;
    --k;
  }
  return n;
}

// Byte offset of the k-th char of a leaf holding `chars` chars. Only an offset among its
// multi-byte chars needs a scan, of the one segment that holds it.
size_t leaf_byte_of(const RopeLeaf& leaf, uint64_t chars, uint64_t k) {
  if (k <= leaf.wide_start) return static_cast<size_t>(k);
  uint64_t from_end = chars - k;
  if (from_end <= leaf.size - leaf.wide_end) return static_cast<size_t>(leaf.size - from_end);
  size_t segment = 0;
  for (; segment + 1 < RopeLeaf::kSegments && k >= leaf.segment_chars[segment]; ++segment) {
    k -= leaf.segment_chars[segment];
  }
  size_t start = segment * RopeLeaf::kSegmentBytes;
  return start + leaf_char_to_byte(leaf.text().substr(start), k);
}

// Chars before byte `kb`, a char boundary, of a leaf holding `chars` chars.
uint64_t leaf_char_of(const RopeLeaf& leaf, uint64_t chars, size_t kb) {
  if (kb <= leaf.wide_start) return kb;
  if (kb >= leaf.wide_end) return chars - (leaf.size - kb);
  size_t segment = kb / RopeLeaf::kSegmentBytes;
  uint64_t count = 0;
  for (size_t s = 0; s < segment; ++s) count += leaf.segment_chars[s];
  size_t start = segment * RopeLeaf::kSegmentBytes;
  return count + count_chars(leaf.text().substr(start, kb - start));
}

size_t leaf_byte_of(const RopeChild& leaf, uint64_t char_idx) {
  return leaf_byte_of(as_leaf(*leaf.node), leaf.sum.chars, char_idx);
}

// A char boundary at or after `pos`, for cutting an oversized leaf in two.
size_t boundary_near(const Runs& runs, size_t pos) {
  size_t n = runs.size();
  while (pos < n && is_utf8_continuation(runs.at(pos))) ++pos;
  return pos;
}

struct Split {
  RopeChild first;
  std::optional<RopeChild> second;
};

Split split_leaf_text(const Runs& runs, size_t max_bytes) {
  size_t n = runs.size();
  if (n <= max_bytes) return {make_leaf(runs, 0, n), std::nullopt};
  size_t mid = boundary_near(runs, n / 2);
  return {make_leaf(runs, 0, mid), make_leaf(runs, mid, n)};
}

Split split_children(std::vector<RopeChild> kids) {
  if (kids.size() <= kMaxChildren) return {make_internal(std::move(kids)), std::nullopt};
  auto half = kids.begin() + static_cast<std::ptrdiff_t>(kids.size() / 2);
  std::vector<RopeChild> right(std::make_move_iterator(half), std::make_move_iterator(kids.end()));
  kids.erase(half, kids.end());
  return {make_internal(std::move(kids)), make_internal(std::move(right))};
}

// Gives `at` the leaf text with `piece` inserted at byte `kb`; returns the right half when the
// leaf outgrew `max_bytes`.
std::optional<RopeChild> insert_into_leaf(RopeChild& at, size_t kb, std::string_view piece, size_t max_bytes) {
  RopeLeaf& leaf = as_leaf(*at.node);
  size_t size = leaf.size + piece.size();
  if (size <= max_bytes && size <= room(leaf) && sole_owner(at)) {
    char* p = leaf.data();
    open_room(leaf);
    std::memmove(p + kb + piece.size(), p + kb, leaf.size - kb);
    std::memcpy(p + kb, piece.data(), piece.size());
    leaf.size = static_cast<uint32_t>(size);
    close_room(leaf);
    RopeSummary added = summarize_text(piece);
    if (counts_add_up(at.sum, added)) {
      at.sum = counts_after_insert(leaf, at.sum, added, kb);
      count_segments(leaf, kb);
    } else {
      at.sum = recount(leaf);
    }
    return std::nullopt;
  }
  std::string_view old = leaf.text();
  Split parts = split_leaf_text(Runs{{old.substr(0, kb), piece, old.substr(kb)}}, max_bytes);
  at = std::move(parts.first);
  return std::move(parts.second);
}

// Moves the upper half of an overfull node into a new right sibling.
std::optional<RopeChild> split_if_overfull(RopeInner& node) {
  if (node.count <= kMaxChildren) return std::nullopt;
  RopeNodeRef right = new_inner();
  RopeInner& upper = as_inner(*right);
  size_t half = node.count / 2;
  for (size_t i = half; i < node.count; ++i) upper.push(node.take(i));
  node.count = static_cast<uint8_t>(half);
  RopeSummary sum = sum_of(upper);
  return RopeChild{std::move(right), sum};
}

// Inserts into the subtree of `at`, changing nodes this rope owns alone and copying shared ones;
// returns a new right sibling when `at` had to split.
std::optional<RopeChild> insert_rec(RopeChild& at, uint64_t char_idx, std::string_view piece, size_t max_bytes) {
  if (at.node->is_leaf()) return insert_into_leaf(at, leaf_byte_of(at, char_idx), piece, max_bytes);
  RopeInner& node = own_inner(at);
  size_t i = 0;
  for (; i + 1 < node.count && char_idx > node.chars_at(i); ++i) char_idx -= node.chars_at(i);
  fetch_child(node, i, char_idx);
  RopeChild kid = node.take(i);
  RopeSummary was = kid.sum;
  std::optional<RopeChild> extra = insert_rec(kid, char_idx, piece, max_bytes);
  RopeSummary now = kid.sum;
  node.put(i, std::move(kid));
  if (!extra) {
    at.sum = sum_after_change(node, at.sum, was, now);
    return std::nullopt;
  }
  insert_slot(node, i + 1, std::move(*extra));
  std::optional<RopeChild> right = split_if_overfull(node);
  at.sum = sum_of(node);
  return right;
}

bool underfull(const RopeChild& child, size_t max_bytes) {
  if (child.node->is_leaf()) return child.sum.bytes < max_bytes / 4;
  return as_inner(*child.node).count < kMinChildren;
}

Split merge_pair(const RopeChild& a, const RopeChild& b, size_t max_bytes) {
  if (a.node->is_leaf()) return split_leaf_text(Runs{{as_leaf(*a.node).text(), as_leaf(*b.node).text()}}, max_bytes);
  std::vector<RopeChild> kids = children_of(*a.node);
  std::vector<RopeChild> more = children_of(*b.node);
  kids.insert(kids.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return split_children(std::move(kids));
}

// Merges thin children into a neighbour so that the tree stays shallow after removals.
void fix_underfull(std::vector<RopeChild>& kids, size_t max_bytes) {
  size_t i = 0;
  while (kids.size() > 1 && i < kids.size()) {
    if (!underfull(kids[i], max_bytes)) {
      ++i;
      continue;
    }
    size_t a = i > 0 ? i - 1 : i;
    Split merged = merge_pair(kids[a], kids[a + 1], max_bytes);
    kids[a] = std::move(merged.first);
    if (merged.second) {
      kids[a + 1] = std::move(*merged.second);
      i = a + 1;
    } else {
      kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(a) + 1);
      i = a;
    }
  }
}

void fix_underfull(RopeInner& node, size_t max_bytes) {
  std::vector<RopeChild> work;
  work.reserve(node.count);
  for (size_t i = 0; i < node.count; ++i) work.push_back(node.take(i));
  fix_underfull(work, max_bytes);
  node.count = 0;
  for (RopeChild& kid : work) node.push(std::move(kid));
}

// Removes bytes [bs, be) from a leaf that keeps some text.
void remove_from_leaf(RopeChild& at, size_t bs, size_t be) {
  RopeLeaf& leaf = as_leaf(*at.node);
  if (!sole_owner(at)) {
    std::string_view old = leaf.text();
    Runs runs{{old.substr(0, bs), old.substr(be)}};
    at = make_leaf(runs, 0, runs.size());
    return;
  }
  char* p = leaf.data();
  RopeSummary gone = summarize_text(std::string_view(p + bs, be - bs));
  std::memmove(p + bs, p + be, leaf.size - be);
  leaf.size -= static_cast<uint32_t>(be - bs);
  close_room(leaf);
  if (counts_add_up(at.sum, gone)) {
    at.sum = counts_after_remove(leaf, at.sum, gone, bs, be);
    count_segments(leaf, bs);
  } else {
    at.sum = recount(leaf);
  }
}

// Removes chars [start, end) from the subtree of `at`, changing nodes this rope owns alone and
// copying shared ones; false when nothing is left of it.
bool remove_rec(RopeChild& at, uint64_t start, uint64_t end, size_t max_bytes) {
  if (at.node->is_leaf()) {
    size_t bs = leaf_byte_of(at, start);
    size_t be = leaf_byte_of(at, end);
    if (bs == 0 && be == at.sum.bytes) return false;
    remove_from_leaf(at, bs, be);
    return true;
  }
  RopeInner& node = own_inner(at);
  size_t kept = 0;
  uint64_t offset = 0;
  size_t count = node.count;
  // Only the children cut into can have become thin; checking them alone spares loading the rest.
  bool thin = false;
  size_t cut_into = 0;
  RopeSummary was;
  RopeSummary now;
  for (size_t i = 0; i < count; ++i) {
    uint64_t kid_start = offset;
    if (kid_start >= end && kept == i) {
      kept = count;  // the rest stay where they are
      break;
    }
    uint64_t kid_end = offset + node.chars_at(i);
    offset = kid_end;
    if (kid_end <= start || kid_start >= end) {
      if (kept != i) node.put(kept, node.take(i));
      ++kept;
      continue;
    }
    if (start <= kid_start && end >= kid_end) {
      node.nodes[i].reset();
      continue;
    }
    fetch_child(node, i, std::max(start, kid_start) - kid_start);
    RopeChild kid = node.take(i);
    was = kid.sum;
    ++cut_into;
    if (remove_rec(kid, std::max(start, kid_start) - kid_start, std::min(end, kid_end) - kid_start, max_bytes)) {
      thin = thin || underfull(kid, max_bytes);
      now = kid.sum;
      node.put(kept++, std::move(kid));
    }
  }
  bool one_child_changed = kept == count && cut_into == 1 && !thin;
  node.count = static_cast<uint8_t>(kept);
  if (thin && node.count > 1) fix_underfull(node, max_bytes);
  if (node.count == 0) return false;
  at.sum = one_child_changed ? sum_after_change(node, at.sum, was, now) : sum_of(node);
  return true;
}

void slice_rec(const RopeNode& node, uint64_t node_start, uint64_t from, uint64_t to, std::string& out) {
  if (node.is_leaf()) {
    std::string_view text = as_leaf(node).text();
    size_t a = static_cast<size_t>(std::max(from, node_start) - node_start);
    size_t b = static_cast<size_t>(std::min<uint64_t>(to - node_start, text.size()));
    out.append(text.substr(a, b - a));
    return;
  }
  const RopeInner& inner = as_inner(node);
  for (size_t i = 0; i < inner.count; ++i) {
    uint64_t kid_end = node_start + inner.bytes_at(i);
    if (kid_end > from && node_start < to) slice_rec(*inner.nodes[i], node_start, from, to, out);
    if (kid_end >= to) break;
    node_start = kid_end;
  }
}

struct LeafHit {
  std::string_view text;
  RopeSummary before;  // everything before the leaf, joins accounted for
  RopeSummary own;     // the leaf's own counts
};

// The counts a descent walks by or keeps in LeafHit::before.
enum Measure : unsigned { kChars = 1, kBytes = 2, kBreaks = 4, kLfs = 8, kUtf16 = 16 };

// A descent reads a few arrays of each node; loading their lines at once overlaps the misses.
template <unsigned Read>
void fetch_node(const RopeInner& node) {
  if constexpr ((Read & kChars) != 0) fetch_lines(node.chars.data(), sizeof node.chars);
  if constexpr ((Read & kBytes) != 0) fetch_lines(node.bytes.data(), sizeof node.bytes);
  if constexpr ((Read & kBreaks) != 0) fetch_lines(node.breaks.data(), sizeof node.breaks);
  if constexpr ((Read & kLfs) != 0) fetch_lines(node.lfs.data(), sizeof node.lfs);
  if constexpr ((Read & kUtf16) != 0) fetch_lines(node.utf16.data(), sizeof node.utf16);
  fetch_lines(node.flags.data(), sizeof node.flags);
  fetch_lines(node.nodes.data(), sizeof node.nodes);
}

// Child i's count in measure M.
template <Measure M>
uint64_t count_of(const RopeInner& node, size_t i) {
  if constexpr (M == kChars) return node.chars_at(i);
  if constexpr (M == kBytes) return node.bytes_at(i);
  if constexpr (M == kBreaks) return node.breaks_at(i);
  if constexpr (M == kLfs) return node.lfs_at(i);
  if constexpr (M == kUtf16) return node.utf16_at(i);
}

// Adds child i to `before`, joins of CR LF across children included.
template <unsigned Keep>
void add_child(RopeSummary& before, const RopeInner& node, size_t i) {
  if constexpr ((Keep & kChars) != 0) before.chars += count_of<kChars>(node, i);
  if constexpr ((Keep & kBytes) != 0) before.bytes += count_of<kBytes>(node, i);
  if constexpr ((Keep & kLfs) != 0) before.lfs += count_of<kLfs>(node, i);
  if constexpr ((Keep & kUtf16) != 0) before.utf16 += count_of<kUtf16>(node, i);
  if constexpr ((Keep & kBreaks) != 0) {
    uint8_t f = node.flags[i];
    before.breaks += count_of<kBreaks>(node, i) - static_cast<uint64_t>(before.last_cr && has(f, RopeInner::kFirstLf));
    before.last_cr = has(f, RopeInner::kLastCr);
  }
}

// Whether child i lies wholly before `target` in measure Key, given the counts before it: for
// chars and bytes the offset falls after it, for breaks and lfs more of them are wanted.
template <Measure Key>
bool passes(const RopeInner& node, size_t i, uint64_t target, const RopeSummary& before) {
  if constexpr (Key == kChars) return target - before.chars >= count_of<kChars>(node, i);
  if constexpr (Key == kBytes) return target - before.bytes >= count_of<kBytes>(node, i);
  if constexpr (Key == kLfs) return target - before.lfs > count_of<kLfs>(node, i);
  if constexpr (Key == kUtf16) return target - before.utf16 >= count_of<kUtf16>(node, i);
  if constexpr (Key == kBreaks) {
    bool joined = before.last_cr && has(node.flags[i], RopeInner::kFirstLf);
    return target > before.breaks + count_of<kBreaks>(node, i) - static_cast<uint64_t>(joined);
  }
}

// The child holding `target` in measure Key (the last child when none does); the children
// before it are added to `before` on the way.
template <Measure Key, unsigned Keep>
size_t find_child(const RopeInner& node, uint64_t target, RopeSummary& before) {
  size_t i = 0;
  for (; i + 1 < node.count && passes<Key>(node, i, target, before); ++i) add_child<Keep>(before, node, i);
  return i;
}

// The counts of child i that a descent keeping `Keep` reads, besides its chars, bytes and flags;
// the rest stay zero, so that their lines of the node are not fetched.
template <unsigned Keep>
RopeSummary own_counts(const RopeInner& node, size_t i) {
  RopeSummary own;
  own.chars = count_of<kChars>(node, i);
  own.bytes = count_of<kBytes>(node, i);
  if constexpr ((Keep & kBreaks) != 0) own.breaks = count_of<kBreaks>(node, i);
  if constexpr ((Keep & kLfs) != 0) own.lfs = count_of<kLfs>(node, i);
  if constexpr ((Keep & kUtf16) != 0) own.utf16 = count_of<kUtf16>(node, i);
  uint8_t f = node.flags[i];
  own.first_lf = has(f, RopeInner::kFirstLf);
  own.last_cr = has(f, RopeInner::kLastCr);
  own.plain = has(f, RopeInner::kPlain);
  return own;
}

// Walks to the leaf holding `target` in measure Key, keeping the counts in Keep (and Key's own)
// for everything before it.
template <Measure Key, unsigned Keep>
LeafHit descend(const RopeChild& root, uint64_t target) {
  constexpr unsigned kKeep = Keep | Key;
  LeafHit hit{{}, {}, root.sum};
  if (root.text != nullptr) {
    hit.text = std::string_view(root.text, root.sum.bytes);
    return hit;
  }
  const RopeInner* node = &as_inner(*root.node);
  while (true) {
    size_t i = find_child<Key, kKeep>(*node, target, hit.before);
    const RopeNode* next = node->nodes[i].get();
    if (has(node->flags[i], RopeInner::kLeaf)) {
      const char* text = node->text_at(i);
      // The header: callers fetch the part of the text they read themselves.
      fetch_lines(text - sizeof(RopeLeaf), 1);
      hit.own = own_counts<kKeep>(*node, i);
      hit.text = std::string_view(text, hit.own.bytes);
      return hit;
    }
    node = static_cast<const RopeInner*>(next);
    fetch_node<kKeep>(*node);
  }
}

const RopeLeaf& leaf_of(const LeafHit& hit) {
  return *reinterpret_cast<const RopeLeaf*>(hit.text.data() - sizeof(RopeLeaf));
}

size_t hit_char_to_byte(const LeafHit& hit, uint64_t k) { return leaf_byte_of(leaf_of(hit), hit.own.chars, k); }

uint64_t hit_byte_to_char(const LeafHit& hit, size_t kb) { return leaf_char_of(leaf_of(hit), hit.own.chars, kb); }

// A random lookup misses on its leaf; loading just the lines it will read, all at once, overlaps
// those misses without spending the loads a whole leaf would take. The range is worked out from
// the counts the descent read to choose the leaf, never from the leaf's byte count: that sits on
// a line of the parent still on its way, and waiting for it would put a whole miss between the
// leaf's header and its text. The char count bounds the range instead, as a leaf holds at least
// as many bytes as chars.
void fetch_text(const LeafHit& hit, size_t from, size_t to) {
  to = std::min<uint64_t>(to, hit.own.chars);
  if (from < to) fetch_lines(hit.text.data() + from, to - from);
}

void fetch_all(const LeafHit& hit) { fetch_text(hit, 0, hit.text.size()); }

// Byte offset just past the need-th "\n" of text[from, n) (need >= 1). Words of eight bytes are
// searched at once: a short search beats a library call, which costs more to start than the
// line it scans.
size_t nth_lf_end(std::string_view text, size_t from, uint64_t need) {
  const auto* p = bytes_of(text);
  size_t n = text.size();
  size_t j = from;
  constexpr uint64_t kLows = 0x0101010101010101;
  for (; j + 8 <= n; j += 8) {
    // Bytes equal to "\n" become zero, and each zero byte, and only those, gets its high bit set.
    uint64_t x = word_at(p + j) ^ (kLows * '\n');
    uint64_t low7_carry = (x & ~kHighBits) + ~kHighBits;
    uint64_t hits = ~(low7_carry | x | ~kHighBits);
    // The flags, moved down to the bytes' low bits and summed into the top byte.
    uint64_t found = ((hits >> 7) * kLows) >> 56;
    if (found < need) {
      need -= found;
      continue;
    }
    for (; need > 1; --need) hits &= hits - 1;
    return j + static_cast<size_t>(std::countr_zero(hits)) / 8 + 1;
  }
  for (; j < n; ++j) {
    if (p[j] == '\n' && --need == 0) return j + 1;
  }
  fatal("rope line index out of range");
}

// "\n" bytes of the leaf before byte `kb`: the counts of the segments before kb's, and a scan of
// kb's own segment.
uint64_t lfs_before(const LeafHit& hit, size_t kb) {
  const RopeLeaf& leaf = leaf_of(hit);
  size_t segment = kb / RopeLeaf::kSegmentBytes;
  uint64_t count = 0;
  for (size_t s = 0; s < segment; ++s) count += leaf.segment_lfs[s];
  size_t start = segment * RopeLeaf::kSegmentBytes;
  return count + count_lfs(bytes_of(hit.text) + start, kb - start);
}

// A char lookup reads the leaf's header and the segment its byte lies in, from the segment's
// start to the byte, which lies at or a little past the char's index.
void fetch_char_segment(const LeafHit& hit, uint64_t k) {
  auto at = static_cast<size_t>(k);
  fetch_text(hit, at / RopeLeaf::kSegmentBytes * RopeLeaf::kSegmentBytes, at + 128);
}

// Char offset just past the need-th break of a plain leaf (whose breaks are its "\n" bytes):
// the segment counts say which segment holds it, and only that one is searched.
uint64_t plain_line_start(const LeafHit& hit, uint64_t need) {
  std::string_view text = hit.text;
  size_t n = text.size();
  // An LF joined to the previous leaf's CR is no break of its own, but the segments count it.
  bool joined_lf = hit.before.last_cr && n > 0 && text[0] == '\n';
  need += static_cast<uint64_t>(joined_lf);
  // Lines are about even in length: the break sought lies near its share of the leaf.
  auto guess = static_cast<size_t>(hit.own.chars * need / std::max<uint64_t>(hit.own.breaks, 1));
  fetch_text(hit, guess - std::min(guess, RopeLeaf::kSegmentBytes), guess + RopeLeaf::kSegmentBytes);
  const RopeLeaf& leaf = leaf_of(hit);
  size_t segment = 0;
  for (; segment < RopeLeaf::kSegments && leaf.segment_lfs[segment] < need; ++segment)
    need -= leaf.segment_lfs[segment];
  if (segment == RopeLeaf::kSegments) fatal("rope line index out of range");
  return hit_byte_to_char(hit, nth_lf_end(text, segment * RopeLeaf::kSegmentBytes, need));
}

void destroy_node(RopeNode* node) noexcept {
  BlockPool& home = pool(node->block_pool);
  if (node->is_leaf()) {
    std::destroy_at(&as_leaf(*node));
  } else {
    std::destroy_at(&as_inner(*node));
  }
  home.release(node);
}

}  // namespace

RopeNodeRef::RopeNodeRef(const RopeNodeRef& other) : node_(other.node_) {
  if (node_ != nullptr) node_->refs.fetch_add(1, std::memory_order_relaxed);
}

bool RopeNodeRef::unique() const { return node_->refs.load(std::memory_order_acquire) == 1; }

// The release pairs with unique()'s acquire and with the last owner's acquire below, so that no
// read of a node by a former owner can see it changed or freed.
void RopeNodeRef::release(RopeNode* node) noexcept {
  if (node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy_node(node);
}

RopeInner::RopeInner(const RopeInner& other, uint8_t pool)
    : RopeNode(false, pool),
      count(other.count),
      flags(other.flags),
      wide(other.wide != nullptr ? std::make_unique<RopeWideCounts>(*other.wide) : nullptr),
      chars(other.chars),
      breaks(other.breaks),
      nodes(other.nodes),
      bytes(other.bytes),
      lfs(other.lfs),
      utf16(other.utf16) {}

RopeSummary summarize_text(std::string_view text) {
  const unsigned char* p = bytes_of(text);
  size_t n = text.size();
  RopeSummary sum;
  sum.bytes = n;
  sum.chars = count_chars(text);
  sum.breaks = count_break_starts(p, 0, n, n, false);
  sum.lfs = count_lfs(p, n);
  sum.utf16 = sum.chars == n ? n : sum.chars + count_4_byte_leads(p, n);
  sum.first_lf = n > 0 && p[0] == '\n';
  sum.last_cr = n > 0 && p[n - 1] == '\r';
  // Other breaks would count in `breaks` but not in `lfs`; a CR could hide an LF's count.
  sum.plain = sum.breaks == sum.lfs && text.find('\r') == std::string_view::npos;
  return sum;
}

RopeSummary RopeInner::sum_at(size_t i) const {
  RopeSummary sum;
  sum.bytes = bytes_at(i);
  sum.chars = chars_at(i);
  sum.breaks = breaks_at(i);
  sum.lfs = lfs_at(i);
  sum.utf16 = utf16_at(i);
  sum.first_lf = has(flags[i], kFirstLf);
  sum.last_cr = has(flags[i], kLastCr);
  sum.plain = has(flags[i], kPlain);
  return sum;
}

void RopeInner::store(Counts& narrow, WideArray big, size_t i, uint64_t value) {
  if (value < kWide) {
    narrow[i] = static_cast<uint32_t>(value);
    return;
  }
  if (wide == nullptr) wide = std::make_unique<RopeWideCounts>();
  narrow[i] = kWide;
  ((*wide).*big)[i] = value;
}

void RopeInner::put(size_t i, RopeChild kid) {
  nodes[i] = std::move(kid.node);
  store(chars, &RopeWideCounts::chars, i, kid.sum.chars);
  store(bytes, &RopeWideCounts::bytes, i, kid.sum.bytes);
  store(breaks, &RopeWideCounts::breaks, i, kid.sum.breaks);
  store(lfs, &RopeWideCounts::lfs, i, kid.sum.lfs);
  store(utf16, &RopeWideCounts::utf16, i, kid.sum.utf16);
  flags[i] = static_cast<uint8_t>((kid.sum.first_lf ? kFirstLf : 0) | (kid.sum.last_cr ? kLastCr : 0) |
                                  (kid.sum.plain ? kPlain : 0) | (kid.text != nullptr ? kLeaf : 0));
}

Rope::Rope() : root_(make_leaf(std::string_view())) {}

Rope::Rope(std::string_view text, size_t leaf_bytes) {
  RopeBuilder builder(leaf_bytes);
  builder.append(text);
  *this = builder.finish();
}

RopeBuilder::RopeBuilder(size_t leaf_bytes)
    : leaf_bytes_(std::clamp(leaf_bytes, kMinLeafBytes, kMaxLeafBytes)), fill_bytes_(leaf_bytes_ - leaf_bytes_ / 32) {}

void RopeBuilder::reserve(uint64_t bytes) {
  leaves_.reserve(leaves_.size() + static_cast<size_t>(bytes / fill_bytes_) + 2);
}

void RopeBuilder::append(std::string_view text) {
  const unsigned char* p = bytes_of(text);
  while (!text.empty()) {
    size_t room = fill_bytes_ - pending_.size();
    if (text.size() <= room) {
      pending_.append(text);
      return;
    }
    // Cut at a char boundary; with a started leaf that may leave nothing to add to it.
    size_t end = room;
    while (end > 0 && is_utf8_continuation(p[end])) --end;
    std::string_view head = text.substr(0, end);
    if (pending_.empty()) {
      leaves_.push_back(make_leaf(head));
    } else {
      pending_.append(head);
      leaves_.push_back(make_leaf(pending_));
      pending_.clear();
    }
    text.remove_prefix(end);
    p += end;
  }
}

void RopeBuilder::append_built(RopeBuilder&& later) {
  if (later.leaf_bytes_ != leaf_bytes_) fatal("rope builders with different leaf sizes joined");
  if (!pending_.empty()) leaves_.push_back(make_leaf(pending_));
  leaves_.insert(leaves_.end(), std::make_move_iterator(later.leaves_.begin()),
                 std::make_move_iterator(later.leaves_.end()));
  pending_ = std::move(later.pending_);
  later.leaves_.clear();
  later.pending_.clear();
}

Rope RopeBuilder::finish() {
  if (!pending_.empty()) leaves_.push_back(make_leaf(pending_));
  pending_.clear();
  std::vector<RopeChild> level = std::move(leaves_);
  leaves_.clear();
  while (level.size() > 1) {
    // Even groups, so that no parent starts out thin.
    size_t groups = (level.size() + kMaxChildren - 1) / kMaxChildren;
    size_t base = level.size() / groups;
    size_t extra = level.size() % groups;
    std::vector<RopeChild> parents;
    parents.reserve(groups);
    auto it = level.begin();
    for (size_t g = 0; g < groups; ++g) {
      auto count = static_cast<std::ptrdiff_t>(base + (g < extra ? 1 : 0));
      parents.push_back(
          make_internal(std::vector<RopeChild>(std::make_move_iterator(it), std::make_move_iterator(it + count))));
      it += count;
    }
    level = std::move(parents);
  }
  return Rope(level.empty() ? make_leaf(std::string_view()) : std::move(level.front()), leaf_bytes_);
}

uint64_t Rope::char_to_byte(uint64_t char_idx) const {
  if (char_idx > len_chars()) fatal("rope char offset out of range");
  LeafHit hit = descend<kChars, kBytes>(root_, char_idx);
  uint64_t k = char_idx - hit.before.chars;
  fetch_char_segment(hit, k);
  return hit.before.bytes + hit_char_to_byte(hit, k);
}

uint64_t Rope::byte_to_char(uint64_t byte_idx) const {
  if (byte_idx > len_bytes()) fatal("rope byte offset out of range");
  LeafHit hit = descend<kBytes, kChars>(root_, byte_idx);
  const unsigned char* p = bytes_of(hit.text);
  size_t kb = static_cast<size_t>(byte_idx - hit.before.bytes);
  fetch_text(hit, kb / RopeLeaf::kSegmentBytes * RopeLeaf::kSegmentBytes, kb + 1);
  while (kb > 0 && kb < hit.text.size() && is_utf8_continuation(p[kb])) --kb;
  return hit.before.chars + hit_byte_to_char(hit, kb);
}

uint64_t Rope::char_to_utf16(uint64_t char_idx) const {
  if (char_idx > len_chars()) fatal("rope char offset out of range");
  LeafHit hit = descend<kChars, kUtf16>(root_, char_idx);
  uint64_t k = char_idx - hit.before.chars;
  if (hit.own.utf16 == hit.own.chars) return hit.before.utf16 + k;
  fetch_all(hit);
  size_t kb = hit_char_to_byte(hit, k);
  return hit.before.utf16 + k + count_4_byte_leads(bytes_of(hit.text), kb);
}

uint64_t Rope::utf16_to_char(uint64_t utf16_idx) const {
  if (utf16_idx >= len_utf16()) return len_chars();
  LeafHit hit = descend<kUtf16, kChars>(root_, utf16_idx);
  uint64_t units = hit.before.utf16;
  uint64_t chars = hit.before.chars;
  if (hit.own.utf16 == hit.own.chars) return chars + (utf16_idx - units);
  fetch_all(hit);
  const unsigned char* p = bytes_of(hit.text);
  for (size_t i = 0; i < hit.text.size(); ++i) {
    if (is_utf8_continuation(p[i])) continue;
    units += p[i] >= 0xF0 ? 2 : 1;
    if (units > utf16_idx) return chars;
    ++chars;
  }
  return chars;
}

uint64_t Rope::char_to_line(uint64_t char_idx) const {
  if (char_idx > len_chars()) fatal("rope char offset out of range");
  LeafHit hit = descend<kChars, kBreaks>(root_, char_idx);
  std::string_view text = hit.text;
  const unsigned char* p = bytes_of(text);
  size_t n = text.size();
  uint64_t k = char_idx - hit.before.chars;
  if (hit.own.plain) {
    fetch_char_segment(hit, k);
  } else {
    fetch_all(hit);
  }
  size_t kb = hit_char_to_byte(hit, k);
  // An LF right after the previous leaf's CR belongs to that CR's break.
  bool joined_lf = hit.before.last_cr && n > 0 && p[0] == '\n';
  // A plain leaf's breaks are its LFs.
  if (hit.own.plain) return hit.before.breaks + lfs_before(hit, kb) - static_cast<uint64_t>(joined_lf);
  uint64_t line = hit.before.breaks + count_break_starts(p, 0, kb, n, hit.before.last_cr);
  // A CR whose LF is still ahead has not ended its break yet.
  bool cr_before = kb > 0 ? p[kb - 1] == '\r' : hit.before.last_cr;
  if (cr_before && kb < n && p[kb] == '\n') --line;
  return line;
}

uint64_t Rope::line_to_char(uint64_t line) const {
  if (line >= len_lines()) fatal("rope line index out of range");
  if (line == 0) return 0;
  LeafHit hit = descend<kBreaks, kChars>(root_, line);
  std::string_view text = hit.text;
  const unsigned char* p = bytes_of(text);
  size_t n = text.size();
  bool prev_cr = hit.before.last_cr;
  uint64_t need = line - hit.before.breaks;
  if (hit.own.plain) return hit.before.chars + plain_line_start(hit, need);
  fetch_all(hit);
  size_t j = 0;
  while (j < n) {
    size_t block_end = std::min(j + kBlock, n);
    uint64_t in_block = count_break_starts(p, j, block_end, n, prev_cr);
    if (in_block >= need) break;
    need -= in_block;
    j = block_end;
  }
  for (; j < n; ++j) {
    if (break_starts_at(p, j, n, prev_cr) && --need == 0) break;
  }
  if (j >= n) fatal("rope line index out of range");
  size_t end = j + 1;
  uint64_t lf_in_next_leaf = 0;
  if (p[j] == 0xC2) {
    end = j + 2;
  } else if (p[j] == 0xE2) {
    end = j + 3;
  } else if (p[j] == '\r') {
    if (j + 1 < n) {
      end += static_cast<size_t>(p[j + 1] == '\n');
    } else {
      uint64_t next = char_to_byte(hit.before.chars + hit.own.chars);
      lf_in_next_leaf = static_cast<uint64_t>(next < len_bytes() && byte_at(next) == '\n');
    }
  }
  return hit.before.chars + hit_byte_to_char(hit, end) + lf_in_next_leaf;
}

LfPoint Rope::lf_point(uint64_t char_idx) const {
  if (char_idx > len_chars()) fatal("rope char offset out of range");
  LeafHit hit = descend<kChars, kBytes | kLfs>(root_, char_idx);
  fetch_all(hit);
  std::string_view text = hit.text;
  size_t kb = hit_char_to_byte(hit, char_idx - hit.before.chars);
  LfPoint point;
  point.byte = hit.before.bytes + kb;
  uint64_t lfs_here = count_lfs(bytes_of(text), kb);
  point.row = hit.before.lfs + lfs_here;
  if (lfs_here > 0) {
    point.column = kb - (text.rfind('\n', kb - 1) + 1);
    return point;
  }
  if (point.row == 0) {
    point.column = point.byte;
    return point;
  }
  // The row's last "\n" lies in an earlier leaf.
  uint64_t row = point.row;
  LeafHit lf_hit = descend<kLfs, kBytes>(root_, row);
  fetch_all(lf_hit);
  std::string_view lf_text = lf_hit.text;
  size_t pos = std::string_view::npos;
  for (uint64_t need = row - lf_hit.before.lfs; need > 0; --need) pos = lf_text.find('\n', pos + 1);
  point.column = point.byte - (lf_hit.before.bytes + pos + 1);
  return point;
}

uint8_t Rope::byte_at(uint64_t byte_idx) const {
  if (byte_idx >= len_bytes()) fatal("rope byte offset out of range");
  LeafHit hit = descend<kBytes, 0>(root_, byte_idx);
  return static_cast<uint8_t>(hit.text[static_cast<size_t>(byte_idx - hit.before.bytes)]);
}

void Rope::insert(uint64_t char_idx, std::string_view text) {
  if (char_idx > len_chars()) fatal("rope char offset out of range");
  // Pieces of at most half a leaf, so that one insertion splits at most one leaf.
  size_t piece_max = leaf_bytes_ / 2;
  const unsigned char* p = bytes_of(text);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = std::min(pos + piece_max, text.size());
    while (end < text.size() && is_utf8_continuation(p[end])) --end;
    std::string_view piece = text.substr(pos, end - pos);
    insert_piece(char_idx, piece);
    char_idx += count_chars(piece);
    pos = end;
  }
}

void Rope::insert_piece(uint64_t char_idx, std::string_view piece) {
  std::optional<RopeChild> right = insert_rec(root_, char_idx, piece, leaf_bytes_);
  if (!right) return;
  std::vector<RopeChild> kids;
  kids.push_back(std::move(root_));
  kids.push_back(std::move(*right));
  root_ = make_internal(std::move(kids));
}

void Rope::remove(uint64_t start, uint64_t end) {
  if (start > end || end > len_chars()) fatal("rope range out of range");
  if (start == end) return;
  if (!remove_rec(root_, start, end, leaf_bytes_)) {
    root_ = make_leaf(std::string_view());
    return;
  }
  while (!root_.node->is_leaf() && as_inner(*root_.node).count == 1) {
    RopeChild only = as_inner(*root_.node).child(0);
    root_ = std::move(only);
  }
}

std::string Rope::slice(uint64_t start, uint64_t end) const {
  if (start > end || end > len_chars()) fatal("rope range out of range");
  uint64_t from = char_to_byte(start);
  uint64_t to = char_to_byte(end);
  std::string out;
  out.reserve(static_cast<size_t>(to - from));
  if (from < to) slice_rec(*root_.node, 0, from, to, out);
  return out;
}

std::string Rope::to_string() const {
  std::string out;
  out.reserve(static_cast<size_t>(len_bytes()));
  for_each_chunk([&out](std::string_view chunk) { out.append(chunk); });
  return out;
}

std::vector<std::string_view> Rope::chunks() const {
  std::vector<std::string_view> out;
  for_each_chunk([&out](std::string_view chunk) { out.push_back(chunk); });
  return out;
}

namespace {

// Appends the line starts after the breaks in one leaf. `cr_ends_before` says the text before the
// leaf ended in a CR whose line start waits on this leaf's first byte.
class LineStartCollector {
 public:
  explicit LineStartCollector(std::vector<uint64_t>& out) : out_(out) {}

  void visit(const RopeNode& node, bool plain) {
    if (node.is_leaf()) {
      add_leaf(as_leaf(node).text(), plain);
      return;
    }
    const RopeInner& inner = as_inner(node);
    for (size_t i = 0; i < inner.count; ++i) visit(*inner.nodes[i], has(inner.flags[i], RopeInner::kPlain));
  }

  void finish() {
    if (cr_ends_before_) out_.push_back(offset_);
  }

 private:
  void add_leaf(std::string_view text, bool plain) {
    const auto* p = bytes_of(text);
    size_t n = text.size();
    size_t j = 0;
    if (cr_ends_before_ && n > 0) {
      j = p[0] == '\n' ? 1 : 0;
      out_.push_back(offset_ + j);
      cr_ends_before_ = false;
    }
    if (plain) {
      add_lfs(text, j);
    } else {
      add_breaks(p, n, j);
    }
    offset_ += n;
  }

  void add_lfs(std::string_view text, size_t from) {
    for (size_t at = text.find('\n', from); at != std::string_view::npos; at = text.find('\n', at + 1)) {
      out_.push_back(offset_ + at + 1);
    }
  }

  void add_breaks(const unsigned char* p, size_t n, size_t from) {
    for (size_t j = from; j < n; ++j) {
      unsigned char b = p[j];
      if (b == '\r') {
        if (j + 1 == n) {
          cr_ends_before_ = true;
        } else if (p[j + 1] != '\n') {
          out_.push_back(offset_ + j + 1);
        }
      } else if (b >= 0x0A && b <= 0x0C) {
        out_.push_back(offset_ + j + 1);
      } else if (b == 0xC2 && j + 1 < n && p[j + 1] == 0x85) {
        out_.push_back(offset_ + j + 2);
      } else if (b == 0xE2 && j + 2 < n && p[j + 1] == 0x80 && (p[j + 2] | 1) == 0xA9) {
        out_.push_back(offset_ + j + 3);
      }
    }
  }

  std::vector<uint64_t>& out_;
  uint64_t offset_ = 0;
  bool cr_ends_before_ = false;
};

}  // namespace

std::vector<uint64_t> Rope::line_start_bytes() const {
  std::vector<uint64_t> starts;
  starts.reserve(len_lines());
  starts.push_back(0);
  LineStartCollector collector(starts);
  collector.visit(*root_.node, root_.sum.plain);
  collector.finish();
  return starts;
}

std::pair<std::string_view, uint64_t> Rope::chunk_at_byte(uint64_t byte_idx) const {
  if (byte_idx >= len_bytes()) return {std::string_view(), len_bytes()};
  LeafHit hit = descend<kBytes, 0>(root_, byte_idx);
  return {hit.text, hit.before.bytes};
}

bool same_text(const Rope& a, const Rope& b) {
  if (a.len_bytes() != b.len_bytes()) return false;
  uint64_t compared = 0;
  bool same = true;
  a.for_each_chunk([&](std::string_view mine) {
    while (same && !mine.empty()) {
      auto [theirs, start] = b.chunk_at_byte(compared);
      theirs.remove_prefix(compared - start);
      const size_t n = std::min(mine.size(), theirs.size());
      same = mine.substr(0, n) == theirs.substr(0, n);
      mine.remove_prefix(n);
      compared += n;
    }
  });
  return same;
}

}  // namespace vyr
