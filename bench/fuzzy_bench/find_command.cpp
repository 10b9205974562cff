// The file finder as a command, so that it can be measured as a process beside `fzf --filter`:
//   vyr-find-command QUERY < paths
// Reads one path a line, ranks them as the finder does and prints every matching path, best first.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "fuzzy/finder_candidates.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vyr-find-command QUERY < paths\n", stderr);
    return 2;
  }
  std::ios::sync_with_stdio(false);
  std::vector<std::string> paths;
  for (std::string line; std::getline(std::cin, line);) paths.push_back(std::move(line));
  const auto candidates = vyr::fuzzy::finder_candidates(paths, {}, {});
  const auto hits = vyr::fuzzy::file_finder_results(argv[1], candidates, candidates.size());
  static char out_buffer[1 << 18];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  for (const auto& hit : hits) {
    std::fwrite(hit.candidate->path.data(), 1, hit.candidate->path.size(), stdout);
    std::fputc('\n', stdout);
  }
  return hits.empty() ? 1 : 0;
}
