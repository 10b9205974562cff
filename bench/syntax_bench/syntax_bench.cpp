// Parse, re-parse, visible-row highlighting and outline of a 10,000-line Rust file, and
// re-parse after a keystroke in 10,000-line files of other languages.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "buffer/buffer.hpp"
#include "symbols/outline.hpp"
#include "syntax/grammar.hpp"
#include "syntax/line_starts.hpp"
#include "syntax/tree_highlight.hpp"
#include "../common/rust_source.hpp"

namespace vyr {
namespace {

constexpr uint64_t kVisibleRows = 41;  // a 40-row window plus the extra row the render asks for

// 10,000 lines.
const std::string& rust_file() {
  static const std::string text = bench::rust_items(1000);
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

// One character typed into `text` at byte `at`: the edited text and the matching tree edit.
struct Keystroke {
  std::string edited;
  TSInputEdit edit;
};

Keystroke type_at(const std::string& text, uint32_t at) {
  uint32_t row = 0;
  uint32_t column = 0;
  for (uint32_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++row;
      column = 0;
    } else {
      ++column;
    }
  }
  Keystroke k{std::string(text, 0, at) + 'x' + std::string(text, at),
              {at, at, at + 1, {row, column}, {row, column}, {row, column + 1}}};
  return k;
}

// Re-parses after one character typed at byte `at`, handed the edited previous tree.
void reparse_after_typing(benchmark::State& state, Language language, const std::string& text,
                          uint32_t at) {
  const UniqueTree base = parse_tree(language, text, nullptr);
  const Keystroke k = type_at(text, at);
  for (auto _ : state) {
    UniqueTree old = copy_tree(base.get());
    ts_tree_edit(old.get(), &k.edit);
    UniqueTree tree = parse_tree(language, k.edited, old.get());
    benchmark::DoNotOptimize(tree.get());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

// One typed character in the middle of the file.
void BM_ReparseAfterKeystroke(benchmark::State& state) {
  const std::string& text = rust_file();
  const auto starts = line_starts(text);
  const uint32_t row = 5005;  // inside an identifier in a function body
  reparse_after_typing(state, Language::Rust, text, static_cast<uint32_t>(starts[row] + 14));
}
BENCHMARK(BM_ReparseAfterKeystroke)->Unit(benchmark::kMicrosecond);

// The same items inside one module, as many crates hold them, and the same keystroke.
void BM_ReparseAfterKeystrokeInModule(benchmark::State& state) {
  std::string text = "mod items {\n";
  const std::string& items = rust_file();
  for (size_t start = 0; start < items.size();) {
    const size_t end = items.find('\n', start) + 1;
    text += "    " + items.substr(start, end - start);
    start = end;
  }
  text += "}\n";
  const auto starts = line_starts(text);
  reparse_after_typing(state, Language::Rust, text, static_cast<uint32_t>(starts[5006] + 18));
}
BENCHMARK(BM_ReparseAfterKeystrokeInModule)->Unit(benchmark::kMicrosecond);

// The same keystroke with the runtime alone (one parser, one contiguous string): the baseline
// that separates the runtime's own re-parse cost from ours.
void BM_ReparseAfterKeystrokeRuntimeOnly(benchmark::State& state) {
  const std::string& text = rust_file();
  UniqueParser parser(ts_parser_new());
  ts_parser_set_language(parser.get(), grammar_for(Language::Rust));
  const UniqueTree base(ts_parser_parse_string(parser.get(), nullptr, text.data(), text.size()));
  const auto starts = line_starts(text);
  const Keystroke k = type_at(text, static_cast<uint32_t>(starts[5005] + 14));
  for (auto _ : state) {
    UniqueTree old = copy_tree(base.get());
    ts_tree_edit(old.get(), &k.edit);
    UniqueTree tree(ts_parser_parse_string(parser.get(), old.get(), k.edited.data(),
                                           static_cast<uint32_t>(k.edited.size())));
    benchmark::DoNotOptimize(tree.get());
  }
}
BENCHMARK(BM_ReparseAfterKeystrokeRuntimeOnly)->Unit(benchmark::kMicrosecond);

// The editor's path: Buffer::edit edits the tree, the parse reads the rope chunk by chunk.
// Iterations alternate typing a character and deleting it, so every one is a keystroke.
void BM_ReparseAfterKeystrokeThroughBuffer(benchmark::State& state) {
  Buffer buffer = Buffer::from_text("bench.rs", rust_file());
  const auto read = [&buffer](uint64_t offset) {
    auto [chunk, chunk_start] = buffer.rope().chunk_at_byte(offset);
    return chunk.substr(offset - chunk_start);
  };
  buffer.set_tree(parse_tree(Language::Rust, read, nullptr));
  const uint64_t at = buffer.offset_of(5006, 15);
  bool typed = false;
  for (auto _ : state) {
    if (typed) {
      buffer.edit(at, at + 1, "");
    } else {
      buffer.edit(at, at, "x");
    }
    typed = !typed;
    UniqueTree tree = parse_tree(Language::Rust, read, buffer.tree());
    buffer.set_tree(std::move(tree));
  }
}
BENCHMARK(BM_ReparseAfterKeystrokeThroughBuffer)->Unit(benchmark::kMicrosecond);

// 10,000-line files of other languages, 1,000 items of ten lines each, so that the figures
// compare across grammars: the runtime's re-parse cost grows with the number of siblings.
std::string other_file(Language language) {
  std::string s;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    switch (language) {
      case Language::Json:
        s += std::string(i == 0 ? "[\n" : ",\n") + "  {\n";
        s += "    \"id\": " + n + ",\n";
        s += "    \"name\": \"item " + n + "\",\n";
        s += "    \"scaled\": true,\n";
        s += "    \"tags\": [\"a\", \"b\", \"c\"],\n";
        s += "    \"owner\": { \"name\": \"owner " + n + "\", \"email\": \"o" + n + "@example.com\" },\n";
        s += "    \"score\": " + n + ".5,\n";
        s += "    \"note\": null,\n";
        s += "    \"deleted\": false\n";
        s += "  }";
        break;
      case Language::Python:
        s += "class Item" + n + ":\n";
        s += "    \"\"\"Holds the state of item " + n + ".\"\"\"\n\n";
        s += "    def compute(self, factor):\n";
        s += "        scaled = self.value * factor  # may overflow\n";
        s += "        print(f\"{self.name} -> {scaled}\")\n";
        s += "        if scaled > " + n + ":\n";
        s += "            return scaled\n";
        s += "        return None\n\n";
        break;
      default:  // TypeScript
        s += "/** Holds the state of item " + n + ". */\n";
        s += "export class Item" + n + " {\n";
        s += "  constructor(private value: number, private name: string) {}\n";
        s += "  compute(factor: number): number | undefined {\n";
        s += "    const scaled = this.value * factor; // may overflow\n";
        s += "    console.log(`${this.name} -> ${scaled}`);\n";
        s += "    if (scaled > " + n + ") { return scaled; }\n";
        s += "    return undefined;\n";
        s += "  }\n";
        s += "}\n";
        break;
    }
  }
  if (language == Language::Json) s += "\n]\n";
  return s;
}

// A character typed inside the word "scaled" of the middle item.
void reparse_other(benchmark::State& state, Language language) {
  const std::string text = other_file(language);
  reparse_after_typing(state, language, text,
                       static_cast<uint32_t>(text.find("scaled", text.size() / 2) + 3));
}
BENCHMARK_CAPTURE(reparse_other, json, Language::Json)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reparse_other, python, Language::Python)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(reparse_other, typescript, Language::TypeScript)->Unit(benchmark::kMicrosecond);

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
