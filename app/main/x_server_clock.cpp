#include "main/x_server_clock.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>

namespace vyr {
namespace {

using Clock = std::chrono::steady_clock;

// A reading drifts with the rate of the server's clock against ours; this keeps it fresh.
constexpr auto kRenewAfter = std::chrono::seconds(30);
// The reading with the shortest of these round trips is kept: its uncertainty is the smallest.
constexpr int kRoundTrips = 5;

}  // namespace

void XServerClock::CloseDisplay::operator()(Display* display) const { XCloseDisplay(display); }

std::unique_ptr<XServerClock> XServerClock::open() {
  DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) return nullptr;
  return std::make_unique<XServerClock>(std::move(display));
}

XServerClock::XServerClock(DisplayHandle display) : display_(std::move(display)) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  attributes.override_redirect = True;
  window_ = XCreateWindow(display_.get(), DefaultRootWindow(display_.get()), -1, -1, 1, 1, 0, 0, InputOnly,
                          CopyFromParent, CWEventMask | CWOverrideRedirect, &attributes);
  property_ = XInternAtom(display_.get(), "_VYR_CLOCK_READING", False);
  renew();
}

XServerClock::~XServerClock() { XDestroyWindow(display_.get(), window_); }

ServerClockReading XServerClock::read_once() {
  auto sent = Clock::now();
  XChangeProperty(display_.get(), window_, property_, XA_INTEGER, 8, PropModeReplace, nullptr, 0);
  XEvent event;
  // Blocks until the server has done the change; only property notifications come to this window.
  XWindowEvent(display_.get(), window_, PropertyChangeMask, &event);
  return reading_from_round_trip(sent, Clock::now(), static_cast<uint32_t>(event.xproperty.time));
}

void XServerClock::renew() {
  ServerClockReading best = read_once();
  for (int i = 1; i < kRoundTrips; ++i) {
    auto reading = read_once();
    if (reading.round_trip < best.round_trip) best = reading;
  }
  reading_ = best;
}

void XServerClock::renew_if_due() {
  if (Clock::now() - reading_.local >= kRenewAfter) renew();
}

}  // namespace vyr
