#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr {

// Counts kept for a subtree. `breaks` counts line breaks as if the subtree stood alone: each
// break is counted at its first char, so a trailing CR counts and a leading LF counts too; where
// one subtree ending in CR meets one starting with LF, the join counts one break less.
// Line breaks: LF, VT, FF, CR, CR LF (one break), NEL, U+2028, U+2029.
struct RopeSummary {
  uint64_t bytes = 0;
  uint64_t chars = 0;
  uint64_t breaks = 0;
  uint64_t lfs = 0;    // "\n" bytes only: the rows a syntax tree counts
  uint64_t utf16 = 0;  // UTF-16 units: a char past U+FFFF takes two
  bool first_lf = false;
  bool last_cr = false;
  bool plain = true;  // every break is a lone "\n": lines can be found by looking for "\n" alone
};

struct RopeNode;

// An owning reference to a node, counted in the node itself.
class RopeNodeRef {
 public:
  RopeNodeRef() = default;
  // Takes over a node made with one reference.
  explicit RopeNodeRef(RopeNode* adopted) : node_(adopted) {}
  RopeNodeRef(const RopeNodeRef& other);
  RopeNodeRef(RopeNodeRef&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  RopeNodeRef& operator=(RopeNodeRef other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~RopeNodeRef() { reset(); }

  RopeNode* get() const { return node_; }
  RopeNode& operator*() const { return *node_; }
  RopeNode* operator->() const { return node_; }
  // Whether this is the only reference; a later write to the node is ordered after every read
  // by former owners.
  bool unique() const;
  void reset() noexcept {
    if (node_ != nullptr) release(std::exchange(node_, nullptr));
  }

 private:
  static void release(RopeNode* node) noexcept;

  RopeNode* node_ = nullptr;
};

// A node together with its counts, as the root and as children are handed around.
struct RopeChild {
  RopeNodeRef node;
  RopeSummary sum;
  const char* text = nullptr;  // the leaf's bytes (sum.bytes of them); null for an inner node
};

inline constexpr size_t kRopeMaxChildren = 16;
inline constexpr size_t kRopeSlots = kRopeMaxChildren + 1;

// Shared between rope copies and immutable while shared; a rope changes a node in place only
// while it is the node's sole owner. Nodes live in pooled blocks: a RopeLeaf is followed in its
// block by its UTF-8 bytes, cut at char boundaries; a RopeInner holds 1 to kRopeMaxChildren
// children inline (one spare slot holds an overflow until it splits).
struct RopeNode {
  RopeNode(bool is_leaf, uint8_t pool) : leaf(is_leaf), block_pool(pool) {}
  bool is_leaf() const { return leaf; }

  std::atomic<uint32_t> refs{1};
  bool leaf;
  uint8_t block_pool;  // which pool the block returns to
};

struct RopeLeaf : RopeNode {
  explicit RopeLeaf(uint8_t pool) : RopeNode(true, pool) {}
  char* data() { return reinterpret_cast<char*>(this) + sizeof(RopeLeaf); }
  const char* data() const { return reinterpret_cast<const char*>(this) + sizeof(RopeLeaf); }
  std::string_view text() const { return {data(), size}; }

  // Bytes per segment of the text whose "\n" bytes and char starts are counted ahead, so that a
  // lookup in a leaf reads one segment instead of the whole text.
  static constexpr size_t kSegmentBytes = 128;
  static constexpr size_t kSegments = 16;

  uint32_t size = 0;
  // Every multi-byte char lies in bytes [wide_start, wide_end); outside them a char is a byte,
  // so offsets there convert without a scan.
  uint16_t wide_start = 0;
  uint16_t wide_end = 0;
  std::array<uint8_t, kSegments> segment_lfs{};
  std::array<uint8_t, kSegments> segment_chars{};
};

// The 64-bit counts of the children of a node whose counts do not all fit in 32 bits: only nodes
// near the root of a text of 4 GiB or more ever need them.
struct RopeWideCounts {
  static constexpr size_t kSlots = kRopeSlots;
  std::array<uint64_t, kSlots> chars{};
  std::array<uint64_t, kSlots> breaks{};
  std::array<uint64_t, kSlots> bytes{};
  std::array<uint64_t, kSlots> lfs{};
  std::array<uint64_t, kSlots> utf16{};
};

// Children are kept as one array per count, so that a descent by one measure reads a line or two
// per level instead of every child's whole record; a leaf child's bytes sit at a fixed offset
// from its node, so the leaf's header need not be read first. Counts are stored in 32 bits, which
// keeps a node to eight cache lines; a count that does not fit is marked kWide and kept in `wide`.
struct RopeInner : RopeNode {
  static constexpr size_t kSlots = kRopeSlots;
  static constexpr uint8_t kFirstLf = 1;
  static constexpr uint8_t kLastCr = 2;
  static constexpr uint8_t kPlain = 4;
  static constexpr uint8_t kLeaf = 8;
  static constexpr uint32_t kWide = UINT32_MAX;
  using Counts = std::array<uint32_t, kSlots>;

  explicit RopeInner(uint8_t pool) : RopeNode(false, pool) {}
  RopeInner(const RopeInner& other, uint8_t pool);
  RopeSummary sum_at(size_t i) const;
  const char* text_at(size_t i) const {
    return (flags[i] & kLeaf) != 0 ? reinterpret_cast<const char*>(nodes[i].get()) + sizeof(RopeLeaf) : nullptr;
  }
  RopeChild child(size_t i) const { return {nodes[i], sum_at(i), text_at(i)}; }
  RopeChild take(size_t i) {
    const char* text = text_at(i);
    return {std::move(nodes[i]), sum_at(i), text};
  }
  void put(size_t i, RopeChild kid);
  void push(RopeChild kid) { put(count++, std::move(kid)); }

  uint64_t chars_at(size_t i) const { return widen(chars, &RopeWideCounts::chars, i); }
  uint64_t breaks_at(size_t i) const { return widen(breaks, &RopeWideCounts::breaks, i); }
  uint64_t bytes_at(size_t i) const { return widen(bytes, &RopeWideCounts::bytes, i); }
  uint64_t lfs_at(size_t i) const { return widen(lfs, &RopeWideCounts::lfs, i); }
  uint64_t utf16_at(size_t i) const { return widen(utf16, &RopeWideCounts::utf16, i); }

  // What a descent by chars or lines reads comes first and together.
  uint8_t count = 0;
  std::array<uint8_t, kSlots> flags{};
  std::unique_ptr<RopeWideCounts> wide;
  Counts chars{};
  Counts breaks{};
  std::array<RopeNodeRef, kSlots> nodes{};
  Counts bytes{};
  Counts lfs{};
  Counts utf16{};

 private:
  using WideArray = std::array<uint64_t, kSlots> RopeWideCounts::*;
  // Tests the node once before the marker, so that loops over a node without wide counts (all
  // of them below 4 GiB) need no test per count.
  uint64_t widen(const Counts& narrow, WideArray big, size_t i) const {
    uint32_t value = narrow[i];
    if (wide == nullptr || value != kWide) return value;
    return ((*wide).*big)[i];
  }
  void store(Counts& narrow, WideArray big, size_t i, uint64_t value);
};

inline const RopeLeaf& as_leaf(const RopeNode& node) { return static_cast<const RopeLeaf&>(node); }
inline const RopeInner& as_inner(const RopeNode& node) { return static_cast<const RopeInner&>(node); }
inline RopeLeaf& as_leaf(RopeNode& node) { return static_cast<RopeLeaf&>(node); }
inline RopeInner& as_inner(RopeNode& node) { return static_cast<RopeInner&>(node); }

// A syntax-tree point: rows are counted in "\n" only, the column in bytes since the last "\n".
struct LfPoint {
  uint64_t byte = 0;
  uint64_t row = 0;
  uint64_t column = 0;
};

// A persistent B-tree rope of UTF-8 text. Copies are O(1) and share every node through atomic
// reference counts, so a copy can be handed to another thread. Offsets are in chars (Unicode
// scalar values) unless a name says bytes; lines follow the break rule of RopeSummary. Out-of-range
// arguments are caller faults and stop the program.
class RopeBuilder;

class Rope {
 public:
  // A leaf and its header fill one 2 KiB block.
  static constexpr size_t kDefaultLeafBytes = 2048 - sizeof(RopeLeaf);

  Rope();
  // Builds in O(n). `text` must be valid UTF-8. `leaf_bytes` is clamped to [16, 2000]; small
  // ones are for tests.
  explicit Rope(std::string_view text, size_t leaf_bytes = kDefaultLeafBytes);

  uint64_t len_bytes() const { return root_.sum.bytes; }
  uint64_t len_chars() const { return root_.sum.chars; }
  // Breaks plus one: an empty text has one line, a text ending in a break an empty last line.
  uint64_t len_lines() const { return root_.sum.breaks + 1; }
  uint64_t len_utf16() const { return root_.sum.utf16; }
  size_t leaf_bytes() const { return leaf_bytes_; }

  uint64_t char_to_byte(uint64_t char_idx) const;
  // `byte_idx` is rounded down to a char boundary.
  uint64_t byte_to_char(uint64_t byte_idx) const;
  // Number of breaks that end at or before the offset (an offset inside CR LF stays on the CR's line).
  uint64_t char_to_line(uint64_t char_idx) const;
  // Char offset where line `line` starts; `line` must be at most len_lines() - 1.
  uint64_t line_to_char(uint64_t line) const;
  // UTF-16 units before a char offset, for input methods that count in them.
  uint64_t char_to_utf16(uint64_t char_idx) const;
  // The char holding UTF-16 unit `utf16_idx` (the first unit of a pair or its second alike);
  // len_chars() at or past the end.
  uint64_t utf16_to_char(uint64_t utf16_idx) const;
  // The syntax-tree point of a char offset.
  LfPoint lf_point(uint64_t char_idx) const;
  uint8_t byte_at(uint64_t byte_idx) const;

  // `text` must be valid UTF-8.
  void insert(uint64_t char_idx, std::string_view text);
  void remove(uint64_t start, uint64_t end);

  std::string slice(uint64_t start, uint64_t end) const;
  std::string to_string() const;

  // Calls `fn(std::string_view)` for each leaf, in text order.
  template <class Fn>
  void for_each_chunk(Fn&& fn) const {
    visit_chunks(*root_.node, fn);
  }
  std::vector<std::string_view> chunks() const;
  // Byte offsets where the lines start, in one pass: what line_to_char and char_to_byte give
  // line by line.
  std::vector<uint64_t> line_start_bytes() const;
  // The leaf holding `byte_idx` and the byte offset where it starts; at or past the end an
  // empty view at len_bytes().
  std::pair<std::string_view, uint64_t> chunk_at_byte(uint64_t byte_idx) const;

 private:
  template <class Fn>
  static void visit_chunks(const RopeNode& node, Fn& fn) {
    if (node.is_leaf()) {
      std::string_view text = as_leaf(node).text();
      if (!text.empty()) fn(text);
      return;
    }
    const RopeInner& inner = as_inner(node);
    for (size_t i = 0; i < inner.count; ++i) visit_chunks(*inner.nodes[i], fn);
  }

  friend class RopeBuilder;
  Rope(RopeChild root, size_t leaf_bytes) : root_(std::move(root)), leaf_bytes_(leaf_bytes) {}

  void insert_piece(uint64_t char_idx, std::string_view piece);

  RopeChild root_;
  size_t leaf_bytes_ = kDefaultLeafBytes;
};

// Builds a rope in O(n) from text handed over in pieces, as a file is read, so that the whole
// text need never be held in one string. Each piece must be valid UTF-8 cut at char boundaries.
class RopeBuilder {
 public:
  // `leaf_bytes` as for Rope.
  explicit RopeBuilder(size_t leaf_bytes = Rope::kDefaultLeafBytes);
  // Room for the leaves of `bytes` more bytes, so that a large text's leaf list is not copied
  // each time it outgrows its memory.
  void reserve(uint64_t bytes);
  void append(std::string_view text);
  // Takes over the text `later` was given, as if it had been appended here: parts of one text
  // can be built on several threads and joined. `later` must have the same leaf size.
  void append_built(RopeBuilder&& later);
  Rope finish();

 private:
  std::vector<RopeChild> leaves_;
  std::string pending_;  // the start of the next leaf
  size_t leaf_bytes_;
  // Built leaves keep a little room, so that typing into a freshly read text edits leaves in
  // place instead of splitting each one it touches first.
  size_t fill_bytes_;
};

// Counts of a standalone UTF-8 byte run, as a leaf would keep them.
RopeSummary summarize_text(std::string_view text);

// Whether two ropes hold the same text, however their leaves are cut, without copying it out.
bool same_text(const Rope& a, const Rope& b);

}  // namespace vyr
