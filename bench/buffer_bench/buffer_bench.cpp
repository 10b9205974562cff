// The text core on a generated ~100 MB source-like file, next to libstdc++'s crope and a plain
// std::string doing the same work where they can. The baselines read the file as a careful
// program would: one buffer of the file's size, filled by as many threads as vyr uses, each
// validating its own part. Prints a table first (each row says which statistic it is), then runs
// the Google Benchmark cases.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ext/rope>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/utf8.hpp"
#include "buffer/block_pool.hpp"
#include "buffer/buffer.hpp"

// Live heap bytes, counted by usable size so that allocator rounding is included.
static std::atomic<int64_t> g_heap_bytes{0};

// Replacing the global operator counts the allocations of the standard containers too. A request
// for 0 bytes becomes 1, so a null from malloc can be taken as failure. Relaxed order is enough,
// because the counter guards no other data.
void* operator new(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_heap_bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
// The array forms forward to the single ones, so a block is counted once.
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  // The size must be read before the free, while the block is still valid. It is the same measure
  // that operator new added, so a block's two entries cancel out.
  g_heap_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The size passed in is ignored: it is the requested one, while the counter works with the usable
// size.
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

// Heap bytes plus the rope's own pooled chunks, counted whole as mapped.
int64_t live_bytes() { return g_heap_bytes.load() + static_cast<int64_t>(vyr::BlockPool::mapped_bytes()); }

using Clock = std::chrono::steady_clock;
using Crope = __gnu_cxx::crope;

// 104,857,600 bytes, which the table prints as 104.9 MB because it divides by 1e6.
constexpr size_t kTargetBytes = 100u << 20;
constexpr int kSamples = 20000;

// Lines of plausible code: indentation, keywords, identifiers, literals, comments.
std::string generate_source() {
  static const char* const kWords[] = {"let",      "fn",     "return", "match",  "if",   "else",   "value",
                                       "count",    "buffer", "index",  "result", "self", "offset", "line",
                                       "Some(x)",  "None",   "=>",     "=",      "+",    "&mut",   "vec![]",
                                       "\"text\"", "42",     "0x1f",   "// note"};
  // The fixed seed gives the same text on each run, so figures from different runs compare.
  std::mt19937 rng(42);
  std::string out;
  // The loop checks the size before a line, so the last line may pass the target. A line takes at
  // most 12 spaces, 10 words of 8 bytes with their space and a 4-byte end, 96 in all, so the 256
  // spare bytes prevent a reallocation.
  out.reserve(kTargetBytes + 256);
  while (out.size() < kTargetBytes) {
    out.append(4 * (rng() % 4), ' ');
    for (unsigned words = 2 + rng() % 9; words > 0; --words) {
      out += kWords[rng() % std::size(kWords)];
      out += ' ';
    }
    // About one line in 50 gets an é, one char but two bytes, so char offsets and byte offsets
    // drift apart along the file.
    out += rng() % 50 == 0 ? "é;\n" : ";\n";
  }
  return out;
}

struct Fixture {
  std::filesystem::path dir;
  std::filesystem::path path;
  uint64_t bytes = 0;
  uint64_t lines = 0;
};

// The file is generated on the first call and shared by later ones; main removes its folder at the
// end.
Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    made.dir = std::filesystem::temp_directory_path() / "vyr-buffer-bench";
    std::filesystem::create_directories(made.dir);
    made.path = made.dir / "generated.rs";
    std::string text = generate_source();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything opens it.
    std::ofstream(made.path, std::ios::binary) << text;
    made.bytes = text.size();
    // The text ends in a newline, and the added one counts the empty line after it.
    made.lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    return made;
  }();
  return f;
}

// Reads `size` bytes at `at` into `out`; false on a read error or a short file.
bool read_at(int fd, char* out, size_t size, off_t at) {
  while (size > 0) {
    // pread takes its own offset and leaves the descriptor's position alone, so several threads
    // can read through one descriptor. It may return less than asked for, hence the loop.
    const ssize_t got = ::pread(fd, out, size, at);
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the file ended before `size` bytes were read.
    if (got <= 0) return false;
    out += got;
    size -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

// The whole file in one string of its size, read and validated in parts on as many threads as
// vyr's own reader uses; each part starts at a char.
std::string read_validated(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) std::abort();
  const auto size = static_cast<size_t>(info.st_size);
  std::string data;
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned parts = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<bool> ok = true;
  // Hands out the buffer without zero-filling it first, which would add a pass over the whole file
  // to the baseline. The readers join when their vector goes out of scope, so the bytes are in
  // place before the string takes them over.
  data.resize_and_overwrite(size, [&](char* out, size_t) {
    std::vector<std::jthread> readers;
    for (unsigned i = 0; i < parts; ++i) {
      readers.emplace_back([&, i] {
        // The end of one part is computed as the start of the next, so no byte is skipped or read
        // twice: 10 bytes in 4 parts split at 0, 2, 5, 7 and 10.
        const size_t begin = size * i / parts;
        const size_t end = size * (i + 1) / parts;
        if (!read_at(fd, out + begin, end - begin, static_cast<off_t>(begin))) ok = false;
      });
    }
    return size;
  });
  ::close(fd);
  // Parts move past continuation bytes, so that each one starts at a char.
  std::vector<size_t> starts{0};
  for (unsigned i = 1; i < parts; ++i) {
    // Taking the previous start as the lower bound keeps the starts in order even when parts are
    // tiny; a part may then be empty.
    size_t at = std::max(starts.back(), size * i / parts);
    while (at < size && vyr::is_utf8_continuation(static_cast<unsigned char>(data[at]))) ++at;
    starts.push_back(at);
  }
  starts.push_back(size);
  {
    // The inner block joins the validators before `ok` is read below.
    std::vector<std::jthread> validators;
    for (unsigned i = 0; i < parts; ++i) {
      validators.emplace_back([&, i] {
        if (!vyr::is_valid_utf8(std::string_view(data).substr(starts[i], starts[i + 1] - starts[i]))) ok = false;
      });
    }
  }
  if (!ok) std::abort();
  return data;
}

vyr::Buffer open_buffer() {
  auto opened = vyr::Buffer::open(fixture().path);
  if (!opened) std::abort();
  return std::move(*opened);
}

// Median nanoseconds of `op(i)` over `samples` calls, each timed alone.
template <class Op>
double median_ns(int samples, Op op) {
  // Allocated before the loop, so that storing a time costs no allocation between samples.
  std::vector<double> times(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    auto start = Clock::now();
    op(i);
    times[static_cast<size_t>(i)] = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  // Puts just the middle element in its place, which is cheaper than a full sort. For an even
  // count it is the upper of the two middle values: index 10,000 of 20,000.
  std::nth_element(times.begin(), times.begin() + samples / 2, times.end());
  return times[static_cast<size_t>(samples / 2)];
}

// Offsets run from 0 to limit - 1, so the limit must not be 0. The same seed and limit give the
// same offsets again.
std::vector<uint64_t> random_offsets(uint64_t limit, int count, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> out(static_cast<size_t>(count));
  for (auto& o : out) o = rng() % limit;
  return out;
}

void print_row(const char* what, const char* vyr, const char* crope, const char* string) {
  std::printf("%-40s %14s %14s %14s\n", what, vyr, crope, string);
}

std::string fmt(const char* format, double value) {
  char buf[64];
  // Output beyond 63 characters would be cut off, not written past the buffer.
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

void print_open_and_memory() {
  const Fixture& f = fixture();
  std::printf("file: %.1f MB, %llu lines\n\n", static_cast<double>(f.bytes) / 1e6,
              static_cast<unsigned long long>(f.lines));
  print_row("figure", "vyr rope", "crope", "std::string");

  // Open times: the median of a few opens each; memory: what one open keeps, over the file size.
  constexpr int kOpens = 5;
  // The opened value is a temporary that dies inside the timed call, so the figure includes
  // freeing it. The other two open figures include that as well.
  const double vyr_open = median_ns(kOpens, [](int) { benchmark::DoNotOptimize(open_buffer()); }) / 1e9;
  const double string_open = median_ns(kOpens, [&](int) { benchmark::DoNotOptimize(read_validated(f.path)); }) / 1e9;
  const double crope_open = median_ns(kOpens,
                                      [&](int) {
                                        std::string raw = read_validated(f.path);
                                        Crope built(raw.data(), raw.size());
                                        benchmark::DoNotOptimize(built);
                                      }) /
                            1e9;

  // The base is taken anew before each of the three opens, so a figure leaves out what the earlier
  // ones still hold.
  int64_t base = live_bytes();
  vyr::Buffer buffer = open_buffer();
  double vyr_mem = static_cast<double>(live_bytes() - base) / static_cast<double>(f.bytes);

  base = live_bytes();
  std::string data = read_validated(f.path);
  double string_mem = static_cast<double>(live_bytes() - base) / static_cast<double>(f.bytes);

  base = live_bytes();
  Crope crope;
  {
    // The flat string is gone at the end of this block, before the heap is read, so the figure is
    // for the crope alone.
    std::string raw = read_validated(f.path);
    crope = Crope(raw.data(), raw.size());
  }
  double crope_mem = static_cast<double>(live_bytes() - base) / static_cast<double>(f.bytes);

  print_row("open (read, validate, build), median s", fmt("%.3f", vyr_open).c_str(), fmt("%.3f", crope_open).c_str(),
            fmt("%.3f", string_open).c_str());
  print_row("memory after one open / file size", fmt("%.3f", vyr_mem).c_str(), fmt("%.3f", crope_mem).c_str(),
            fmt("%.3f", string_mem).c_str());

  const vyr::Rope& rope_ref = buffer.rope();
  uint64_t chars = rope_ref.len_chars();
  std::vector<uint64_t> offsets = random_offsets(chars, kSamples, 1);
  // The crope and the string are addressed by byte and the rope by char, so they need offsets
  // drawn from their own lengths.
  std::vector<uint64_t> byte_offsets = random_offsets(data.size(), kSamples, 1);

  // The rope alone, owned by nobody else, as a caller that keeps no snapshot holds it.
  vyr::Rope rope(data);
  double vyr_insert = median_ns(kSamples, [&](int i) { rope.insert(offsets[static_cast<size_t>(i)], "x"); });
  // Runs after all the inserts, when the rope is 20,000 chars longer, so at + 1 stays within it
  // throughout. The crope's inserts and erases below are ordered the same way.
  double vyr_remove = median_ns(kSamples, [&](int i) {
    uint64_t at = offsets[static_cast<size_t>(i)];
    rope.remove(at, at + 1);
  });
  double crope_insert = median_ns(kSamples, [&](int i) { crope.insert(byte_offsets[static_cast<size_t>(i)], 'x'); });
  double crope_remove = median_ns(kSamples, [&](int i) { crope.erase(byte_offsets[static_cast<size_t>(i)], 1); });
  // A flat string moves the whole tail: a few samples are plenty.
  double string_insert = median_ns(50, [&](int i) { data.insert(byte_offsets[static_cast<size_t>(i)], 1, 'x'); });
  double string_remove = median_ns(50, [&](int i) { data.erase(byte_offsets[static_cast<size_t>(i)], 1); });
  print_row("rope 1-char insert, median us", fmt("%.3f", vyr_insert / 1e3).c_str(),
            fmt("%.3f", crope_insert / 1e3).c_str(), fmt("%.1f", string_insert / 1e3).c_str());
  print_row("rope 1-char remove, median us", fmt("%.3f", vyr_remove / 1e3).c_str(),
            fmt("%.3f", crope_remove / 1e3).c_str(), fmt("%.1f", string_remove / 1e3).c_str());

  // std::string's stand-in for lines: a line-start table built once (it would need rebuilding
  // after every edit); crope has no line index at all.
  std::vector<uint64_t> line_starts{0};
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] == '\n') line_starts.push_back(i + 1);
  // Taken from the buffer's rope, which has not been edited yet; the edits above went to the
  // separate `rope`.
  uint64_t lines = rope_ref.len_lines();
  std::vector<uint64_t> line_picks = random_offsets(lines, kSamples, 2);
  // Summing the results gives the lookups a visible use, so the compiler cannot drop them.
  uint64_t sink = 0;
  double vyr_c2l = median_ns(kSamples, [&](int i) { sink += rope_ref.char_to_line(offsets[static_cast<size_t>(i)]); });
  double vyr_l2c =
      median_ns(kSamples, [&](int i) { sink += rope_ref.line_to_char(line_picks[static_cast<size_t>(i)]); });
  double table_c2l = median_ns(kSamples, [&](int i) {
    uint64_t o = byte_offsets[static_cast<size_t>(i)];
    // Counts the line starts at or before the offset: with starts 0, 5 and 9, offset 6 gives 2.
    sink += static_cast<uint64_t>(std::upper_bound(line_starts.begin(), line_starts.end(), o) - line_starts.begin());
  });
  double table_l2c = median_ns(kSamples, [&](int i) {
    // The single-byte erases above may have removed newlines from `data`, so the table can be
    // shorter than the rope's line count; the clamp keeps the index inside it.
    sink += line_starts[std::min<size_t>(line_picks[static_cast<size_t>(i)], line_starts.size() - 1)];
  });
  double vyr_c2b = median_ns(kSamples, [&](int i) { sink += rope_ref.char_to_byte(offsets[static_cast<size_t>(i)]); });
  benchmark::DoNotOptimize(sink);
  print_row("char -> line, median us", fmt("%.3f", vyr_c2l / 1e3).c_str(), "n/a", fmt("%.3f", table_c2l / 1e3).c_str());
  print_row("line -> char, median us", fmt("%.3f", vyr_l2c / 1e3).c_str(), "n/a", fmt("%.3f", table_l2c / 1e3).c_str());
  print_row("char -> byte, median us", fmt("%.3f", vyr_c2b / 1e3).c_str(), "n/a", "n/a");

  // Buffer edits keep one shared snapshot each, so every edit copies its path in the rope.
  std::vector<uint64_t> edit_offsets = random_offsets(chars, 10000, 3);
  base = live_bytes();
  // Inserts and removes alternate, so the length goes between the original and one more. The
  // offsets were drawn below the original length and stay valid for all 10,000 edits.
  for (int i = 0; i < 10000; ++i) {
    uint64_t at = edit_offsets[static_cast<size_t>(i)];
    if (i % 2 == 0) {
      buffer.edit(at, at, "x");
    } else {
      buffer.edit(at, at + 1, "");
    }
  }
  // Growth of the rope's pool is counted by whole mapped chunks, so it shows in steps and not per
  // edit.
  double undo_mb = static_cast<double>(live_bytes() - base) / 1e6;
  // These inserts must come before the removes below, which use the same offsets and rely on the
  // longer text.
  double edit_insert = median_ns(kSamples, [&](int i) {
    uint64_t at = offsets[static_cast<size_t>(i)];
    buffer.edit(at, at, "x");
  });
  double edit_remove = median_ns(kSamples, [&](int i) {
    uint64_t at = offsets[static_cast<size_t>(i)];
    buffer.edit(at, at + 1, "");
  });
  print_row("Buffer::edit insert+snapshot, us", fmt("%.3f", edit_insert / 1e3).c_str(), "n/a", "n/a");
  print_row("Buffer::edit remove+snapshot, us", fmt("%.3f", edit_remove / 1e3).c_str(), "n/a", "n/a");
  print_row("10k edits + undo snapshots, MB (once)", fmt("%.1f", undo_mb).c_str(), "n/a", "n/a");
  std::printf("\n");
}

// The same measures as Google Benchmark cases (means per iteration).
void BM_OpenVyr(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(open_buffer());
  // Bytes per iteration are the file's size, which lets the library report a throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().bytes));
}
// The iteration count is fixed because one pass reads and builds the whole file.
BENCHMARK(BM_OpenVyr)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenCrope(benchmark::State& state) {
  for (auto _ : state) {
    // Reading and validating stay inside the timed loop, since the vyr case times its whole open
    // as well.
    std::string raw = read_validated(fixture().path);
    Crope crope(raw.data(), raw.size());
    benchmark::DoNotOptimize(crope);
  }
}
BENCHMARK(BM_OpenCrope)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenString(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_validated(fixture().path));
}
BENCHMARK(BM_OpenString)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InsertRemoveVyr(benchmark::State& state) {
  // The temporary Buffer is destroyed at the end of this statement, so the edits below are made on
  // a rope whose buffer is gone.
  vyr::Rope rope = open_buffer().rope();
  std::vector<uint64_t> offsets = random_offsets(rope.len_chars(), 4096, 4);
  size_t i = 0;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the index: 4096 & 4095 is 0. It costs less than a
    // division inside the timed loop.
    uint64_t at = offsets[i++ & 4095];
    rope.insert(at, "x");
    // Undoes the insert, so the length is the same after each iteration and the offsets hold
    // however many the library runs.
    rope.remove(at, at + 1);
  }
}
BENCHMARK(BM_InsertRemoveVyr);

void BM_InsertRemoveCrope(benchmark::State& state) {
  std::string raw = read_validated(fixture().path);
  Crope crope(raw.data(), raw.size());
  std::vector<uint64_t> offsets = random_offsets(crope.size(), 4096, 4);
  size_t i = 0;
  for (auto _ : state) {
    uint64_t at = offsets[i++ & 4095];
    crope.insert(at, 'x');
    crope.erase(at, 1);
  }
}
BENCHMARK(BM_InsertRemoveCrope);

void BM_BufferEditWithSnapshot(benchmark::State& state) {
  vyr::Buffer buffer = open_buffer();
  std::vector<uint64_t> offsets = random_offsets(buffer.char_count(), 4096, 5);
  size_t i = 0;
  for (auto _ : state) {
    uint64_t at = offsets[i++ & 4095];
    // Nothing is removed here, so the text grows by one char per iteration and the offsets stay in
    // range.
    buffer.edit(at, at, "x");
  }
}
// The snapshots pile up with the edits, so a fixed count bounds the memory the case uses.
BENCHMARK(BM_BufferEditWithSnapshot)->Iterations(20000);

void BM_CharToLineVyr(benchmark::State& state) {
  vyr::Buffer buffer = open_buffer();
  std::vector<uint64_t> offsets = random_offsets(buffer.char_count(), 4096, 6);
  size_t i = 0;
  // The lookups leave the rope unchanged, so the library may pick the number of iterations.
  for (auto _ : state) benchmark::DoNotOptimize(buffer.rope().char_to_line(offsets[i++ & 4095]));
}
BENCHMARK(BM_CharToLineVyr);

void BM_LineToCharVyr(benchmark::State& state) {
  vyr::Buffer buffer = open_buffer();
  // Drawn from the line count, so line_to_char gets existing lines.
  std::vector<uint64_t> lines = random_offsets(buffer.line_count(), 4096, 7);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(buffer.rope().line_to_char(lines[i++ & 4095]));
}
BENCHMARK(BM_LineToCharVyr);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  print_open_and_memory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Must come last: the open cases read the generated file by its path on each iteration.
  std::filesystem::remove_all(fixture().dir);
  return 0;
}
