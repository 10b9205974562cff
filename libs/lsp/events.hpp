#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace vyr {

// The answer to one of our requests.
struct LspResponse {
  uint64_t id = 0;
  std::optional<nlohmann::json> result;
  std::optional<nlohmann::json> error;
};

// A notification or request from the server (requests are never answered).
struct LspServerMessage {
  std::string method;
  std::optional<nlohmann::json> params;
};

// Reading the server's output failed; nothing more comes from it.
struct LspReadError {
  std::string text;
};

// The server cannot be used any more for another reason: a write failed, or it refused
// "initialize". Nothing more is sent to it.
struct LspFailed {
  std::string text;
};

// The server's output ended or its process exited.
struct LspClosed {};

using LspEvent = std::variant<LspResponse, LspServerMessage, LspReadError, LspFailed, LspClosed>;

}  // namespace vyr
