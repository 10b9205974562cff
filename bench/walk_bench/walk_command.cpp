// The workspace scan as a command, so that it can be measured as a process beside `rg --files`:
//   vyr-walk-command FOLDER
// Lists the folder as a window's workspace scan does (every entry, ignored ones flagged) and prints
// the path of every file the ignore rules keep, one a line, in path order.
#include <cstdio>

#include "app_root/workspace_scan.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vyr-walk-command FOLDER\n", stderr);
    return 2;
  }
  const auto scan = vyr::scan_workspace(argv[1]);
  if (!scan) {
    std::fprintf(stderr, "vyr-walk-command: %s\n", scan.error().c_str());
    return 1;
  }
  static char out_buffer[1 << 18];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  for (const auto& entry : scan->entries) {
    if (!entry.is_file || entry.excluded) continue;
    std::fwrite(entry.path.data(), 1, entry.path.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}
