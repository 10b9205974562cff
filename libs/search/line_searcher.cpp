/*
 * Searches a file for matching lines and passes each to a sink with its number, counted from 1.
 * Blocks are appended to one buffer, and only its complete lines are searched; the unfinished tail
 * stays at the front until a later block or the end of the file completes it. The line number is
 * carried across these calls, so every line must be counted exactly once.
 */
#include "search/line_searcher.hpp"

#include <algorithm>
#include <cstring>

#include "base/byte_count.hpp"
#include "search/block_reader.hpp"

namespace vyr::search {
namespace {

enum class Flow { Continue, Stop };

// Every block is counted through, hit or not: with byte-wide partial sums the loop vectorises.
std::uint64_t count_newlines(std::string_view text) {
  return count_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     [](unsigned char b) { return b == '\n'; });
}

// Searches whole lines of `block`; `line_number` is the number of its first line and moves past it.
std::expected<Flow, std::string> search_lines(std::string_view block, std::uint64_t& line_number,
                                              LineMatcher& matcher, const LineSink& sink) {
  std::size_t pos = 0;
  while (pos < block.size()) {
    auto candidate = matcher.next_candidate(block, pos);
    if (!candidate) return std::unexpected(candidate.error());
    if (*candidate >= block.size()) break;
    const auto before = block.substr(pos, *candidate - pos);
    const auto last_break = before.rfind('\n');
    const auto line_start = last_break == std::string_view::npos ? pos : pos + last_break + 1;
    line_number += count_newlines(block.substr(pos, line_start - pos));
    const auto newline = block.find('\n', *candidate);
    const auto line_end = newline == std::string_view::npos ? block.size() : newline + 1;
    const auto line = block.substr(line_start, line_end - line_start);
    // A candidate is only a possibility, so the line is checked by itself, without its newline;
    // the sink still receives the newline.
    auto found = matcher.find(line.ends_with('\n') ? line.substr(0, line.size() - 1) : line, 0);
    if (!found) return std::unexpected(found.error());
    if (*found && !sink(line_number, line)) return Flow::Stop;
    ++line_number;
    pos = line_end;
  }
  line_number += count_newlines(block.substr(pos));
  return Flow::Continue;
}

}  // namespace

std::expected<void, std::string> search_file(const std::filesystem::path& path, LineMatcher& matcher,
                                             const LineSink& sink, std::string& buffer) {
  auto reader = BlockReader::open(path);
  if (!reader) return std::unexpected(reader.error());
  buffer.clear();
  std::uint64_t line_number = 1;
  for (;;) {
    const auto old_size = buffer.size();
    auto read = reader->read_block(buffer);
    if (!read) return std::unexpected(read.error());
    if (*read == 0) {
      // At the end, what remains is a last line without a newline, or nothing.
      auto flow = search_lines(buffer, line_number, matcher, sink);
      if (!flow) return std::unexpected(flow.error());
      return {};
    }
    // A NUL byte ends the search without an error, though lines already sent to the sink stand.
    if (std::memchr(buffer.data() + old_size, '\0', *read) != nullptr) return {};
    // What was kept from the last block holds no "\n", so only the new data can end a line.
    const auto new_data = std::string_view(buffer).substr(old_size);
    const auto break_in_new = new_data.rfind('\n');
    if (break_in_new == std::string_view::npos) continue;
    const auto last_break = old_size + break_in_new;
    auto flow = search_lines(std::string_view(buffer).substr(0, last_break + 1), line_number, matcher, sink);
    if (!flow) return std::unexpected(flow.error());
    if (*flow == Flow::Stop) return {};
    // The kept tail becomes the start of the next search, so that search begins at a line start.
    buffer.erase(0, last_break + 1);
  }
}

}  // namespace vyr::search
