/*
 * Follows documents handed over by the desktop from raw URL to open request. A URL is decoded to a
 * local path or refused, and a list of them can be reduced to the usable UTF-8 paths. Entries wait
 * in a queue until a launch takes the first one, which replaces the whole command line request if
 * it names something on disk. The rest stay queued in order for a later take_all().
 */
#include "main/open_urls.hpp"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Only file URLs are decoded, so a plain path keeps its "%20". An escape needs two hex digits of
// either case: "%4a%4A" becomes "JJ", while "%zz", "%4g" and a cut-off "%4" stay as written. The
// host may be empty or localhost in any case.
TEST(PathFromOpenUrl, DecodesLocalFileUrlsAndPassesPlainPaths) {
  struct Case {
    // A std::string with an explicit length carries the NUL in "/a\0b"; a C string would end at
    // "/a" and look valid.
    std::string url;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///Users/a/My%20File.txt", "/Users/a/My File.txt"},
      {"file:///a/100%", "/a/100%"},
      {"file:///a/%4", "/a/%4"},
      {"file:///a/%zz%4g", "/a/%zz%4g"},
      {"file:///a/%4a%4A", "/a/JJ"},
      {"file:///a/%C3%A9", "/a/\xc3\xa9"},
      {"file:///a/%FF", "/a/\xff"},
      {"file://localhost/a", "/a"},
      {"file://LocalHost/a", "/a"},
      {"/plain/My%20File.txt", "/plain/My%20File.txt"},
      {"relative/a.txt", "relative/a.txt"},
      // Another machine's file, or no path at all.
      {"file://example.com/a", std::nullopt},
      {"file://localhost.evil/a", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file://", std::nullopt},
      // A NUL would end the path early at the system call.
      {"file:///a%00/b", std::nullopt},
      {std::string("/a\0b", 4), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto path = path_from_open_url(c.url);
    EXPECT_EQ(path ? std::optional(path->native()) : std::nullopt, c.path) << c.url;
  }
}

TEST(ArgsToStrings, KeepsUsableUtf8PathsInOrder) {
  // The bytes 0xFF and 0xFE are never valid UTF-8, so the first and last entries go, although
  // decoding alone accepts "%FF". The third names another host.
  const std::vector<std::string> urls = {"file:///a%FFb", "/ok", "file://host/x", "file:///b%20c",
                                         "rel\xfe"};
  EXPECT_EQ(args_to_strings(urls), (std::vector<std::string>{"/ok", "/b c"}));
}

class TakeOpenRequest : public ::testing::Test {
 protected:
  TakeOpenRequest() {
    fs::create_directories(temp_ / "folder");
    temp_.write("folder/a.txt", "a");
    // Every field is set, so one lost or replaced on the way shows up in expect_command_line().
    command_line_.root = temp_ / "cli";
    command_line_.file = temp_ / "cli/main.rs";
    command_line_.line = 3;
    command_line_.diff = "HEAD~1";
  }

  void expect_command_line(const OpenRequest& request) const {
    EXPECT_EQ(request.root, command_line_.root);
    EXPECT_EQ(request.file, command_line_.file);
    EXPECT_EQ(request.line, command_line_.line);
    EXPECT_EQ(request.diff, command_line_.diff);
  }

  testing::TempDir temp_;
  OpenRequest command_line_;
  PendingOpenUrls queue_;
};

TEST_F(TakeOpenRequest, EmptyQueueKeepsTheCommandLineRequest) {
  expect_command_line(take_open_request(queue_, command_line_));
}

TEST_F(TakeOpenRequest, FirstExistingFileReplacesTheRequestAndTheRestStayQueued) {
  // The native path starts with "/", so the URL gets its three slashes and an empty host.
  const std::vector<std::string> urls = {"file://" + (temp_ / "folder/a.txt").native(), "/second",
                                         "/third"};
  queue_.append(urls);
  auto request = take_open_request(queue_, command_line_);
  EXPECT_EQ(request.root, temp_ / "folder");
  EXPECT_EQ(request.file, temp_ / "folder/a.txt");
  // The line and diff given on the command line do not carry over to the queued document.
  EXPECT_FALSE(request.line || request.diff);
  EXPECT_EQ(queue_.take_all(), (std::vector<std::string>{"/second", "/third"}));
}

TEST_F(TakeOpenRequest, ExistingFolderBecomesTheRoot) {
  const std::vector<std::string> urls = {(temp_ / "folder").native()};
  queue_.append(urls);
  auto request = take_open_request(queue_, command_line_);
  EXPECT_EQ(request.root, temp_ / "folder");
  EXPECT_FALSE(request.file);
  EXPECT_TRUE(queue_.take_all().empty());
}

TEST_F(TakeOpenRequest, UnusableFirstEntryIsDroppedAndTheCommandLineWins) {
  // One entry is absent from disk, one is on another host and one holds an encoded NUL.
  for (std::string first : {(temp_ / "missing.txt").native(), std::string("file://host/etc"),
                            "file://" + (temp_ / "folder/a.txt").native() + "%00"}) {
    // The second entry could be opened, so skipping ahead to it instead of falling back to the
    // command line would fail the check.
    const std::vector<std::string> urls = {first, (temp_ / "folder/a.txt").native()};
    queue_.append(urls);
    expect_command_line(take_open_request(queue_, command_line_));
    // Taking everything also empties the queue for the next round of the loop.
    EXPECT_EQ(queue_.take_all(), (std::vector<std::string>{(temp_ / "folder/a.txt").native()}))
        << first;
  }
}

TEST_F(TakeOpenRequest, DocumentsQueuedBeforeLaunchReachTheProcessWideQueue) {
  const std::vector<std::string> urls = {(temp_ / "folder/a.txt").native(), "/later"};
  queue_open_urls(urls);
  auto request = take_open_request(pending_open_urls(), command_line_);
  EXPECT_EQ(request.file, temp_ / "folder/a.txt");
  // This queue outlives the test, so draining it keeps "/later" from reaching another test in the
  // same process.
  EXPECT_EQ(pending_open_urls().take_all(), (std::vector<std::string>{"/later"}));
}

}  // namespace
}  // namespace vyr
