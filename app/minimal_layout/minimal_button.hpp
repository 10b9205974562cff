#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/div.hpp"

namespace vyr {

class AppRoot;

// A key combination in a thin rounded frame.
ui::Div key_chip(std::string key);

// What a minimal-layout button does when clicked.
using MinimalOperation = std::function<void(AppRoot&)>;

// A key chip and a label that turns accent under the pointer; a click runs `operation`.
ui::Div minimal_button(std::string id, std::string key, std::string label, MinimalOperation operation,
                       std::weak_ptr<AppRoot> root);

}  // namespace vyr
