#pragma once

#include <tree_sitter/api.h>

#include <cstdint>

#include "base/c_handle.hpp"
#include "buffer/rope.hpp"

namespace vyr {

// An owned tree-sitter tree.
using SyntaxTree = CHandle<TSTree, ts_tree_delete>;

// No tree is kept for texts this long or longer: a syntax tree takes tens of bytes per byte of
// text (2.7 GB for a 50 MB script), so a longer text is coloured line by line and has no outline.
// Well below tree-sitter's 32-bit offsets.
inline constexpr uint64_t kMaxSyntaxTreeBytes = uint64_t{8} << 20;

// A UTF-8 parse input that reads `rope` chunk by chunk. The rope must outlive the parse; hand a
// copy of a buffer's rope to a background parse.
TSInput rope_parse_input(const Rope& rope);

}  // namespace vyr
