#pragma once

// A measurement aid for the keystroke benchmark (VYR_KEY_LATENCY_LOG=PATH): for every key press
// that draws, the time from the key to the end of the present of the next frame, which is the
// first to show it, appended to PATH in microseconds, one line each: "<µs> server" when timed from
// the X server's stamp on the key press (a key that waited in the connection while the program
// was busy is timed with that wait), "<µs> queue" from SDL taking the key off the connection where
// no server time is known (another display server). A key whose handling leaves no window to draw
// (a letter a prompt ignores) is not logged.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/unique_fd.hpp"
#include "main/x_server_clock.hpp"

union SDL_Event;

namespace vyr {

class KeyLatencyLog {
 public:
  // The log the environment asks for; none when it asks for none or PATH cannot be opened.
  // Call once SDL's video runs: the clock is the X server's only on its X11 driver.
  static std::unique_ptr<KeyLatencyLog> from_environment();
  KeyLatencyLog(UniqueFd out, std::unique_ptr<XServerClock> server_clock);
  ~KeyLatencyLog();
  KeyLatencyLog(const KeyLatencyLog&) = delete;
  KeyLatencyLog& operator=(const KeyLatencyLog&) = delete;

  // Call after each batch of events is handled, with whether a window is to draw: keys that
  // left nothing to draw are dropped, as no frame shows them.
  void events_handled(bool window_to_draw);
  // Call after each presented frame.
  void frame_presented();

 private:
  struct Key {
    SteadyTime start;
    bool from_server;
  };
  static int watch(void* self, SDL_Event* event);
  void key_down();

  UniqueFd out_;
  std::unique_ptr<XServerClock> server_clock_;
  // The server's stamp on the key press being turned into a key event right now.
  std::optional<uint32_t> press_time_;
  std::vector<Key> pending_;
};

}  // namespace vyr
