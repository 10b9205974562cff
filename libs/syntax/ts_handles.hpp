#pragma once

#include <tree_sitter/api.h>

#include "base/c_handle.hpp"
#include "buffer/syntax_tree.hpp"

namespace vyr {

using UniqueParser = CHandle<TSParser, ts_parser_delete>;

// One owner type for trees, so a parsed tree is handed to a Buffer without re-wrapping.
using UniqueTree = SyntaxTree;

// A cheap shared copy of a tree (tree-sitter trees are reference counted); null gives null.
inline UniqueTree copy_tree(const TSTree* tree) {
  return UniqueTree(tree != nullptr ? ts_tree_copy(tree) : nullptr);
}

// Owns a TSTreeCursor, whose node stack lives on the heap: walks with it never recurse.
class TreeCursor {
 public:
  explicit TreeCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
  ~TreeCursor() { ts_tree_cursor_delete(&cursor_); }
  TreeCursor(const TreeCursor&) = delete;
  TreeCursor& operator=(const TreeCursor&) = delete;

  TSNode node() const { return ts_tree_cursor_current_node(&cursor_); }
  bool goto_first_child() { return ts_tree_cursor_goto_first_child(&cursor_); }
  bool goto_next_sibling() { return ts_tree_cursor_goto_next_sibling(&cursor_); }
  bool goto_parent() { return ts_tree_cursor_goto_parent(&cursor_); }
  // Moves to the first child that ends after `byte`; false when there is none.
  bool goto_first_child_for_byte(uint32_t byte) {
    return ts_tree_cursor_goto_first_child_for_byte(&cursor_, byte) >= 0;
  }

 private:
  TSTreeCursor cursor_;
};

}  // namespace vyr
