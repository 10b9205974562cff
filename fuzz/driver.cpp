// The main of every fuzz target where libFuzzer cannot be used: no compiler here builds both
// libFuzzer and the project (clang 14 lacks <expected>). It replays the inputs in the files and
// folders it is given; with --mutate SECONDS it then keeps mutating them for that long. When
// the code under test was built with -fsanitize-coverage=trace-pc (VYR_FUZZ_COVERAGE), inputs
// that reach code no earlier input reached join the pool, so the search is coverage-guided;
// otherwise it mutates the corpus blindly. A crash or sanitizer report is a finding: every input
// is copied into the shared mapping of ./fuzz-current before it runs, so that file holds the
// input of a crash whichever way the process ended; a run without a finding removes it.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

constexpr size_t kMaxInputBytes = 4096;
constexpr size_t kEdgeSlots = size_t{1} << 16;

// Which code the inputs so far reached, by the hash of the calling address.
uint8_t reached[kEdgeSlots];
size_t newly_reached = 0;

// ./fuzz-current, mapped: the size of the running input, then its bytes.
struct CurrentInput {
  uint64_t size;
  uint8_t bytes[kMaxInputBytes];
};
CurrentInput* current = nullptr;

void map_current_input() {
  int fd = ::open("fuzz-current", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, sizeof(CurrentInput)) != 0) std::abort();
  void* mapped = ::mmap(nullptr, sizeof(CurrentInput), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) std::abort();
  current = static_cast<CurrentInput*>(mapped);
}

void run(const Input& input) {
  if (current != nullptr) {
    current->size = input.size();
    if (!input.empty()) std::memcpy(current->bytes, input.data(), std::min(input.size(), kMaxInputBytes));
  }
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

void load(const std::filesystem::path& path, std::vector<Input>& pool) {
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      if (entry.is_regular_file()) load(entry.path(), pool);
    }
    return;
  }
  std::ifstream in(path, std::ios::binary);
  pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One to eight stacked edits: flip a bit, set an interesting byte, insert or delete a run,
// duplicate a run, or splice in a piece of another input.
Input mutate(const std::vector<Input>& pool, std::mt19937_64& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  Input out = pool[pick(pool.size())];
  static constexpr uint8_t kInteresting[] = {0,    1,    0x7F, 0x80, 0xBF, 0xC0, 0xE2, 0xED, 0xF0,
                                             0xF4, 0xFF, '\n', '\r', '"',  '\'', '[',  ']',  '=',
                                             '\\', '/',  '*',  '!',  '#',  '{',  ','};
  for (size_t edits = 1 + pick(8); edits > 0; --edits) {
    size_t at = pick(out.size() + 1);
    switch (pick(6)) {
      case 0:
        if (!out.empty()) out[pick(out.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:
        if (!out.empty()) out[pick(out.size())] = kInteresting[pick(std::size(kInteresting))];
        break;
      case 2:
        out.insert(out.begin() + static_cast<ptrdiff_t>(at), 1 + pick(4), kInteresting[pick(std::size(kInteresting))]);
        break;
      case 3:
        if (at < out.size())
          out.erase(out.begin() + static_cast<ptrdiff_t>(at),
                    out.begin() + static_cast<ptrdiff_t>(std::min(out.size(), at + 1 + pick(16))));
        break;
      case 4: {
        if (at >= out.size()) break;
        Input run(out.begin() + static_cast<ptrdiff_t>(at),
                  out.begin() + static_cast<ptrdiff_t>(std::min(out.size(), at + 1 + pick(32))));
        out.insert(out.begin() + static_cast<ptrdiff_t>(pick(out.size() + 1)), run.begin(), run.end());
        break;
      }
      default: {
        const Input& other = pool[pick(pool.size())];
        if (other.empty()) break;
        size_t from = pick(other.size());
        size_t len = 1 + pick(std::min<size_t>(other.size() - from, 64));
        out.insert(out.begin() + static_cast<ptrdiff_t>(at), other.begin() + static_cast<ptrdiff_t>(from),
                   other.begin() + static_cast<ptrdiff_t>(from + len));
      }
    }
  }
  if (out.size() > kMaxInputBytes) out.resize(kMaxInputBytes);
  return out;
}

}  // namespace

// Called by code built with -fsanitize-coverage=trace-pc at every edge it takes.
extern "C" void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  uint8_t& slot = reached[(pc ^ (pc >> 16)) % kEdgeSlots];
  if (slot == 0) {
    slot = 1;
    ++newly_reached;
  }
}

int main(int argc, char** argv) {
  std::vector<Input> pool;
  double seconds = 0;
  uint64_t seed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--mutate" && i + 1 < argc) {
      seconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      load(argv[i], pool);
    }
  }
  for (const Input& input : pool) run(input);
  std::printf("replayed %zu inputs\n", pool.size());
  std::fflush(stdout);
  if (seconds <= 0) return 0;
  if (pool.empty()) pool.emplace_back();
  map_current_input();

  std::mt19937_64 rng(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (int batch = 0; batch < 256; ++batch, ++runs) {
      Input input = mutate(pool, rng);
      size_t before = newly_reached;
      run(input);
      if (newly_reached != before) pool.push_back(std::move(input));
    }
  }
  ::unlink("fuzz-current");
  std::printf("seed %llu: %llu mutated runs, no finding; pool grew to %zu inputs, %zu code points reached\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(runs), pool.size(), newly_reached);
  return 0;
}
