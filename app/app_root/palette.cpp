// The command palette's commands, and registering vyr as the desktop's default editor.

#include "app_root/app_root.hpp"
#include "overlays/default_editor.hpp"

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
      return show_alert(window, ui::PromptLevel::Warning, "Execution Failed", "Failed to launch Swift interpreter.");
    case RegistrationOutcome::Failed:
      return show_alert(window, ui::PromptLevel::Warning, "Registration Failed",
                        "Failed to register default file handlers. Please check system preferences.");
  }
}

}  // namespace

void AppRoot::run_palette_command(PaletteCommandId id) {
  overlay_kind = OverlayKind::None;
  switch (id) {
    case 0:
      associate_default_extensions();
      break;
    case 2:
      show_settings();
      break;
    case 3:
      prompt_open_folder();
      break;
    case 4:
      prompt_open_file();
      break;
    case 6:
      show_file_finder();
      break;
    case 7:
      show_symbol_finder();
      break;
    case 8:
      search_scope.clear();
      show_search();
      break;
    case 10:
      show_branches();
      break;
    case 13:
      toggle_minimap();
      break;
    case 14:
      toggle_sidebar();
      break;
    case 15:
      show_code_actions_overlay();
      break;
    case 16:
      show_references();
      break;
    case 17:
      show_rename();
      break;
    case 18:
      toggle_theme();
      break;
    default:
      break;  // 1, 5, 9, 11, 12: their operations come with the installer, editing and git
  }
  redraw();
}

void AppRoot::toggle_minimap() {
  settings.editor.show_minimap = !settings.editor.show_minimap;
  [[maybe_unused]] auto saved = save_settings(settings);  // the flip stays even when unsaved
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
