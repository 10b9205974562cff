#pragma once

// The X server's clock on this process's monotonic clock: the server stamps every input event in
// milliseconds of its own. Readings come from round trips on a connection of our own (a property
// change on a hidden window, whose notification carries the server time) and are renewed now and
// then, so neither an origin nor a rate of the server's clock is assumed.

#include <cstdint>
#include <memory>

#include "main/server_time.hpp"

struct _XDisplay;

namespace vyr {

class XServerClock {
 public:
  struct CloseDisplay {
    void operator()(_XDisplay* display) const;
  };
  using DisplayHandle = std::unique_ptr<_XDisplay, CloseDisplay>;

  // None when the display named by DISPLAY cannot be reached.
  static std::unique_ptr<XServerClock> open();
  explicit XServerClock(DisplayHandle display);
  ~XServerClock();
  XServerClock(const XServerClock&) = delete;
  XServerClock& operator=(const XServerClock&) = delete;

  // The local time of a server time, by the latest reading.
  SteadyTime to_local(uint32_t server_ms) const { return server_to_local(server_ms, reading_); }
  // Takes a new reading when the last one is old; each costs a few round trips to the server.
  void renew_if_due();

 private:
  ServerClockReading read_once();
  void renew();

  DisplayHandle display_;
  unsigned long window_;    // a hidden window of our own
  unsigned long property_;  // the property changed on it
  ServerClockReading reading_;
};

}  // namespace vyr
