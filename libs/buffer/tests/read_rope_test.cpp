// Reading a file in parts built on several threads: whatever falls at the cuts (a multi-byte
// char, a CR LF pair, invalid bytes), the result is that of reading it whole.
#include "buffer/read_rope.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "base/testing/temp_dir.hpp"
#include "base/unique_fd.hpp"

namespace vyr {
namespace {

// Part sizes from one byte (as many parts as there are threads) to one part for the whole file.
constexpr uint64_t kPartSizes[] = {1, 3, 7, uint64_t{1} << 40};

TEST(ReadRope, PartsJoinIntoTheWholeText) {
  testing::TempDir dir;
  const std::string pattern = "x😀é\r\n€\r\u2028ab\n";
  // Shifting the text by one byte at a time moves every cut across each kind of char.
  for (size_t lead = 0; lead < pattern.size(); ++lead) {
    std::string text(lead, 'a');
    for (int i = 0; i < 5; ++i) text += pattern;
    auto path = dir.write("text.txt", text);
    Rope whole(text);
    for (uint64_t part : kPartSizes) {
      SCOPED_TRACE(::testing::Message() << "lead " << lead << ", part " << part);
      auto rope = read_rope(path, part);
      ASSERT_TRUE(rope.has_value()) << rope.error();
      EXPECT_EQ(rope->text.to_string(), text);
      ASSERT_EQ(rope->text.len_lines(), whole.len_lines());
      for (uint64_t line = 0; line < whole.len_lines(); ++line)
        EXPECT_EQ(rope->text.line_to_char(line), whole.line_to_char(line));
    }
  }
}

TEST(ReadRope, InvalidBytesAreFoundWhereverTheCutsFall) {
  testing::TempDir dir;
  const std::string bad_pieces[] = {"\xFF", "\x80\x80\x80\x80", "\xE2\x82", "\xF0\x9F\x98"};
  for (const std::string& bad : bad_pieces) {
    for (size_t at : {size_t{0}, size_t{9}, size_t{20}}) {
      std::string text = "abcdefghijklmnopqrst";
      text.insert(at, bad);
      auto path = dir.write("bad.txt", text);
      for (uint64_t part : kPartSizes) {
        SCOPED_TRACE(::testing::Message() << "at " << at << ", part " << part);
        auto rope = read_rope(path, part);
        ASSERT_FALSE(rope.has_value());
        EXPECT_EQ(rope.error(), "stream did not contain valid UTF-8");
      }
    }
  }
}

TEST(ReadRope, EmptyAndMissingFiles) {
  testing::TempDir dir;
  auto empty = read_rope(dir.write("empty.txt", ""), 1);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->text.len_chars(), 0u);
  auto missing = read_rope(dir.path() / "missing.txt", 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// Devices, FIFOs, sockets and folders are refused without reading: /dev/zero never ends, and
// opening a FIFO would wait for a writer. A hang fails the test instead of stalling the run.
TEST(ReadRope, OnlyRegularFilesAreRead) {
  testing::TempDir dir;
  auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto socket_path = dir / "socket";
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_directory(dir / "folder");

  for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero"), socket_path, dir / "folder"}) {
    SCOPED_TRACE(path.string());
    auto read = std::async(std::launch::async, [&] { return read_rope(path, 1); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets a waiting open go on
      FAIL() << "reading did not finish";
    }
    auto rope = read.get();
    ASSERT_FALSE(rope.has_value());
    EXPECT_EQ(rope.error(), "not a regular file");
  }
}

}  // namespace
}  // namespace vyr
