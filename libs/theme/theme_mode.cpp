#include "theme/theme_mode.hpp"

#include <atomic>

namespace vyr::theme {
namespace {

// Only the UI thread touches it; atomic so a stray read elsewhere is still defined.
std::atomic<ThemeMode> g_mode{ThemeMode::Light};

}  // namespace

ThemeMode theme_mode() { return g_mode.load(std::memory_order_relaxed); }

void set_theme_mode(ThemeMode mode) { g_mode.store(mode, std::memory_order_relaxed); }

bool theme_is_dark() { return theme_mode() == ThemeMode::Dark; }

}  // namespace vyr::theme
