#include "main/app_main.hpp"

#include <cstdlib>
#include <iostream>

#include "main/cli.hpp"
#include "theme/theme_mode.hpp"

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
  return LaunchState{first_open_request(*options, base, loaded.settings), loaded.settings};
}

int app_main(std::span<const std::string> args) {
  auto launch = prepare_launch(args);
  if (!launch) return launch.error();
  // The window layer is not part of this build yet, so there is nothing to launch into.
  std::cerr << "vyr: cannot open " << launch->first_request.root.native()
            << ": the editor window is not built yet\n";
  return 1;
}

}  // namespace vyr
