// The client against the stand-in server: message order and ids, the handshake, and the faults
// a server can have.

#include "lsp/client.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>

#include "base/file_url.hpp"
#include "base/testing/deadline.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "lsp/tests/lsp_test_support.hpp"

namespace vyr {
namespace {

using testing::events_until;
using testing::find_event;

// Gives each test its own folder, message log and gate path, and hands them to the test server
// through environment variables. Tests can then judge the client from both ends: by the events it
// reports and by what the server wrote to the log.
class StandInClient : public ::testing::Test {
 protected:
  std::unique_ptr<LspClient> start(const std::string& mode,
                                   std::chrono::milliseconds initialize_timeout = kInitializeTimeout) {
    // Must stay in scope across start_server, since the child process takes its mode and paths
    // from the environment it is started with.
    testing::ScopedEnv env({{"VYR_STAND_IN_MODE", mode},
                            {"VYR_STAND_IN_LOG", log_.string()},
                            {"VYR_STAND_IN_GATE", (dir_ / "gate").string()}});
    auto client =
        start_server(ServerSpec{"stand-in", VYR_LSP_STAND_IN, {}, "plaintext"}, dir_.path(), {}, initialize_timeout);
    EXPECT_TRUE(client) << (client ? "" : client.error().text);
    return client ? std::move(*client) : nullptr;
  }

  // Reads the log afresh on each call, so a result covers only what the server has logged by then.
  // An entry without a method shows up as an empty string.
  std::vector<std::string> logged_methods() const {
    std::vector<std::string> methods;
    for (const auto& m : testing::logged_messages(log_)) methods.push_back(m.value("method", ""));
    return methods;
  }

  testing::TempDir dir_;
  // Built from dir_, so it has to be declared after it: members are initialised in declaration
  // order.
  std::filesystem::path log_ = dir_ / "messages.log";
};

TEST_F(StandInClient, MessagesWaitForTheInitializeAnswerThenGoInOrder) {
  auto client = start("");
  const std::string uri = path_to_uri(dir_ / "a.txt");
  // Sent at once, before the server can have answered "initialize".
  ASSERT_TRUE(client->open_document(uri, "plaintext", 1, Rope("good\nbad line\n")));
  auto hover = client->send_request("textDocument/hover",
                                    {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 2}}}});
  ASSERT_TRUE(hover);
  // The ids start at 1 with "initialize"; the didOpen is a notification and uses none, so the
  // first request gets 2.
  EXPECT_EQ(*hover, 2u);

  // Waiting for the hover answer first means the server has taken in the messages before it, so
  // the log can be compared without polling.
  LspResponse answer = testing::response_to(*client, 2);
  EXPECT_EQ(answer.result->at("contents").at("value"), "stand-in hover at 1:2");
  EXPECT_EQ(logged_methods(),
            (std::vector<std::string>{"initialize", "initialized", "textDocument/didOpen", "textDocument/hover"}));
  auto logged = testing::logged_messages(log_);
  EXPECT_EQ(logged[0]["id"], 1);
  EXPECT_EQ(logged[0]["params"]["rootUri"], path_to_uri(dir_.path()));
  EXPECT_EQ(logged[0]["params"]["workspaceFolders"][0]["uri"], path_to_uri(dir_.path()));
  EXPECT_EQ(logged[0]["params"]["capabilities"]["textDocument"]["hover"]["contentFormat"],
            nlohmann::json({"markdown", "plaintext"}));
  // An empty object, not null or a missing field: indexing a missing key here would yield null and
  // fail the comparison.
  EXPECT_EQ(logged[1]["params"], nlohmann::json::object());
  EXPECT_EQ(logged[2]["params"]["textDocument"]["text"], "good\nbad line\n");
  EXPECT_EQ(logged[3]["id"], 2);
}

TEST_F(StandInClient, NotificationsArriveAsServerMessages) {
  auto client = start("");
  ASSERT_TRUE(client->open_document(path_to_uri(dir_ / "a.txt"), "plaintext", 1, Rope("bad")));
  auto events = events_until(*client, [](const auto& got) { return find_event<LspServerMessage>(got) != nullptr; });
  const LspServerMessage* published = find_event<LspServerMessage>(events);
  ASSERT_TRUE(published);
  EXPECT_EQ(published->method, "textDocument/publishDiagnostics");
  EXPECT_EQ(published->params->at("diagnostics").size(), 1u);
}

TEST_F(StandInClient, WaitingDidChangeIsReplacedByTheNewerOneInItsPlace) {
  auto client = start("gated");  // answers "initialize" once the gate opens: until then all waits
  const std::string a = path_to_uri(dir_ / "a.txt");
  const std::string b = path_to_uri(dir_ / "b.txt");
  ASSERT_TRUE(client->open_document(a, "plaintext", 1, Rope("1")));
  // Versions 2 to 499 make 498 changes per document, 996 in total, alternating between a and b.
  // Replacement therefore has to match on the document's uri, not just on the last message in the
  // queue.
  for (int version = 2; version < 500; ++version) {
    ASSERT_TRUE(client->change_document(a, version, Rope("a" + std::to_string(version))));
    ASSERT_TRUE(client->change_document(b, version, Rope("b" + std::to_string(version))));
  }
  auto hover = client->send_request("textDocument/hover",
                                    {{"textDocument", {{"uri", a}}}, {"position", {{"line", 0}, {"character", 0}}}});
  ASSERT_TRUE(hover);
  ASSERT_TRUE(client->change_document(a, 500, Rope("a500")));
  // The didOpen, one didChange per document and the request.
  EXPECT_EQ(client->waiting_messages(), 4u);

  dir_.write("gate", "");
  testing::response_to(*client, *hover);
  // Serves as an end marker: a change that was wrongly sent as well would be logged before it and
  // show in the size check.
  ASSERT_TRUE(client->send_request("shutdown", nlohmann::json::object()));
  // Seven are expected: initialize, initialized, didOpen, two didChange, hover and shutdown. Using
  // >= lets a surplus message end the wait and fail the comparison below, not time out.
  events_until(*client, [&](const auto&) { return testing::logged_messages(log_).size() >= 7; });
  struct Sent {
    std::string method;
    std::string uri;
    std::string text;
  };
  std::vector<Sent> sent;
  for (const auto& m : testing::logged_messages(log_)) {
    // Absent fields fall back to empty values, so messages without a document, such as shutdown,
    // compare as empty uri and text.
    const auto& params = m.value("params", nlohmann::json::object());
    const auto document = params.value("textDocument", nlohmann::json::object());
    std::string text = document.value("text", "");
    if (params.contains("contentChanges")) text = params["contentChanges"][0]["text"];
    sent.push_back({m.value("method", ""), document.value("uri", ""), text});
  }
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"initialize", "", ""},
      {"initialized", "", ""},
      {"textDocument/didOpen", a, "1"},
      // The newest text in the place of the first waiting change, ahead of the request.
      {"textDocument/didChange", a, "a500"},
      {"textDocument/didChange", b, "b499"},
      {"textDocument/hover", a, ""},
      {"shutdown", "", ""},
  };
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(std::tie(sent[i].method, sent[i].uri, sent[i].text), expected[i]) << "message " << i;
  }
}

TEST_F(StandInClient, ServerThatNeverAnswersOrEndsAtStartFailsWithWhy) {
  struct Case {
    std::string mode;
    std::chrono::milliseconds timeout;
    std::string failure;
  };
  // A 200 ms limit is expected to be reported as 1 s, not as 0 s. The second case keeps the normal
  // limit, because there the exit has to be what ends the wait.
  const Case cases[] = {
      {"never-read", std::chrono::milliseconds(200), "stand-in did not answer initialize within 1 s"},
      {"exit-at-start", kInitializeTimeout, "stand-in exited with status 127: node: not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto client = start(c.mode, c.timeout);
    ASSERT_TRUE(client->send_request("textDocument/hover", nlohmann::json::object()));
    auto events = events_until(*client, [](const auto& got) { return find_event<LspFailed>(got) != nullptr; });
    ASSERT_TRUE(find_event<LspFailed>(events));
    EXPECT_EQ(find_event<LspFailed>(events)->text, c.failure);
    auto later = client->send_request("textDocument/hover", nlohmann::json::object());
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().text, c.failure);
  }
}

TEST_F(StandInClient, RefusedInitializeFailsTheServer) {
  auto client = start("refuse-init");
  auto events = events_until(*client, [](const auto& got) { return find_event<LspFailed>(got) != nullptr; });
  EXPECT_EQ(find_event<LspFailed>(events)->text, "initialize failed: stand-in refuses");
  auto later = client->send_request("textDocument/hover", nlohmann::json::object());
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().text, "LSP I/O error: initialize failed: stand-in refuses");
  // Neither "initialized" nor the refused request may reach a server that turned the handshake
  // down.
  EXPECT_EQ(logged_methods(), std::vector<std::string>{"initialize"});
}

TEST_F(StandInClient, CrashIsSeenAsClosedWithItsExitStatus) {
  auto client = start("crash");
  ASSERT_TRUE(client->send_request("textDocument/hover", nlohmann::json::object()));
  // The end of its output may come a moment before the process can be reaped.
  events_until(*client, [&](const auto&) { return client->exit_status().has_value(); });
  ASSERT_TRUE(client->exit_status());
  EXPECT_EQ(client->exit_status()->code, 3);
  // Closed again on every take, and sending to the dead server fails (once its end is seen).
  EXPECT_TRUE(find_event<LspClosed>(client->take_events()));
  // Starts out as success, so if no send is ever refused in the loop below, the assertion after it
  // fails.
  std::expected<void, LspError> sent;
  events_until(*client, [&](const auto&) {
    sent = client->send_notification("textDocument/didSave", nlohmann::json::object());
    return !sent;
  });
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind, LspErrorKind::Io);
}

TEST_F(StandInClient, GarbageEndsReadingWithItsText) {
  auto client = start("garbage");
  auto events = events_until(*client, [](const auto& got) { return find_event<LspReadError>(got) != nullptr; });
  EXPECT_EQ(find_event<LspReadError>(events)->text, "missing Content-Length header");
  // A read error ends sending too, so the caller learns the reason instead of waiting for an
  // answer that cannot be read.
  auto later = client->send_request("textDocument/hover", nlohmann::json::object());
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().text, "LSP I/O error: missing Content-Length header");
}

TEST_F(StandInClient, ServerThatStopsReadingNeverBlocksTheSender) {
  auto client = start("stop-reading");
  const std::string uri = path_to_uri(dir_ / "big.txt");
  // 1 MiB is far more than a Linux pipe holds by default (64 KiB), so the writer cannot finish
  // even one message.
  const Rope big(std::string(1 << 20, 'x'));
  // Bounds the whole sequence, including the client's destructor, because the failure this guards
  // against is a hang.
  testing::finish_within(std::chrono::seconds(60), "sending to a server that does not read", [&] {
    ASSERT_TRUE(client->open_document(uri, "plaintext", 1, big));
    // Once the handshake is done the writer takes the didOpen and sticks on the full pipe.
    while (client->waiting_messages() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // 198 changes of 1 MiB each: without replacement they would pile up behind the blocked writer.
    for (int version = 2; version < 200; ++version) ASSERT_TRUE(client->change_document(uri, version, big));
    // The writer holds one text; at most one more waits behind it.
    EXPECT_LE(client->waiting_messages(), 1u);
    client.reset();  // kills the server and joins the writer stuck on the full pipe
  });
}

TEST_F(StandInClient, DroppedClientLeavesNoProcess) {
  auto client = start("stop-reading");
  const pid_t pid = client->pid();
  EXPECT_EQ(::kill(pid, 0), 0);
  client.reset();
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped: no zombie keeps the pid
  EXPECT_EQ(errno, ESRCH);
}

// Killed processes this test did not start are reaped by someone else: a zombie counts as gone.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  // The /proc entry vanishes once a process is reaped, so a file that cannot be read counts as
  // gone.
  if (!std::getline(stat, fields)) return true;
  // The line reads like "412 (sh) Z 1 ...": the first ") " is at index 7 and the state letter two
  // further on, at 9. Z is a zombie and X a dead process.
  const auto state = fields.find(") ");
  return state != std::string::npos && (fields[state + 2] == 'Z' || fields[state + 2] == 'X');
}

TEST_F(StandInClient, DroppedClientEndsTheHelpersItsServerStarted) {
  auto client = start("spawn-child");
  std::optional<pid_t> helper;
  events_until(*client, [&](const auto&) {
    for (const auto& m : testing::logged_messages(log_)) {
      if (m.contains("child")) helper = m["child"].get<pid_t>();
    }
    return helper.has_value();
  });
  ASSERT_TRUE(helper);
  // Without this check a helper that died on its own would make the test pass.
  ASSERT_FALSE(process_gone(*helper));
  client.reset();
  // The helper is not a child of this process, so it cannot be waited for; its end has to be
  // polled.
  const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
  while (!process_gone(*helper) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(process_gone(*helper)) << "the server's helper outlived it";
  // Cleans up after a failed expectation, so the helper does not outlive the test run.
  if (!process_gone(*helper)) ::kill(*helper, SIGKILL);
}

TEST(StartServer, MissingProgramAndUnsupportedLanguage) {
  testing::TempDir dir;
  // PATH holds just an empty folder, so no language server can be found even where one is
  // installed.
  testing::ScopedEnv env({{"PATH", dir.path().string()}});
  auto missing = start_server(Language::Python, dir.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, LspErrorKind::NotOnPath);
  EXPECT_EQ(missing.error().text, "pyright-langserver is not on PATH");
  auto none = start_server(Language::Toml, dir.path());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "unsupported language: Toml");
}

TEST(StartServer, InitializeBytesAreExact) {
  // "tee" stands in for a server: it copies what it reads to a file (and back to the reader,
  // which takes the request for a server message: no handshake ever completes).
  testing::TempDir dir;
  auto client = start_server(ServerSpec{"tee", "tee", {(dir / "sent").string()}, "plaintext"}, dir.path());
  ASSERT_TRUE(client);
  // Has to stay queued, since the handshake never completes; if it went out, the exact file
  // comparison below would fail.
  ASSERT_TRUE((*client)->send_notification("exit", nullptr));
  events_until(**client, [](const auto& got) { return find_event<LspServerMessage>(got) != nullptr; });
  auto body = initialize_params(dir.path());
  // nlohmann::json keeps object keys sorted, so building the same fields in another order still
  // dumps the same bytes.
  std::string expected_body =
      nlohmann::json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", body}}.dump();
  EXPECT_EQ(testing::read_file(dir / "sent"),
            "Content-Length: " + std::to_string(expected_body.size()) + "\r\n\r\n" + expected_body);
  EXPECT_TRUE(expected_body.find(R"("processId":)" + std::to_string(::getpid())) != std::string::npos);
}

}  // namespace
}  // namespace vyr
