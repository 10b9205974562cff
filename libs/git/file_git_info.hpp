#pragma once

// The background job behind the active file's change marks and inline blame.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "git/blame.hpp"
#include "git/line_marks.hpp"

namespace vyr {

// Files longer than this many lines are not blamed.
inline constexpr uint64_t kBlameLineLimit = 2000;

struct FileGitInfoInputs {
  std::filesystem::path search_folder;  // where the repository is looked for
  std::filesystem::path path;           // the file, absolute
  uint64_t line_count = 0;              // of the buffer shown
  bool blame = false;
};

struct FileGitInfo {
  std::expected<LineMarks, std::string> line_marks;
  std::expected<BlameLines, std::string> blame_lines;  // empty when blame is off or the file too long
};

FileGitInfo file_git_info_job(const FileGitInfoInputs& inputs);

}  // namespace vyr
