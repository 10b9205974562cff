/*
 * Runs the UI without a display, for tests. File panels become queued callbacks, answered by the
 * test or from scripted answers, and time is a counter that moves only in advance_clock. The
 * simulate functions feed input through the window's dispatch methods, while run_until_idle lets
 * the app finish the work that follows. center_of and screenshot read the window's existing frame
 * and do not draw a new one.
 */
#include "ui/platform/headless/headless_platform.hpp"

#include <cctype>
#include <sstream>

#include "base/fatal.hpp"
#include "ui/render/offscreen_target.hpp"
#include "ui/render/renderer.hpp"

namespace vyr::ui {
namespace {

// What Shift makes of a key on a US layout.
char shifted(char c) {
  // The two strings pair up by position, so they must keep the same length and order: '2' is at
  // index 2 in the first, and index 2 in the second is '@'.
  constexpr std::string_view plain = "`1234567890-=[]\\;',./", upper = "~!@#$%^&*()_+{}|:\"<>?";
  if (auto at = plain.find(c); at != std::string_view::npos) return upper[at];
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The text a key sends on a US layout under X11, if any. Ctrl (the "cmd" modifier) makes a
// control character, which is never sent as text; Super (the "ctrl" modifier) and Alt leave the
// character as it is.
std::optional<std::string> typed_text(const Keystroke& k) {
  if (k.modifiers.platform || k.modifiers.function) return std::nullopt;
  // "space" is tested before the length check, which rejects named keys such as "enter" as having
  // no text.
  if (k.key == "space") return " ";
  if (k.key.size() != 1 || !std::isprint(static_cast<unsigned char>(k.key[0]))) return std::nullopt;
  return std::string(1, k.modifiers.shift ? shifted(k.key[0]) : k.key[0]);
}

}  // namespace

std::unique_ptr<PlatformWindow> HeadlessPlatform::open_window(const WindowOptions& options) {
  return std::make_unique<HeadlessWindow>(options.size);
}

void HeadlessPlatform::prompt_for_paths(const PathPromptOptions& options, std::function<void(PathsAnswer)> answer) {
  paths_panel_requests.push_back(options);
  pending_paths_.push_back(std::move(answer));
  // The callback is queued before this check because a scripted answer is delivered through the
  // same queue, to the oldest request waiting.
  if (!scripted_paths_.empty()) {
    answer_paths_panel(std::move(scripted_paths_.front()));
    scripted_paths_.pop_front();
  }
}

void HeadlessPlatform::prompt_for_new_path(const std::filesystem::path& directory,
                                           std::function<void(NewPathAnswer)> answer) {
  prompt_for_named_path(directory, "", std::move(answer));
}

void HeadlessPlatform::prompt_for_named_path(const std::filesystem::path& directory, const std::string& suggested_name,
                                             std::function<void(NewPathAnswer)> answer) {
  // Both lists grow together, so one index gives a request's directory and its suggested name.
  new_path_panel_requests.push_back(directory);
  new_path_panel_names.push_back(suggested_name);
  pending_new_paths_.push_back(std::move(answer));
  if (!scripted_new_paths_.empty()) {
    answer_new_path_panel(std::move(scripted_new_paths_.front()));
    scripted_new_paths_.pop_front();
  }
}

void HeadlessPlatform::answer_paths_panel(PathsAnswer answer) {
  if (pending_paths_.empty()) fatal("no open-panel request to answer");
  // Taken off the queue before it runs, so a callback that opens another panel does not find
  // itself still pending.
  auto callback = std::move(pending_paths_.front());
  pending_paths_.pop_front();
  callback(std::move(answer));
}

void HeadlessPlatform::answer_new_path_panel(NewPathAnswer answer) {
  if (pending_new_paths_.empty()) fatal("no save-panel request to answer");
  auto callback = std::move(pending_new_paths_.front());
  pending_new_paths_.pop_front();
  callback(std::move(answer));
}

void HeadlessPlatform::set_menus(const std::vector<Menu>& menus, const Keymap&) {
  menu_titles_.clear();
  for (const auto& m : menus) menu_titles_.push_back(m.name);
}

void HeadlessPlatform::run_until_idle(App& app) {
  while (true) {
    // Read first: work that finished before this has posted its result, so the turn below sees it.
    bool busy = app.background_busy();
    if (app.run_pending()) continue;
    if (!busy) return;
    // Nothing was left to run but background work was under way: wait, then loop to handle what it
    // posted.
    app.wait_for_background();
  }
}

void HeadlessPlatform::advance_clock(App& app, std::chrono::nanoseconds by) {
  auto target = now_ + by;
  // Work already queued may set timers, which must exist before the first due time is read.
  run_until_idle(app);
  while (auto due = app.next_timer_due()) {
    if (*due > target) break;
    // The clock stops at each due time, so a timer set by a callback counts from there. Advancing
    // 100 ms with a timer that rearms every 40 ms stops at 40 and 80, then ends at 100 because 120
    // is past the target. The max keeps an overdue timer from turning the clock back.
    now_ = std::max(now_, *due);
    run_until_idle(app);
  }
  now_ = target;
  run_until_idle(app);
}

void simulate_keystrokes(Window& window, std::string_view keystrokes) {
  std::istringstream in{std::string(keystrokes)};
  std::string word;
  while (in >> word) {
    auto stroke = parse_keystroke(word);
    if (!stroke) fatal("bad keystroke in a test: " + stroke.error());
    window.dispatch_key_down({*stroke, false});
    if (auto text = typed_text(*stroke)) window.dispatch_text_input(*text);
  }
}

void simulate_text(Window& window, std::string_view text) { window.dispatch_text_input(text); }

void simulate_mouse_move(Window& window, Point position, std::optional<MouseButton> pressed) {
  window.dispatch_mouse(MouseMoveEvent{position, pressed, {}});
}

void simulate_click(Window& window, Point position, MouseButton button, uint32_t click_count, Modifiers modifiers) {
  // The move comes first so that hover state matches the position when the press arrives. A
  // click_count of 2 sends one press and release marked as the second click, not two pairs.
  simulate_mouse_move(window, position);
  window.dispatch_mouse(MouseDownEvent{position, button, click_count, modifiers});
  window.dispatch_mouse(MouseUpEvent{position, button, click_count, modifiers});
}

void simulate_wheel(Window& window, Point position, ScrollDelta delta) {
  window.dispatch_mouse(ScrollWheelEvent{position, delta, {}});
}

void simulate_drop(Window& window, Point position, std::vector<std::filesystem::path> paths) {
  window.dispatch_drop({position, std::move(paths)});
}

Point center_of(const Window& window, const ElementId& id) {
  auto b = window.bounds_of(id);
  if (!b) fatal("no element with id \"" + id.name + "\" in the last frame");
  return {b->left() + b->size.width / 2, b->top() + b->size.height / 2};
}

std::expected<RgbaImage, std::string> screenshot(App& app, const Window& window) {
  const Scene& scene = window.scene();
  // The target is in device pixels: a viewport 800 wide at scale 2 gives 1600, and fractions are
  // cut off.
  auto target = OffscreenRenderTarget::create(static_cast<int>(scene.viewport.width * scene.scale_factor),
                                              static_cast<int>(scene.viewport.height * scene.scale_factor));
  if (!target) return std::unexpected(target.error());
  target->clear({255, 255, 255, 255});
  // Declared after `target`, so it is destroyed before the target it draws with.
  Renderer renderer(target->renderer(), app.text_system());
  renderer.draw(scene);
  return target->read_pixels();
}

}  // namespace vyr::ui
