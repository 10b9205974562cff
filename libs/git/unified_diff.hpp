#pragma once

// Line diffs of two texts written as unified diff text, from the repository library's line diff
// (with its slider heuristics, so blocks of changed lines sit at natural boundaries).

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr {

struct UnifiedDiff {
  std::string text;
  uint32_t added = 0;
  uint32_t removed = 0;
  bool binary = false;
};

// The header "diff --git a/P b/P", "--- a/P", "+++ b/P", then hunks "@@ -a,b +c,d @@" with
// `context` lines around each change; changes at most twice `context` apart share a hunk. a and c
// are always the side's 0-based start plus 1, also for a side with no lines. A text holding a NUL
// byte makes the whole diff "Binary files differ".
UnifiedDiff unified_diff_with_context(std::string_view path, std::string_view old_text, std::string_view new_text,
                                      uint32_t context);

inline UnifiedDiff unified_diff(std::string_view path, std::string_view old_text, std::string_view new_text) {
  return unified_diff_with_context(path, old_text, new_text, 3);
}

}  // namespace vyr
