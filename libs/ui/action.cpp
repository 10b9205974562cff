/*
 * Keeps one flat list of action types and resolves a name, current or deprecated, to the record
 * whose build function makes the action. Lookup and build share the same search, so an old alias
 * builds the same action as the current name.
 */
#include "ui/action.hpp"

#include <nlohmann/json.hpp>

#include "base/fatal.hpp"

namespace vyr::ui {

ActionRegistry& ActionRegistry::global() {
  // Created on first use, so static objects that register while the program loads can call this in
  // whatever order they run.
  static ActionRegistry registry;
  return registry;
}

void ActionRegistry::add(ActionRegistration registration) {
  for (const auto& e : entries_) {
    if (e.name == registration.name || e.type_id == registration.type_id) {
      fatal("action registered twice: " + registration.name);
    }
  }
  entries_.push_back(std::move(registration));
}

// The pointer aims into entries_, so it must not be kept across a later add, which may reallocate
// the vector.
const ActionRegistration* ActionRegistry::find(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e.name == name) return &e;
    if (std::ranges::find(e.deprecated_aliases, name) != e.deprecated_aliases.end()) return &e;
  }
  return nullptr;
}

std::expected<std::unique_ptr<Action>, std::string> ActionRegistry::build(std::string_view name,
                                                                          const nlohmann::json& args) const {
  const ActionRegistration* r = find(name);
  if (r == nullptr) return std::unexpected("unknown action \"" + std::string(name) + "\"");
  return r->build(args);
}

std::vector<std::string> ActionRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

}  // namespace vyr::ui
