#pragma once

#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app_root/app_root.hpp"

namespace vyr {

// A window's first listing of its workspace, and the watcher set up along that scan (none when it
// could not start): the tree is read once for both.
struct InitialLoad {
  std::expected<WorkspaceScan, std::string> scan;
  std::optional<Watcher::Setup> watching;
};
InitialLoad load_workspace(const std::filesystem::path& root);

// A first load started before its window exists, at launch while the desktop opens; the window made
// for the same root takes it instead of starting its own.
class EarlyWorkspaceLoad {
 public:
  static std::shared_ptr<EarlyWorkspaceLoad> start(const std::filesystem::path& root);
  const std::filesystem::path& root() const { return root_; }
  // Waits for the load; once only.
  InitialLoad take() { return future_.get(); }

 private:
  std::filesystem::path root_;
  std::future<InitialLoad> future_;
};

// Every 500 ms, one turn of the window's workspace event loop; ends once the window is gone.
void workspace_event_loop(ui::App& app, std::weak_ptr<AppRoot> weak);

}  // namespace vyr
