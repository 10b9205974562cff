// Running the palette's commands, and registering vyr as the desktop's default editor.

#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "desktop/default_editor.hpp"

namespace vyr {
namespace {

void show_alert(ui::Window& window, ui::PromptLevel level, std::string message, std::string detail) {
  // The answer changes nothing; the alert only reports.
  window.prompt(
      {.level = level, .message = std::move(message), .detail = std::move(detail), .answers = {"OK"}, .cancel = 0});
}

void report_registration(ui::Window& window, RegistrationOutcome outcome) {
  switch (outcome) {
    case RegistrationOutcome::Registered:
      return show_alert(window, ui::PromptLevel::Info, "File Associations Set",
                        "Successfully registered vyr as the default editor for code and markdown files.");
    case RegistrationOutcome::LaunchFailed:
      return show_alert(window, ui::PromptLevel::Warning, "Execution Failed", "Failed to launch xdg-mime.");
    case RegistrationOutcome::Failed:
      return show_alert(window, ui::PromptLevel::Warning, "Registration Failed",
                        "Failed to register default file handlers. Please check system preferences.");
  }
}

}  // namespace

void AppRoot::run_palette_command(std::string_view command) {
  overlay_kind = OverlayKind::None;
  run_command(*this, command);
  redraw();
}

void AppRoot::toggle_minimap() {
  settings->editor.show_minimap = !settings->editor.show_minimap;
  save_settings_or_warn(*settings);  // the flip stays even when unsaved
  redraw();
}

void AppRoot::associate_default_extensions() {
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  app_.spawn_background<RegistrationOutcome>([executable] { return register_default_editor(executable); },
                                             [weak = weak_from_this()](RegistrationOutcome outcome, ui::App&) {
                                               auto self = weak.lock();
                                               if (auto window = self ? self->window() : nullptr)
                                                 report_registration(*window, outcome);
                                             });
}

}  // namespace vyr
