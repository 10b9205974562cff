// The interface scale the desktop asks for through GDK_SCALE.

#include "ui/platform/sdl/sdl_platform.hpp"

#include <gtest/gtest.h>

namespace vyr::ui {
namespace {

// A fractional factor such as 1.5 is accepted, while values outside 1 to 4, text that is no number
// and an empty string give 1 instead of being clamped: 4.5 gives 1, not 4. The last two rows keep
// a valid 2 from counting without the x11 driver.
TEST(DesktopContentScale, GdkScaleFromOneToFourOnX11Only) {
  struct Case {
    const char* driver;
    const char* gdk_scale;  // null: unset
    float scale;
  };
  const Case cases[] = {
      {"x11", nullptr, 1}, {"x11", "2", 2},   {"x11", "1.5", 1.5f}, {"x11", "4", 4},
      {"x11", "4.5", 1},   {"x11", "0.5", 1}, {"x11", "0", 1},      {"x11", "-2", 1},
      {"x11", "abc", 1},   {"x11", "", 1},    {"wayland", "2", 1},  {"", "2", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop_content_scale(c.driver, c.gdk_scale), c.scale)
        << c.driver << " GDK_SCALE=" << (c.gdk_scale ? c.gdk_scale : "(unset)");
  }
}

}  // namespace
}  // namespace vyr::ui
