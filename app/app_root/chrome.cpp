// Window commands: theme, layout and the open panels.

#include <cctype>

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"
#include "settings/toml_text.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

// The last chosen path when it can be shown and opened as text.
std::optional<std::filesystem::path> chosen_path(const ui::PathsAnswer& answer) {
  // No answer, an empty list and a path that is not valid UTF-8 all come back as nullopt, so the
  // caller has one case to test.
  if (!answer || answer->empty() || !is_valid_utf8(answer->back().native())) return std::nullopt;
  return answer->back();
}

}  // namespace

// The flip starts from the theme in effect, not from settings->ui.theme, so whatever that setting
// held is replaced by "dark" or "light".
void AppRoot::toggle_theme() {
  bool dark = !theme::theme_is_dark();
  theme::set_theme_mode(dark ? theme::ThemeMode::Dark : theme::ThemeMode::Light);
  settings->ui.theme = dark ? "dark" : "light";
  save_settings_change();  // the switch stays even when unsaved
  redraw();
}

void AppRoot::save_settings_change() {
  if (auto failure = save_settings_or_warn(*settings)) settings_save_error = std::move(*failure);
}

// Every mode but Minimal goes to Minimal, and Minimal goes to Full. Toggling twice from GitDiff
// therefore ends in Full, not back in the diff.
void AppRoot::toggle_sidebar() {
  view_mode = view_mode == ViewMode::Minimal ? ViewMode::Full : ViewMode::Minimal;
  overlay = NoOverlay{};
  redraw();
}

// Callers return at once on false. The alert needs a window; without one the result is still false
// but nothing is shown.
bool AppRoot::file_panels_or_alert() {
  auto reason = app_.file_panels_unavailable();
  if (!reason) return true;
  if (auto w = window()) {
    // The reason opens the detail sentence, hence the capital. The cast matters because toupper is
    // undefined for negative char values, and the empty check guards the index.
    if (!reason->empty()) (*reason)[0] = static_cast<char>(std::toupper(static_cast<unsigned char>((*reason)[0])));
    w->prompt({.level = ui::PromptLevel::Warning,
               .message = "No File Panel",
               .detail = *reason + ". Install zenity or kdialog to choose files to open and places to save.",
               .answers = {"OK"},
               .cancel = 0});
  }
  return false;
}

// The answer arrives later through the callback, which holds only a weak pointer: an open panel
// does not keep the root alive, and a choice made after the root is gone is dropped.
void AppRoot::prompt_open_file() {
  if (!file_panels_or_alert()) return;
  app_.prompt_for_paths({.files = true, .directories = false, .multiple = false, .confirm_label = "Open"})
      .then([weak = weak_from_this()](ui::PathsAnswer answer) {
        auto path = chosen_path(answer);
        if (auto self = weak.lock(); self && path) self->open_path(*path);
      });
}

void AppRoot::prompt_open_folder() {
  if (!file_panels_or_alert()) return;
  app_.prompt_for_paths({.files = false, .directories = true, .multiple = false, .confirm_label = "Open"})
      .then([weak = weak_from_this()](ui::PathsAnswer answer) {
        // Unlike a file, a folder is passed on without the UTF-8 check of chosen_path.
        auto self = weak.lock();
        if (self && answer && !answer->empty()) self->open_folder(answer->back());
      });
}

void AppRoot::palette_open_file() {
  // Cleared before the prompt, so the palette closes even when no panel can be opened.
  overlay = NoOverlay{};
  prompt_open_file();
  redraw();
}

void AppRoot::palette_open_folder() {
  overlay = NoOverlay{};
  prompt_open_folder();
  redraw();
}

void AppRoot::quick_open() {
  overlay = FileFinderOverlay{};  // the query cursor stays where it was
  redraw();
}

}  // namespace vyr
