#pragma once

#include <tree_sitter/api.h>

#include <cstdint>

#include "base/c_handle.hpp"
#include "buffer/rope.hpp"

namespace vyr {

// An owned tree-sitter tree.
using SyntaxTree = CHandle<TSTree, ts_tree_delete>;

// Tree-sitter offsets are 32-bit: no tree is kept for texts this long or longer.
inline constexpr uint64_t kMaxSyntaxTreeBytes = uint64_t{1} << 32;

// A UTF-8 parse input that reads `rope` chunk by chunk. The rope must outlive the parse; hand a
// copy of a buffer's rope to a background parse.
TSInput rope_parse_input(const Rope& rope);

}  // namespace vyr
