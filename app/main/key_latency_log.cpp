#include "main/key_latency_log.hpp"

#include <SDL.h>
#include <fcntl.h>

#include <cstdlib>
#include <string>

namespace vyr {
namespace {

// Modifiers change nothing on screen; a shifted character is timed from its own key.
bool is_modifier(SDL_Scancode code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

}  // namespace

std::unique_ptr<KeyLatencyLog> KeyLatencyLog::from_environment() {
  const char* path = std::getenv("VYR_KEY_LATENCY_LOG");
  if (path == nullptr || *path == '\0') return nullptr;
  UniqueFd out(::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!out.valid()) return nullptr;
  return std::make_unique<KeyLatencyLog>(std::move(out));
}

// SDL calls event watchers as it queues each event, so the time taken there is the arrival,
// before any waiting in the queue.
KeyLatencyLog::KeyLatencyLog(UniqueFd out) : out_(std::move(out)) { SDL_AddEventWatch(&KeyLatencyLog::watch, this); }

KeyLatencyLog::~KeyLatencyLog() { SDL_DelEventWatch(&KeyLatencyLog::watch, this); }

int KeyLatencyLog::watch(void* self, SDL_Event* event) {
  if (event->type == SDL_KEYDOWN && event->key.repeat == 0 && !is_modifier(event->key.keysym.scancode)) {
    static_cast<KeyLatencyLog*>(self)->pending_.push_back(std::chrono::steady_clock::now());
  }
  return 1;
}

void KeyLatencyLog::frame_presented() {
  if (pending_.empty()) return;
  auto now = std::chrono::steady_clock::now();
  std::string lines;
  for (auto arrival : pending_) {
    lines += std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now - arrival).count()) + "\n";
  }
  pending_.clear();
  // A lost line only shortens the sample; the program goes on either way.
  [[maybe_unused]] auto written = ::write(out_.get(), lines.data(), lines.size());
}

}  // namespace vyr
