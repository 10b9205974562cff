#pragma once

// Waiting for a client's events in tests, and the stand-in server's log.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/deadline.hpp"
#include "lsp/client.hpp"

namespace vyr::testing {

// Takes events until `done` holds for the events taken so far (a server that never answers
// fails the test instead of hanging it).
inline std::vector<LspEvent> events_until(LspClient& client,
                                          const std::function<bool(const std::vector<LspEvent>&)>& done) {
  std::vector<LspEvent> events;
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!done(events)) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "no such event within " << kPatience.count() << " s";
      break;
    }
    auto more = client.take_events();
    events.insert(events.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return events;
}

template <typename T>
const T* find_event(const std::vector<LspEvent>& events) {
  for (const LspEvent& e : events) {
    if (auto* found = std::get_if<T>(&e)) return found;
  }
  return nullptr;
}

inline const LspResponse* find_response(const std::vector<LspEvent>& events, uint64_t id) {
  for (const LspEvent& e : events) {
    if (auto* r = std::get_if<LspResponse>(&e); r && r->id == id) return r;
  }
  return nullptr;
}

// The answer to request `id`.
inline LspResponse response_to(LspClient& client, uint64_t id) {
  auto events = events_until(client, [&](const auto& got) { return find_response(got, id) != nullptr; });
  const LspResponse* found = find_response(events, id);
  return found ? *found : LspResponse{};
}

// The messages a stand-in server logged, one JSON value each.
inline std::vector<nlohmann::json> logged_messages(const std::filesystem::path& log) {
  std::vector<nlohmann::json> messages;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) messages.push_back(nlohmann::json::parse(line));
  return messages;
}

}  // namespace vyr::testing
