#include "app_root/parse_job.hpp"

#include <string>
#include <utility>

#include "syntax/grammar.hpp"

namespace vyr {

ParseResult run_parse_job(ParseJob job) {
  ParseResult result{std::move(job.path), job.version, job.text, {}, {}};
  if (job.text.len_bytes() >= kMaxSyntaxTreeBytes) {
    return result;
  }
  const TextReader read = [&rope = job.text](uint64_t offset) {
    auto [chunk, chunk_start] = rope.chunk_at_byte(offset);
    return chunk.substr(offset - chunk_start);
  };
  result.tree = parse_tree(job.language, read, job.previous.get());
  if (!result.tree) {
    return result;
  }
  // Symbol names are cut from one contiguous copy; this runs off the UI thread for large texts.
  const std::string text = job.text.to_string();
  extract_symbols(ts_tree_root_node(result.tree.get()), job.language, text,
                  job.text.line_start_bytes(), 0, result.symbols);
  sort_symbols(result.symbols);
  result.folds = fold_ranges(result.symbols);
  return result;
}

}  // namespace vyr
