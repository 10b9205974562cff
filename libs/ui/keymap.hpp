#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/action.hpp"
#include "ui/keystroke.hpp"

namespace vyr::ui {

struct KeyBinding {
  Keystroke keystroke;
  std::shared_ptr<const Action> action;
  std::optional<std::string> context;  // applies only under an element with this key context
};

class Keymap {
 public:
  std::expected<void, std::string> add(std::string_view keystroke, std::unique_ptr<Action> action,
                                       std::optional<std::string> context = std::nullopt);

  // The binding for `stroke` whose context (if any) is among `contexts`, the latest added winning.
  const KeyBinding* match(const Keystroke& stroke, std::span<const std::string> contexts) const;

  // Bindings that produce an action equal to `action`, in the order they were added.
  std::vector<const KeyBinding*> bindings_for(const Action& action) const;

  const std::vector<KeyBinding>& bindings() const { return bindings_; }

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace vyr::ui
