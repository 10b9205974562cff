// Commands that reach out to the desktop: registering vyr as the default editor and installing
// the shell command. Both block on other programs, so they run on the background pool and
// report in a window alert.

#include "app_root/app_root.hpp"
#include "base/process.hpp"
#include "desktop/default_editor.hpp"
#include "desktop/shell_command.hpp"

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

void report_install(ui::Window& window, InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::Installed:
      return show_alert(window, ui::PromptLevel::Info, "CLI Command Installed",
                        "You can now run `vyr .` or `vyr path/to/file` from any terminal.");
    case InstallOutcome::Failed:
      return show_alert(window, ui::PromptLevel::Warning, "Installation Failed",
                        "Could not write to /usr/local/bin/vyr. You can install it manually by copying scripts/vyr "
                        "into a directory on your PATH.");
  }
}

// Runs `work` on the background pool and hands its outcome to `report` with the root and its
// window, if the window still exists by then.
template <typename Outcome, typename Work, typename Report>
void run_and_report(AppRoot& root, Work work, Report report) {
  root.app().spawn_background<Outcome>(std::move(work),
                                       [weak = root.weak_from_this(), report](Outcome outcome, ui::App&) {
                                         auto self = weak.lock();
                                         auto window = self ? self->window() : nullptr;
                                         if (!window) return;
                                         report(*self, *window, outcome);
                                         self->redraw();
                                       });
}

}  // namespace

void AppRoot::associate_default_extensions() {
  run_and_report<RegistrationOutcome>(
      *this, [executable = own_executable()] { return register_default_editor(executable); },
      [](AppRoot&, ui::Window& window, RegistrationOutcome outcome) { report_registration(window, outcome); });
}

void AppRoot::install_cli() {
  close_overlay();
  redraw();
  if (installing_shell_command) return;
  installing_shell_command = true;
  run_and_report<InstallOutcome>(
      *this,
      [program = own_executable(), target = shell_command_path] { return install_shell_command(program, target); },
      [](AppRoot& self, ui::Window& window, InstallOutcome outcome) {
        self.installing_shell_command = false;
        report_install(window, outcome);
      });
}

}  // namespace vyr
