#pragma once

// Open and save panels shown by a desktop helper program (zenity, or kdialog on KDE), started
// with an argument list on a thread of their own; answers come back through a poster.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/future.hpp"
#include "ui/platform/platform.hpp"

namespace vyr::ui {

struct PanelRequest {
  enum class Kind : uint8_t { Open, Save };
  Kind kind = Kind::Open;
  PathPromptOptions options;        // for Open
  std::filesystem::path directory;  // where a Save panel starts
  std::string suggested_name;       // the name a Save panel fills in; may be empty
};

// The helper's argument list; `tool` is "zenity" or "kdialog".
std::vector<std::string> panel_command(std::string_view tool, const PanelRequest& request);

// The chosen paths, one a line; none when the helper printed nothing.
std::vector<std::filesystem::path> parse_panel_output(std::string_view output);

// The helper to use: zenity, or kdialog first on KDE; none when neither is on PATH.
std::optional<std::string> find_panel_tool();
// What to tell the user when find_panel_tool finds none; none when it finds one.
std::optional<std::string> missing_panel_tool();

class FilePanels {
 public:
  explicit FilePanels(Poster post);
  ~FilePanels();  // stops helpers still showing a panel and waits for their threads
  FilePanels(const FilePanels&) = delete;
  FilePanels& operator=(const FilePanels&) = delete;

  // `answer` runs through the poster: the paths, or nothing when the user cancelled or no helper
  // could be started (then one "vyr: " line goes to standard error).
  void show(const PanelRequest& request, std::function<void(PathsAnswer)> answer);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vyr::ui
