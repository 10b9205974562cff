// The project search as a command, so that it can be measured as a process beside `rg -n`:
//   vyr-search-command [-j THREADS] [-i] [-F] [-w] PATTERN FOLDER
// Prints "path:line:text" for every matching line (no limit), files in no particular order.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "search/search.hpp"

int main(int argc, char** argv) {
  std::size_t threads = std::thread::hardware_concurrency();
  vyr::search::SearchOptions options{.regex = true};
  std::vector<std::string_view> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-j" && i + 1 < argc) {
      threads = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "-i") {
      options.match_case = false;
    } else if (arg == "-F") {
      options.regex = false;
    } else if (arg == "-w") {
      options.whole_word = true;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) {
    std::fputs("usage: vyr-search-command [-j THREADS] [-i] [-F] [-w] PATTERN FOLDER\n", stderr);
    return 2;
  }
  static char out_buffer[1 << 18];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  const vyr::search::SearchRequest request{std::nullopt, std::string(operands[1]), std::string(operands[0]), {}, {},
                                           options};
  const auto outcome =
      vyr::search::search_workspace(request, {}, threads, [](std::vector<vyr::search::SearchHit>& hits) {
        for (const auto& hit : hits)
          std::printf("%s:%llu:%s\n", hit.path.c_str(), static_cast<unsigned long long>(hit.line_number),
                      hit.text.c_str());
      });
  if (outcome.last_error) {
    std::fprintf(stderr, "vyr-search-command: %s\n", outcome.last_error->c_str());
    return 2;
  }
  return outcome.matching_lines > 0 ? 0 : 1;
}
