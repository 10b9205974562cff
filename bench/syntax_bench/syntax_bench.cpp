// Parse, re-parse, visible-row highlighting and outline of a 10,000-line Rust file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "symbols/outline.hpp"
#include "syntax/grammar.hpp"
#include "syntax/line_starts.hpp"
#include "syntax/tree_highlight.hpp"

namespace vyr {
namespace {

constexpr uint64_t kVisibleRows = 41;  // a 40-row window plus the extra row the render asks for

// Ten lines per item, every item distinct so no two subtrees are alike.
const std::string& rust_file() {
  static const std::string text = [] {
    std::string s;
    for (int i = 0; i < 1000; ++i) {
      const std::string n = std::to_string(i);
      s += "/// Holds the state of item " + n + ".\n";
      s += "#[derive(Debug, Clone)]\n";
      s += "pub struct Item" + n + " { value: u64, name: String }\n";
      s += "impl Item" + n + " {\n";
      s += "    pub fn compute(&self, factor: u64) -> Option<u64> {\n";
      s += "        let scaled = self.value.checked_mul(factor)?; // may overflow\n";
      s += "        println!(\"{} -> {}\", self.name, scaled);\n";
      s += "        if scaled > " + n + " { Some(scaled) } else { None }\n";
      s += "    }\n";
      s += "}\n";
    }
    return s;
  }();
  return text;
}

void BM_FullParse(benchmark::State& state) {
  const std::string& text = rust_file();
  for (auto _ : state) {
    UniqueTree tree = parse_tree(Language::Rust, text, nullptr);
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FullParse)->Unit(benchmark::kMillisecond);

// The runtime reading one contiguous string: the baseline for the reader callback above.
void BM_FullParseString(benchmark::State& state) {
  const std::string& text = rust_file();
  UniqueParser parser(ts_parser_new());
  ts_parser_set_language(parser.get(), grammar_for(Language::Rust));
  for (auto _ : state) {
    UniqueTree tree(ts_parser_parse_string(parser.get(), nullptr, text.data(), text.size()));
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FullParseString)->Unit(benchmark::kMillisecond);

// One typed character in the middle of the file, handed the edited previous tree.
void BM_ReparseAfterKeystroke(benchmark::State& state) {
  const std::string& text = rust_file();
  const UniqueTree base = parse_tree(Language::Rust, text, nullptr);
  const auto starts = line_starts(text);
  const uint32_t row = 5005;  // inside an identifier in a function body
  const auto at = static_cast<uint32_t>(starts[row] + 14);
  std::string edited(text, 0, at);
  edited.push_back('x');
  edited.append(text, at);
  const TSInputEdit edit{at, at, at + 1, {row, 14}, {row, 14}, {row, 15}};
  for (auto _ : state) {
    UniqueTree old = copy_tree(base.get());
    ts_tree_edit(old.get(), &edit);
    UniqueTree tree = parse_tree(Language::Rust, edited, old.get());
    benchmark::DoNotOptimize(tree.get());
  }
}
BENCHMARK(BM_ReparseAfterKeystroke)->Unit(benchmark::kMicrosecond);

void BM_HighlightVisibleRows(benchmark::State& state) {
  const std::string& text = rust_file();
  const UniqueTree tree = parse_tree(Language::Rust, text, nullptr);
  const auto starts = line_starts(text);
  for (auto _ : state) {
    auto rows = highlight_lines_with_tree(text, starts, ts_tree_root_node(tree.get()),
                                          Language::Rust, 5000, 5000 + kVisibleRows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_HighlightVisibleRows)->Unit(benchmark::kMicrosecond);

void BM_HighlightVisibleRowsLexically(benchmark::State& state) {
  const std::string& text = rust_file();
  const auto starts = line_starts(text);
  for (auto _ : state) {
    auto rows = highlight_lines_lexically(text, starts, Language::Rust, 5000, 5000 + kVisibleRows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_HighlightVisibleRowsLexically)->Unit(benchmark::kMicrosecond);

void BM_Outline(benchmark::State& state) {
  const std::string& text = rust_file();
  const UniqueTree tree = parse_tree(Language::Rust, text, nullptr);
  const auto starts = line_starts(text);
  for (auto _ : state) {
    std::vector<OutlineSymbol> symbols;
    extract_symbols(ts_tree_root_node(tree.get()), Language::Rust, text, starts, 0, symbols);
    sort_symbols(symbols);
    benchmark::DoNotOptimize(symbols.data());
  }
}
BENCHMARK(BM_Outline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vyr

BENCHMARK_MAIN();
