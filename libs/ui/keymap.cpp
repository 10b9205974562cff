/*
 * Stores bindings in the order they were added and searches them by keystroke or by action; a
 * newer binding overrides an older one by being found first, not by replacing it.
 */
#include "ui/keymap.hpp"

#include <algorithm>

namespace vyr::ui {

std::expected<void, std::string> Keymap::add(std::string_view keystroke, std::unique_ptr<Action> action,
                                             std::optional<std::string> context) {
  auto stroke = parse_keystroke(keystroke);
  // A keystroke that doesn't parse leaves the list unchanged.
  if (!stroke) return std::unexpected(stroke.error());
  bindings_.push_back({std::move(*stroke), std::move(action), std::move(context)});
  return {};
}

const KeyBinding* Keymap::match(const Keystroke& stroke, std::span<const std::string> contexts) const {
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->keystroke != stroke) continue;
    if (it->context && std::ranges::find(contexts, *it->context) == contexts.end()) continue;
    // Points into the vector, so a later add may invalidate it.
    return &*it;
  }
  return nullptr;
}

std::vector<const KeyBinding*> Keymap::bindings_for(const Action& action) const {
  std::vector<const KeyBinding*> out;
  for (const auto& b : bindings_) {
    if (b.action->equals(action)) out.push_back(&b);
  }
  return out;
}

}  // namespace vyr::ui
