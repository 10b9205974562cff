/*
 * Always reads the line marks, adding blame only on request and within the limit; each keeps its
 * own error.
 */
#include "git/file_git_info.hpp"

namespace vyr {

FileGitInfo file_git_info_job(const FileGitInfoInputs& inputs) {
  FileGitInfo info{file_line_marks(inputs.search_folder, inputs.path), BlameLines{}};
  if (inputs.blame && inputs.line_count <= kBlameLineLimit)
    info.blame_lines = file_blame(inputs.search_folder, inputs.path);
  return info;
}

}  // namespace vyr
