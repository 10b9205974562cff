#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vyr {

// Receives the documents a later `vyr PATH…` handed over: absolute paths or "file://" URLs.
// An empty list means "reopen". Called on the listener's own thread.
using OpenDocumentsHandler = std::function<void(std::vector<std::string> documents)>;

// The folder for the instance socket: `$XDG_RUNTIME_DIR/vyr`, else `vyr-<uid>` in the temp folder.
std::filesystem::path instance_folder();

// Creates `folder` (mode 0700) when missing and refuses one that is a link, belongs to
// another user or is open to group or others: whoever controls it could impersonate us.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

// The first instance: accepts messages from processes of the same user on a Unix socket
// until dropped; dropping it joins the thread and removes the socket.
class InstanceListener {
 public:
  struct State;
  explicit InstanceListener(std::unique_ptr<State> state);
  InstanceListener(InstanceListener&&) noexcept;
  InstanceListener& operator=(InstanceListener&&) noexcept;
  ~InstanceListener();

  const std::filesystem::path& socket_path() const;

 private:
  std::unique_ptr<State> state_;
};

// A running instance took the documents; this process has nothing left to do.
struct ForwardedToRunningInstance {};

using InstanceClaim = std::variant<InstanceListener, ForwardedToRunningInstance>;

// Sends `documents` (relative paths are made absolute; an empty list asks for "reopen") to
// the instance listening in `folder`, or, when none listens there, becomes that instance and
// hands later messages to `on_open`. A socket left behind by a dead instance is replaced.
std::expected<InstanceClaim, std::string> claim_instance(const std::filesystem::path& folder,
                                                         const std::vector<std::string>& documents,
                                                         OpenDocumentsHandler on_open);

}  // namespace vyr
