// The file manager and the default application: a private session bus with a stand-in file
// manager on it, and a stand-in xdg-open on PATH that records its arguments.

#include "desktop/file_manager.hpp"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "base/path_lookup.hpp"
#include "base/process.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The session bus of a test: its own dbus-daemon with no service folders, so asking for a name
// nobody owns fails at once instead of starting the machine's file manager.
class PrivateBus {
 public:
  explicit PrivateBus(const testing::TempDir& temp) {
    fs::create_directories(temp / "run");
    // The per-user bus's place: the socket "bus" in the runtime folder.
    const std::string listen = "unix:path=" + (temp / "run/bus").native();
    auto config =
        temp.write("bus.conf", "<busconfig><type>session</type><listen>" + listen +
                                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                   "<allow own=\"*\"/></policy></busconfig>\n");
    auto child = spawn({.argv = {"dbus-daemon", "--config-file=" + config.native(), "--nofork", "--print-address"},
                        .stdin_mode = Stdio::Null,
                        .stdout_mode = Stdio::Pipe,
                        .stderr_mode = Stdio::Null});
    if (!child) return;
    UniqueFd out = child->take_stdout();
    char c = 0;
    while (::read(out.get(), &c, 1) == 1 && c != '\n') address_ += c;
    daemon_.emplace(std::move(*child));
  }

  const std::string& address() const { return address_; }

 private:
  std::optional<Child> daemon_;  // dropping it ends the bus
  std::string address_;
};

// org.freedesktop.FileManager1 on the bus: answers ShowItems calls and records their arguments.
class StandInFileManager {
 public:
  explicit StandInFileManager(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (connection_ == nullptr || !dbus_bus_register(connection_, &error) ||
        dbus_bus_request_name(connection_, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      ADD_FAILURE() << "stand-in file manager: " << (error.message ? error.message : "no connection");
    }
    dbus_error_free(&error);
    if (connection_ != nullptr) server_ = std::thread([this] { serve(); });
  }
  StandInFileManager(const StandInFileManager&) = delete;
  StandInFileManager& operator=(const StandInFileManager&) = delete;
  ~StandInFileManager() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    if (connection_ != nullptr) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
    }
  }

  // "PATH ShowItems(uri, ..., startup id)" of each call answered by now.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void serve() {
    while (!stop_ && dbus_connection_read_write(connection_, 100)) {
      DBusMessage* message = dbus_connection_pop_message(connection_);
      if (message == nullptr) continue;
      if (dbus_message_is_method_call(message, "org.freedesktop.FileManager1", "ShowItems")) {
        {
          std::lock_guard lock(mutex_);
          calls_.push_back(std::string(dbus_message_get_path(message)) + " ShowItems(" + arguments(message) + ")");
        }
        DBusMessage* reply = dbus_message_new_method_return(message);
        dbus_connection_send(connection_, reply, nullptr);
        dbus_connection_flush(connection_);
        dbus_message_unref(reply);
      }
      dbus_message_unref(message);
    }
  }

  static std::string arguments(DBusMessage* message) {
    std::string text;
    DBusMessageIter args;
    DBusMessageIter uris;
    if (!dbus_message_iter_init(message, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
      return "?";
    }
    dbus_message_iter_recurse(&args, &uris);
    while (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
      const char* uri = nullptr;
      dbus_message_iter_get_basic(&uris, &uri);
      (text += uri) += ", ";
      dbus_message_iter_next(&uris);
    }
    const char* startup_id = "?";
    if (dbus_message_iter_next(&args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
      dbus_message_iter_get_basic(&args, &startup_id);
    }
    return text + "startup \"" + startup_id + "\"";
  }

  DBusConnection* connection_ = nullptr;
  std::thread server_;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each start records its pid, then its arguments, one a line.
    auto opener = temp.write("bin/xdg-open",
                             "#!/bin/sh\n{ echo $$; printf '%s\\n' \"$@\"; } > \"$VYR_OPENER_LOG.tmp\" && "
                             "mv \"$VYR_OPENER_LOG.tmp\" \"$VYR_OPENER_LOG\"\n");
    ::chmod(opener.c_str(), 0755);
  }

  // The opener's arguments once it has run and has been reaped (the deadline only keeps a
  // broken opener from hanging the test); "" when it did not run.
  std::string opener_arguments(bool expect_run = true) {
    for (int i = 0; i < 3000 && expect_run && !fs::exists(temp / "opened"); ++i) std::this_thread::sleep_for(10ms);
    if (!fs::exists(temp / "opened")) return "";
    std::string log = testing::read_file(temp / "opened");
    const fs::path process = "/proc/" + log.substr(0, log.find('\n'));
    for (int i = 0; i < 3000 && fs::exists(process); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(fs::exists(process)) << "the opener was not reaped";
    return log.substr(log.find('\n') + 1);
  }

  testing::TempDir temp;
  testing::ScopedEnv env{
      {{"PATH", (temp / "bin").native() + ":" + std::getenv("PATH")}, {"VYR_OPENER_LOG", (temp / "opened").native()}}};
};

TEST_F(Desktop, RevealAsksTheFileManagerOverTheSessionBus) {
  if (!find_executable("dbus-daemon")) GTEST_SKIP() << "needs dbus-daemon";
  PrivateBus bus(temp);
  ASSERT_FALSE(bus.address().empty());
  StandInFileManager file_manager(bus.address());
  const fs::path file = temp.write("my folder/a#1 é.txt", "x");
  // The bus named by its address, then found as the per-user bus in the runtime folder.
  const std::map<std::string, std::string> sessions[] = {
      {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"XDG_RUNTIME_DIR", "/nonexistent"}},
      {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", (temp / "run").native()}},
  };
  for (const auto& session : sessions) {
    testing::ScopedEnv env_of_session{session};
    EXPECT_EQ(reveal_in_file_manager(file), RevealRoute::FileManager);
  }
  const std::string call = "/org/freedesktop/FileManager1 ShowItems(file://" + temp.path().native() +
                           "/my%20folder/a%231%20%C3%A9.txt, startup \"\")";
  EXPECT_EQ(file_manager.calls(), (std::vector<std::string>{call, call}));
  EXPECT_EQ(opener_arguments(false), "");
}

TEST_F(Desktop, RevealWithoutAFileManagerOpensTheFolderHoldingTheFile) {
  const fs::path file = temp.write("my folder/a.txt", "x");
  std::optional<PrivateBus> bus;
  if (find_executable("dbus-daemon")) bus.emplace(temp);
  // No bus at the address; no bus anywhere; a bus where nobody serves the file manager's name.
  const std::string no_bus = "unix:path=" + (temp / "no-bus").native();
  for (std::string address : {no_bus, std::string(), bus ? bus->address() : no_bus}) {
    SCOPED_TRACE(address);
    testing::ScopedEnv session{{{"DBUS_SESSION_BUS_ADDRESS", address}, {"XDG_RUNTIME_DIR", "/nonexistent"}}};
    EXPECT_EQ(reveal_in_file_manager(file), RevealRoute::FolderOpened);
    EXPECT_EQ(opener_arguments(), (temp / "my folder").native() + "\n");
    fs::remove(temp / "opened");
  }
}

TEST_F(Desktop, TheSystemOpenerGetsThePathAsItsOnlyArgument) {
  open_with_system_opener((temp / "a b;$(x).png").native());
  EXPECT_EQ(opener_arguments(), (temp / "a b;$(x).png").native() + "\n");
}

}  // namespace
}  // namespace vyr
