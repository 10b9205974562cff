#include "ui/platform/sdl/x11_clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "base/file_url.hpp"

namespace vyr::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, CloseDisplay>;

struct FreeX {
  void operator()(unsigned char* data) const { XFree(data); }
};

// The owner of the clipboard answers through events on our window; it may never answer.
class Transfer {
 public:
  Transfer(Display* display, ::Window window, Atom property, Clock::time_point deadline)
      : display_(display), window_(window), property_(property), deadline_(deadline) {}

  // The next event of `type` on our window, waiting until the deadline.
  std::optional<XEvent> wait_for(int type) {
    for (;;) {
      XEvent event;
      while (XPending(display_) > 0) {
        XNextEvent(display_, &event);
        if (event.type == type && event.xany.window == window_) return event;
      }
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&connection, 1, static_cast<int>(left));
    }
  }

  struct Property {
    Atom type = None;
    std::string value;
  };

  // Takes the property off our window: deleting it tells an incremental sender to go on.
  Property take() {
    Property property;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display_, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType, &property.type,
                           &format, &items, &after, &raw) != Success) {
      return {};
    }
    std::unique_ptr<unsigned char, FreeX> data(raw);
    if (format == 8 && data) property.value.assign(reinterpret_cast<const char*>(data.get()), items);
    return property;
  }

  // The value of an incremental transfer: chunks arrive one property change at a time until an
  // empty one.
  std::optional<std::string> take_incremental() {
    std::string value;
    for (;;) {
      std::optional<XEvent> event;
      do {
        event = wait_for(PropertyNotify);
        if (!event) return std::nullopt;
      } while (event->xproperty.atom != property_ || event->xproperty.state != PropertyNewValue);
      std::string chunk = take().value;
      if (chunk.empty()) return value;
      value += chunk;
    }
  }

 private:
  Display* display_;
  ::Window window_;
  Atom property_;
  Clock::time_point deadline_;
};

}  // namespace

std::vector<std::filesystem::path> read_x11_clipboard_paths() {
  DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) return {};
  Display* d = display.get();
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  if (XGetSelectionOwner(d, clipboard) == None) return {};
  Atom uri_list = XInternAtom(d, "text/uri-list", False);
  Atom property = XInternAtom(d, "VYR_CLIPBOARD", False);
  Atom incremental = XInternAtom(d, "INCR", False);
  // An unmapped window of this connection receives the answer; closing the connection removes it.
  ::Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, window, PropertyChangeMask);
  XConvertSelection(d, clipboard, uri_list, property, window, CurrentTime);
  XFlush(d);

  Transfer transfer(d, window, property, Clock::now() + 1s);
  auto notified = transfer.wait_for(SelectionNotify);
  if (!notified || notified->xselection.property == None) return {};
  auto [type, list] = transfer.take();
  if (type == incremental) {
    auto whole = transfer.take_incremental();
    if (!whole) return {};
    list = std::move(*whole);
  } else if (type != uri_list) {
    return {};
  }
  return paths_from_uri_list(list);
}

}  // namespace vyr::ui
