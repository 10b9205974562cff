/*
 * Writes the unified diff of two in-memory texts from a patch that libgit2 computes. A NUL byte in
 * either text ends the work early with a binary notice and zero counts; otherwise the counts come
 * from the patch's statistics and its hunks are appended after the header in order. Failing to
 * build the patch or to read a hunk or line from it is fatal, so callers get no error result.
 */
#include "git/unified_diff.hpp"

#include <string>

#include "base/fatal.hpp"
#include "git/libgit2.hpp"

namespace vyr {

namespace {

// The library, like git, gives a side without lines the number of the line before it; the
// readers of the text expect the line the change sits at.
size_t hunk_start(int start, size_t lines) {
  // A line added after three others arrives with old start 3 and 0 lines and is written "-4,0"; an
  // empty old text arrives with start 0 and is written "-1,0".
  return lines == 0 ? static_cast<size_t>(start) + 1 : static_cast<size_t>(start);
}

void append_hunk(std::string& text, git_patch* patch, size_t index) {
  const git_diff_hunk* hunk = nullptr;
  size_t line_count = 0;
  if (git_patch_get_hunk(&hunk, &line_count, patch, index) != 0) fatal("diff hunk out of range");
  text += "@@ -" + std::to_string(hunk_start(hunk->old_start, hunk->old_lines)) + "," +
          std::to_string(hunk->old_lines) + " +" + std::to_string(hunk_start(hunk->new_start, hunk->new_lines)) + "," +
          std::to_string(hunk->new_lines) + " @@\n";
  for (size_t i = 0; i < line_count; ++i) {
    const git_diff_line* line = nullptr;
    if (git_patch_get_line_in_hunk(&line, patch, index, i) != 0) fatal("diff line out of range");
    // The "no newline at end of file" markers are left out: every written line ends in a break.
    if (line->origin != GIT_DIFF_LINE_CONTEXT && line->origin != GIT_DIFF_LINE_ADDITION &&
        line->origin != GIT_DIFF_LINE_DELETION) {
      continue;
    }
    // For these three kinds libgit2's origin value is itself the prefix character: a space, "+" or
    // "-".
    text += line->origin;
    text.append(line->content, line->content_len);
    // Without this break, a removed last line "b" would run into the "+c" that follows it.
    if (line->content_len == 0 || line->content[line->content_len - 1] != '\n') text += '\n';
  }
}

std::string diff_header_line(std::string_view path) {
  const std::string name(path);
  return "diff --git a/" + name + " b/" + name + "\n";
}

}  // namespace

UnifiedDiff unified_diff_with_context(std::string_view path, std::string_view old_text, std::string_view new_text,
                                      uint32_t context) {
  UnifiedDiff diff;
  if (old_text.find('\0') != std::string_view::npos || new_text.find('\0') != std::string_view::npos) {
    diff.text = diff_header_line(path) + "Binary files differ\n";
    diff.binary = true;
    return diff;
  }
  ensure_libgit2();
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.context_lines = context;
  // Hunks join only when their context meets: four unchanged lines between two changes give one
  // hunk at context 2 and two hunks at context 1.
  options.interhunk_lines = 0;
  // Forcing text turns off the library's own binary detection, so the NUL check above alone
  // decides what counts as binary.
  options.flags = GIT_DIFF_FORCE_TEXT | GIT_DIFF_INDENT_HEURISTIC;
  git_patch* raw = nullptr;
  if (git_patch_from_buffers(&raw, old_text.data(), old_text.size(), nullptr, new_text.data(), new_text.size(), nullptr,
                             &options) != 0) {
    fatal("line diff of two texts failed (out of memory)");
  }
  GitPatch patch(raw);
  size_t added = 0;
  size_t removed = 0;
  git_patch_line_stats(nullptr, &added, &removed, patch.get());
  diff.added = static_cast<uint32_t>(added);
  diff.removed = static_cast<uint32_t>(removed);
  const std::string name(path);
  diff.text = diff_header_line(path) + "--- a/" + name + "\n+++ b/" + name + "\n";
  // Equal texts have no hunks and yield the header alone, not an empty text.
  for (size_t i = 0; i < git_patch_num_hunks(patch.get()); ++i) append_hunk(diff.text, patch.get(), i);
  return diff;
}

}  // namespace vyr
