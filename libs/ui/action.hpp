#pragma once

// Actions name user commands. A key binding or a menu item turns into an action, which is
// dispatched to listeners on the focused element's path. Each action is a type of its own.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vyr::ui {

struct ActionTypeId {
  uint64_t hi = 0;
  uint64_t lo = 0;
  friend bool operator==(const ActionTypeId&, const ActionTypeId&) = default;
};

class Action {
 public:
  virtual ~Action() = default;
  virtual ActionTypeId type_id() const = 0;
  virtual std::unique_ptr<Action> boxed_clone() const = 0;
  virtual std::string_view name() const = 0;
  // Actions without payload are equal exactly when their types are.
  virtual bool equals(const Action& other) const { return other.type_id() == type_id(); }
};

template <size_t N>
struct FixedString {
  char chars[N]{};
  constexpr FixedString(const char (&text)[N]) { std::copy_n(text, N, chars); }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

// Two FNV-1a hashes with different seeds: a 128-bit identity derived from the action's name.
constexpr ActionTypeId action_type_id_for(std::string_view name) {
  auto fnv = [&](uint64_t hash) {
    for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
    return hash;
  };
  return {fnv(0xcbf29ce484222325ULL), fnv(0x84222325cbf29ce4ULL)};
}

// An action that carries no data: `using Save = SimpleAction<"vyr::Save">;`.
template <FixedString Name>
class SimpleAction final : public Action {
 public:
  static constexpr std::string_view kName = Name.view();
  static constexpr ActionTypeId kTypeId = action_type_id_for(kName);
  ActionTypeId type_id() const override { return kTypeId; }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<SimpleAction>(); }
  std::string_view name() const override { return kName; }
};

struct ActionRegistration {
  std::string name;
  ActionTypeId type_id;
  std::function<std::unique_ptr<Action>(const nlohmann::json&)> build;
  std::function<std::optional<nlohmann::json>()> json_schema;
  std::vector<std::string> deprecated_aliases;
  std::optional<std::string> deprecation_message;
  std::optional<std::string> documentation;
};

// Process-wide table of action types, so that actions can be built by name.
class ActionRegistry {
 public:
  static ActionRegistry& global();

  void add(ActionRegistration registration);
  const ActionRegistration* find(std::string_view name) const;
  std::expected<std::unique_ptr<Action>, std::string> build(std::string_view name, const nlohmann::json& args) const;
  std::vector<std::string> names() const;

 private:
  std::vector<ActionRegistration> entries_;
};

// The record a payload-free action hands to the registry: its build ignores the JSON value.
template <typename A>
ActionRegistration simple_action_registration() {
  ActionRegistration r;
  r.name = std::string(A::kName);
  r.type_id = A::kTypeId;
  r.build = [](const nlohmann::json&) -> std::unique_ptr<Action> { return std::make_unique<A>(); };
  r.json_schema = []() -> std::optional<nlohmann::json> { return std::nullopt; };
  return r;
}

// A static object of this type registers `A` while the program loads.
template <typename A>
struct RegisterAction {
  RegisterAction() { ActionRegistry::global().add(simple_action_registration<A>()); }
};

}  // namespace vyr::ui
