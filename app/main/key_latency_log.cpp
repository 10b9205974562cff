#include "main/key_latency_log.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vyr {
namespace {

using Clock = std::chrono::steady_clock;

// Modifiers change nothing on screen; a shifted character is timed from its own key.
bool is_modifier(SDL_Scancode code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

bool on_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "x11";
}

}  // namespace

std::unique_ptr<KeyLatencyLog> KeyLatencyLog::from_environment() {
  const char* path = std::getenv("VYR_KEY_LATENCY_LOG");
  if (path == nullptr || *path == '\0') return nullptr;
  UniqueFd out(::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!out.valid()) return nullptr;
  return std::make_unique<KeyLatencyLog>(std::move(out), on_x11() ? XServerClock::open() : nullptr);
}

// SDL calls event watchers as it queues each event. On X11 it queues the raw event (when asked
// to) right before the key event made of it; the raw event carries the server's time stamp.
KeyLatencyLog::KeyLatencyLog(UniqueFd out, std::unique_ptr<XServerClock> server_clock)
    : out_(std::move(out)), server_clock_(std::move(server_clock)) {
  if (server_clock_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(&KeyLatencyLog::watch, this);
}

KeyLatencyLog::~KeyLatencyLog() {
  SDL_DelEventWatch(&KeyLatencyLog::watch, this);
  if (server_clock_) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

int KeyLatencyLog::watch(void* self, SDL_Event* event) {
  auto& log = *static_cast<KeyLatencyLog*>(self);
  if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& raw = event->syswm.msg->msg.x11.event;
    if (raw.type == KeyPress) log.press_time_ = static_cast<uint32_t>(raw.xkey.time);
  } else if (event->type == SDL_KEYDOWN && event->key.repeat == 0 && !is_modifier(event->key.keysym.scancode)) {
    log.key_down();
  }
  return 1;
}

void KeyLatencyLog::key_down() {
  auto now = Clock::now();
  // Taken, so a key event that comes without a raw one (an input method's) is not given an older stamp.
  auto press = std::exchange(press_time_, std::nullopt);
  if (!press || !server_clock_) {
    pending_.push_back({now, false});
    return;
  }
  // The reading's uncertainty must not date a key after it arrived.
  pending_.push_back({std::min(server_clock_->to_local(*press), now), true});
}

void KeyLatencyLog::events_handled(bool window_to_draw) {
  if (!window_to_draw) pending_.clear();
}

void KeyLatencyLog::frame_presented() {
  if (pending_.empty()) return;
  auto now = Clock::now();
  std::string lines;
  for (const auto& key : pending_) {
    lines += std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now - key.start).count());
    lines += key.from_server ? " server\n" : " queue\n";
  }
  pending_.clear();
  // A lost line only shortens the sample; the program goes on either way.
  [[maybe_unused]] auto written = ::write(out_.get(), lines.data(), lines.size());
  // After the line is out, so the renewal's round trips land in no key's time but the next's at most.
  if (server_clock_) server_clock_->renew_if_due();
}

}  // namespace vyr
