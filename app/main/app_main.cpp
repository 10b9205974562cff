#include "main/app_main.hpp"

#include <cstdlib>
#include <iostream>
#include <variant>
#include <vector>

#include "app_root/workspace_scan.hpp"
#include "app_root/workspace_tasks.hpp"
#include "base/single_instance.hpp"
#include "base/startup_trace.hpp"
#include "main/cli.hpp"
#include "main/launch.hpp"
#include "main/open_urls.hpp"
#include "theme/theme_mode.hpp"
#include "ui/text/text_system.hpp"

namespace vyr {
namespace {

std::optional<std::filesystem::path> current_directory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return cwd;
}

std::optional<std::string> home_variable() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return std::nullopt;
  return std::string(home);
}

// The paths of a document start, absolute against the working folder (not normalised).
std::vector<std::string> document_paths(std::span<const std::string> paths) {
  const auto cwd = current_directory();
  std::vector<std::string> documents;
  for (const std::string& path : paths) {
    documents.push_back(path.starts_with('/') || !cwd ? path : (*cwd / path).native());
  }
  return documents;
}

}  // namespace

std::expected<LaunchState, int> prepare_launch(std::span<const std::string> args) {
  auto options = parse_command_line(args);
  if (!options) {
    std::cout << options.error().out << std::flush;
    std::cerr << options.error().err << std::flush;
    return std::unexpected(options.error().status);
  }
  auto loaded = load_settings();
  if (loaded.error) std::cerr << "vyr: " << loaded.error->message() << "; using default settings\n";
  theme::set_theme_mode(is_dark_theme(loaded.settings.ui.theme) ? theme::ThemeMode::Dark
                                                                : theme::ThemeMode::Light);
  auto base = base_directory(current_directory(), home_variable());
  return LaunchState{first_open_request(*options, base), std::make_shared<Settings>(std::move(loaded.settings)),
                     options->path.has_value()};
}

int app_main(std::span<const std::string> args, const DesktopFactory& open_desktop) {
  startup_mark("main");
  const bool handed_documents = args.size() > 2 && args[1] == kOpenDocumentsArgument;
  auto launch = prepare_launch(handed_documents ? args.first(1) : args);
  if (!launch) return launch.error();
  startup_mark("settings read");
  // Only a PATH is handed over: options count at a first start alone, and with no path the
  // running instance is asked to reopen (the empty message).
  std::vector<std::string> documents;
  if (handed_documents) {
    documents = document_paths(args.subspan(2));
  } else if (launch->path_given) {
    const OpenRequest& first = launch->first_request;
    documents.push_back(first.file ? first.file->native() : first.root.native());
  }
  // Keep the listener for the whole run: it is how later `vyr PATH` calls reach this process.
  auto claim = claim_instance(instance_folder(), documents, [](std::vector<std::string> handed) {
    if (handed.empty()) {
      request_reopen();
    } else {
      queue_open_urls(handed);
    }
  });
  if (!claim) std::cerr << "vyr: " << claim.error() << '\n';
  if (claim && std::holds_alternative<ForwardedToRunningInstance>(*claim)) return 0;
  startup_mark("instance claimed");
  // Opened as documents that arrived before the launch: the first takes the first window's place,
  // the others open in it.
  if (handed_documents) queue_open_urls(documents);
  // The first window's folder is listed while the desktop and the window open; a protected one is
  // never scanned. A window opened for another root (a document handed over meanwhile) scans its own.
  const OpenRequest first_window =
      handed_documents ? open_request_for_urls(documents, launch->first_request) : launch->first_request;
  std::shared_ptr<EarlyWorkspaceLoad> early;
  if (!is_protected_folder(first_window.root)) early = EarlyWorkspaceLoad::start(first_window.root);

  auto desktop = open_desktop();
  if (!desktop) {
    std::cerr << "vyr: " << desktop.error() << '\n';
    return 1;
  }
  startup_mark("desktop open");
  ui::App app((*desktop)->platform());
  // The first screen has glyphs the bundled faces lack; the installed fonts load while the window opens.
  app.text_system().load_system_fonts_in_background();
  app.on_reopen([state = *launch](ui::App& a) { reopen_app(a, state.first_request, state.settings); });
  app.on_open_documents([](ui::App&, std::vector<std::string> urls) { queue_open_urls(urls); });
  app.on_launch([state = *launch, early](ui::App& a) {
    finish_launching(a, state.first_request, state.settings, early);
  });
  (*desktop)->run(app);
  return 0;
}

}  // namespace vyr
