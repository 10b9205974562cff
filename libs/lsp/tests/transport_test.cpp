// Framing over a real pipe: the header rules, the size bound, classification, the bytes written.

#include "lsp/transport.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"

namespace vyr {
namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// pipe() puts the reading end in fds[0] and the writing end in fds[1]. The check is an EXPECT
// because an ASSERT needs a function that returns void.
Pipe make_pipe() {
  std::array<int, 2> fds{};
  EXPECT_EQ(::pipe(fds.data()), 0);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Feeds `bytes` through a pipe from another thread and reads messages until the end or an
// error; gives the messages' JSON texts and the error text, if any.
struct ReadOutcome {
  std::vector<std::string> messages;
  // Stays empty when the stream ended without an error, so a case can tell a plain end from a
  // failure.
  std::string error;
};

ReadOutcome read_all(const std::string& bytes) {
  // The reader may stop early; the writer then meets a closed pipe, as the program does.
  ::signal(SIGPIPE, SIG_IGN);
  // Declared before the thread, which uses both the pipe and `bytes` by reference; the join below
  // must come before they go away.
  Pipe pipe = make_pipe();
  std::thread writer([&] {
    // The result is dropped on purpose: when the reader gives up early, this write is expected to
    // fail.
    [[maybe_unused]] auto written = write_all(pipe.write_end.get(), bytes, -1);
    pipe.write_end.reset();
  });
  ReadOutcome outcome;
  MessageReader reader(pipe.read_end.get());
  for (;;) {
    auto next = reader.next();
    if (!next) {
      outcome.error = next.error();
      break;
    }
    // An empty optional inside a good result is the end of the stream, not a failure.
    if (!*next) break;
    outcome.messages.push_back((*next)->dump());
  }
  pipe.read_end.reset();  // lets a writer stuck on a full pipe fail and finish
  writer.join();
  return outcome;
}

// Each case is a whole stream, so one row can hold several messages, and those read before an end
// or an error still count.
TEST(MessageReader, HeaderRules) {
  struct Case {
    std::string bytes;
    std::vector<std::string> messages;
    std::string error;
  };
  // The last Content-Length wins, even when it is unusable: 9 then 2 reads two bytes, but 2 then
  // -2 leaves no length at all. The header name must match in case. An end inside a header block
  // is a plain end, while an end inside a body is an error. The last row has 70 KiB without a line
  // feed, above the 64 KiB limit.
  const Case cases[] = {
      {"Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}", {"{}"}, ""},
      {"Content-Length:   7  \r\n\r\n[1,2,3]Content-Length: 1\r\n\r\n5", {"[1,2,3]", "5"}, ""},
      {"Content-Length: 2\n\n{}", {"{}"}, ""},
      {"Content-Length: 9\r\nContent-Length: 2\r\n\r\n{}", {"{}"}, ""},
      {"content-length: 2\r\n\r\n{}", {}, "missing Content-Length header"},
      {"Content-Length: two\r\n\r\n{}", {}, "missing Content-Length header"},
      {"Content-Length: 2\r\nContent-Length: -2\r\n\r\n{}", {}, "missing Content-Length header"},
      {"\r\n{}", {}, "missing Content-Length header"},
      {"Content-Length: 10\r\n\r\n{}", {}, "failed to fill whole buffer"},
      {"X-Name: \xff\xfe\r\nContent-Length: 2\r\n\r\n{}", {}, "stream did not contain valid UTF-8"},
      {"", {}, ""},
      {"Content-Length: 2\r\n", {}, ""},  // the output ends inside the header block
      {"Content-Length: 2\r\n\r\n{}Content-Le", {"{}"}, ""},
      {std::string(70 * 1024, 'x'), {}, "LSP header line too long"},
  };
  for (const Case& c : cases) {
    ReadOutcome outcome = read_all(c.bytes);
    // Only the first 60 bytes are shown on failure, since one case is 70 KiB long.
    EXPECT_EQ(outcome.messages, c.messages) << c.bytes.substr(0, 60);
    EXPECT_EQ(outcome.error, c.error) << c.bytes.substr(0, 60);
  }
}

TEST(MessageReader, BadJsonFailsWithTheParserText) {
  // The length is right, so all three bytes are read and the failure comes from the parser, whose
  // text is passed on unchanged.
  ReadOutcome outcome = read_all("Content-Length: 3\r\n\r\n{]}");
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_TRUE(outcome.error.starts_with("[json.exception.parse_error.101]")) << outcome.error;
}

TEST(MessageReader, SixtyFourMebibytesIsTheLargestBody) {
  // A body of exactly the bound: a number after blanks, which the parser skips quickly.
  std::string body = std::string(kMaxMessageBytes - 1, ' ') + "7";
  // 67108864 is 64 * 1024 * 1024; the body is that many bytes less one of blanks, then the digit.
  ReadOutcome fits = read_all("Content-Length: 67108864\r\n\r\n" + body);
  ASSERT_EQ(fits.messages.size(), 1u);
  EXPECT_EQ(fits.messages[0], "7");
  EXPECT_EQ(fits.error, "");

  // One byte over the bound is refused from the header alone. The body is then still unread, so
  // the writer is held by the full pipe until read_all closes the reading end.
  ReadOutcome too_large = read_all("Content-Length: 67108865\r\n\r\n" + body + "a");
  EXPECT_TRUE(too_large.messages.empty());
  EXPECT_EQ(too_large.error, "LSP message too large: 67108865 bytes");
}

// Nothing is written to `output` and its writing end stays open, so neither data nor an end of
// stream can wake the reader; only the byte on `stop` can.
TEST(MessageReader, StopDescriptorEndsAWaitingRead) {
  Pipe output = make_pipe();
  Pipe stop = make_pipe();
  MessageReader reader(output.read_end.get(), stop.read_end.get());
  std::thread stopper([&] { EXPECT_TRUE(write_all(stop.write_end.get(), "x", -1)); });
  auto next = reader.next();
  stopper.join();
  ASSERT_TRUE(next);
  // A stop looks the same as the end of the stream: a good result that holds no message.
  EXPECT_FALSE(*next);
}

TEST(ClassifyMessage, ByMethodAndId) {
  using nlohmann::json;
  // This one has both an id and a method; the method decides, so it is not taken for a response.
  auto server_message = classify_message(json::parse(R"({"jsonrpc":"2.0","id":7,"method":"workspace/configuration",
                                                         "params":{"items":[]}})"));
  ASSERT_TRUE(server_message && std::holds_alternative<LspServerMessage>(*server_message));
  EXPECT_EQ(std::get<LspServerMessage>(*server_message).method, "workspace/configuration");
  EXPECT_EQ(std::get<LspServerMessage>(*server_message).params->dump(), R"({"items":[]})");

  auto notification = classify_message(json::parse(R"({"method":"window/logMessage"})"));
  ASSERT_TRUE(notification && std::holds_alternative<LspServerMessage>(*notification));
  // Absent params give an empty optional, not a JSON null.
  EXPECT_FALSE(std::get<LspServerMessage>(*notification).params);

  auto answer = classify_message(json::parse(R"({"id":4,"result":null})"));
  ASSERT_TRUE(answer && std::holds_alternative<LspResponse>(*answer));
  EXPECT_EQ(std::get<LspResponse>(*answer).id, 4u);
  // The optional is filled and holds a JSON null: a null result is still an answer, unlike a
  // result that is absent.
  ASSERT_TRUE(std::get<LspResponse>(*answer).result);
  EXPECT_TRUE(std::get<LspResponse>(*answer).result->is_null());
  EXPECT_FALSE(std::get<LspResponse>(*answer).error);

  // Zero is the lowest id accepted.
  auto refusal = classify_message(json::parse(R"({"id":0,"error":{"code":-1}})"));
  ASSERT_TRUE(refusal && std::holds_alternative<LspResponse>(*refusal));
  EXPECT_FALSE(std::get<LspResponse>(*refusal).result);
  EXPECT_EQ(std::get<LspResponse>(*refusal).error->dump(), R"({"code":-1})");

  // Parsed ids are stored as unsigned, but a number built from an int is stored as signed; this
  // covers that second form.
  EXPECT_TRUE(classify_message(json{{"id", 3}, {"result", 1}}));
  for (const char* dropped : {R"({"id":"4","result":1})", R"({"id":-1,"result":1})", R"({"id":1.5})",
                              R"({"method":5,"id":null})", R"({"result":1})", "[1]", "3"}) {
    // Dropped are ids that are a string, negative, fractional, null or absent, and messages that
    // are not objects. A method that is not a string does not count as one.
    EXPECT_FALSE(classify_message(json::parse(dropped))) << dropped;
  }
}

TEST(FrameMessage, ExactBytes) {
  auto bytes =
      frame_message({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/hover"}, {"params", {{"x", "é"}}}});
  ASSERT_TRUE(bytes);
  // The keys stand in alphabetical order because nlohmann::json sorts object keys, whatever order
  // they were given in.
  const std::string body = R"({"id":2,"jsonrpc":"2.0","method":"textDocument/hover","params":{"x":"é"}})";
  EXPECT_EQ(*bytes, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_TRUE(bytes->starts_with("Content-Length: 74\r\n"));  // bytes, not chars: "é" counts twice

  // The byte 0xff never occurs in UTF-8, so dump() throws and the exception must come back as an
  // error value.
  auto invalid = frame_message({{"text", std::string("\xff")}});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind, LspErrorKind::Json);
  EXPECT_TRUE(invalid.error().text.starts_with("LSP JSON error: [json.exception.type_error.316]"))
      << invalid.error().text;
}

// A document's text is escaped as it is written, never framed whole: the bytes must be exactly
// those of the whole message framed, for every char JSON escapes and across the rope's leaves
// and the writer's pieces.
TEST(WriteMessageWithText, WritesTheBytesOfTheWholeMessageFramed) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  std::string long_text;
  // Over 300,000 bytes, so the text is written in several pieces of about 64 KiB; chars of one to
  // four bytes are mixed in to fall across leaf borders.
  for (int i = 0; long_text.size() < 300'000; ++i) long_text += "line \"" + std::to_string(i) + "\"\t\\ é中😀\r\n";
  const std::vector<std::string> texts = {
      "", "fn main() {}\n", controls + "\x7f/\"\\", "é中😀 and \xf4\x8f\xbf\xbf", long_text};
  const nlohmann::json::json_pointer text_at("/params/textDocument/text");
  for (const std::string& text : texts) {
    nlohmann::json message = {{"jsonrpc", "2.0"},
                              {"method", "textDocument/didOpen"},
                              {"params",
                               {{"textDocument",
                                 {{"uri", "file:///a%20b.rs"}, {"languageId", "rust"}, {"version", 3}, {"text", ""}}}}}};
    // The expected bytes come from a copy with the text put in place and framed whole; `message`
    // keeps its empty text for the call under test.
    nlohmann::json whole = message;
    whole[text_at] = text;
    auto expected = frame_message(whole);
    ASSERT_TRUE(expected);

    Pipe pipe = make_pipe();
    std::string got;
    // Reads while the message is being written, since a long text does not fit in the pipe and the
    // write would otherwise never finish.
    std::thread reader([&] {
      std::array<char, 4096> buffer{};
      ssize_t n = 0;
      while ((n = ::read(pipe.read_end.get(), buffer.data(), buffer.size())) > 0) got.append(buffer.data(), n);
    });
    // Small leaves: the text is taken from many of them.
    auto written = write_message_with_text(pipe.write_end.get(), message, text_at, Rope(text, 16), -1);
    // Closing the writing end gives the reader its end of stream; without it the join would wait
    // forever.
    pipe.write_end.reset();
    reader.join();
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(got, *expected) << "text of " << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace vyr
