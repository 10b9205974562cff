#include "desktop/file_manager.hpp"

#include <dbus/dbus.h>

#include <cctype>
#include <cstdlib>
#include <optional>

#include "base/c_handle.hpp"
#include "base/file_url.hpp"
#include "base/process.hpp"

namespace vyr {
namespace {

void close_and_unref(DBusConnection* connection) {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

// A private connection: the shared one would stay open for the process's life, and closing it
// is not allowed.
using BusConnection = CHandle<DBusConnection, &close_and_unref>;
using BusMessage = CHandle<DBusMessage, &dbus_message_unref>;

class BusError {
 public:
  BusError() { dbus_error_init(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  ~BusError() { dbus_error_free(&error_); }
  DBusError* get() { return &error_; }

 private:
  DBusError error_;
};

// Where the user's session bus listens: DBUS_SESSION_BUS_ADDRESS, else the per-user bus socket
// in the runtime folder. libdbus's own lookup is not used: it keeps the first address for the
// process's life and, with none set, starts dbus-launch, a helper no one would reap.
std::optional<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && address[0] != '\0') {
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
  std::error_code ec;
  if (!std::filesystem::is_socket(socket, ec)) return std::nullopt;
  // Address values escape every byte outside a few safe ones.
  std::string address = "unix:path=";
  constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char c : socket.native()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
      address += static_cast<char>(c);
    } else {
      ((address += '%') += kHex[c >> 4]) += kHex[c & 0xF];
    }
  }
  return address;
}

bool append_show_items_arguments(DBusMessage* message, const std::string& uri) {
  DBusMessageIter args;
  DBusMessageIter uris;
  dbus_message_iter_init_append(message, &args);
  const char* item = uri.c_str();
  const char* startup_id = "";
  if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &uris)) return false;
  if (!dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &item)) {
    dbus_message_iter_abandon_container(&args, &uris);
    return false;
  }
  return dbus_message_iter_close_container(&args, &uris) &&
         dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &startup_id);
}

// True when a file manager on the session bus took the request.
bool show_items_over_bus(const std::filesystem::path& path) {
  auto address = session_bus_address();
  if (!address) return false;
  BusError error;
  BusConnection bus(dbus_connection_open_private(address->c_str(), error.get()));
  if (!bus || !dbus_bus_register(bus.get(), error.get())) return false;
  BusMessage call(dbus_message_new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems"));
  if (!call || !append_show_items_arguments(call.get(), path_to_uri(path))) return false;
  BusMessage reply(
      dbus_connection_send_with_reply_and_block(bus.get(), call.get(), DBUS_TIMEOUT_USE_DEFAULT, error.get()));
  return reply != nullptr;
}

}  // namespace

void open_with_system_opener(const std::string& target) {
  auto child = spawn({.argv = {"xdg-open", target}, .stdin_mode = Stdio::Null});
  if (child) child->detach();
}

RevealRoute reveal_in_file_manager(const std::filesystem::path& path) {
  if (show_items_over_bus(path)) return RevealRoute::FileManager;
  open_with_system_opener(path.parent_path().native());
  return RevealRoute::FolderOpened;
}

}  // namespace vyr
