// A small window on the desktop backend: a menu bar, a text field, a copy chord (Ctrl+K), a button
// that paints a swatch, and paths handed over by later instances. It reports what happens on
// standard output, one line each, so an end-to-end test can follow it.
//
//   vyr-ui-demo [--exit-after-first-frame] [PATH...]

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "base/single_instance.hpp"
#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/menu_bar.hpp"
#include "ui/platform/sdl/sdl_platform.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {
namespace {

using CopyText = SimpleAction<"demo::CopyText">;
using Quit = SimpleAction<"demo::Quit">;

const Hsla kIdle = hsla_from_rgb(0xb0b0b0);
const Hsla kPainted = hsla_from_rgb(0x18a058);
const Hsla kInk = hsla_from_rgb(0x1f1f1f);

// Flushes every line, because standard output into a pipe is block buffered and a test waiting for
// a line would otherwise not see it until the buffer filled.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Counts from lead bytes alone: continuation bytes (10xxxxxx) add nothing, a lead byte of 0xf0 or
// more starts a four-byte character that needs a surrogate pair, and other bytes add one unit. An
// "a", a two-byte letter and a four-byte emoji take 7 bytes and give 1 + 1 + 2 = 4. The text must
// be valid UTF-8.
size_t utf16_length(std::string_view s) {
  size_t units = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xc0) != 0x80) units += c >= 0xf0 ? 2 : 1;
  }
  return units;
}

// Text typed at the end of the field; the composition, if any, is the tail.
class FieldInput final : public InputHandler {
 public:
  std::string text;
  // While set, everything from here to the end of text is the composition; npos means there is
  // none. It counts bytes, whereas the ranges handed out below count UTF-16 units.
  size_t marked_from = std::string::npos;  // byte offset
  std::optional<Bounds> field;

  // The caret is an empty range that stays at the end of the text, so the replace functions can
  // ignore the range they are given and append.
  std::optional<Utf16Range> selected_text_range(Window&, App&) override {
    size_t n = utf16_length(text);
    return Utf16Range{n, n};
  }
  // With two two-byte letters committed and "ka" being composed, marked_from is 4 and the result
  // is 2 to 4, since each of those letters is one UTF-16 unit.
  std::optional<Utf16Range> marked_text_range(Window&, App&) override {
    if (marked_from == std::string::npos) return std::nullopt;
    return Utf16Range{utf16_length(text.substr(0, marked_from)), utf16_length(text)};
  }
  std::optional<std::pair<std::string, Utf16Range>> text_for_range(Utf16Range, Window&, App&) override {
    return std::nullopt;
  }
  // Commits text: a composition in progress is cut off first, so the final words replace it
  // instead of following it.
  void replace_text_in_range(std::optional<Utf16Range>, std::string_view t, Window& w, App&) override {
    drop_marked();
    text += t;
    w.refresh();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view t, std::optional<Utf16Range>,
                                      Window& w, App&) override {
    // Has to come before marked_from is taken. Otherwise the previous composition would stay in
    // front of the new one as if it had been committed.
    drop_marked();
    marked_from = text.size();
    text += t;
    w.refresh();
  }
  // Keeps the text and forgets only where the composition began, which turns it into committed
  // text.
  void unmark_text(Window&, App&) override { marked_from = std::string::npos; }
  // Answers with the whole field whatever the range, so anything placed by it lines up with the
  // field and not with a character.
  std::optional<Bounds> bounds_for_range(Utf16Range, Window&, App&) override { return field; }
  std::optional<size_t> character_index_for_point(Point, Window&, App&) override { return std::nullopt; }
  bool accepts_text_input(Window&, App&) override { return true; }

 private:
  // Cuts at an offset that was the length of the text when the composition began, so committed
  // text is left whole. Without a composition it changes nothing.
  void drop_marked() {
    if (marked_from != std::string::npos) text.resize(marked_from);
    marked_from = std::string::npos;
  }
};

// Draws nothing and has an empty layout node. It is in the tree for its paint step, which
// registers the handler for the focus handle again on each paint.
class InputArea final : public Element {
 public:
  InputArea(FocusHandle focus, std::shared_ptr<InputHandler> handler) : focus_(focus), handler_(std::move(handler)) {}
  LayoutId request_layout(Window& w, App&) override { return w.layout().add({}, {}); }
  void prepaint(Bounds, Window&, App&) override {}
  void paint(Bounds, Window& w, App&) override { w.handle_input(focus_, handler_); }

 private:
  FocusHandle focus_;
  std::shared_ptr<InputHandler> handler_;
};

// Holds the state that render turns into elements. The handlers capture this, change a field and
// then call refresh, without which the change would not be asked to show. The FieldInput is shared
// with the InputArea, so typed text lands in the object that render reads.
class DemoView final : public View {
 public:
  explicit DemoView(FocusHandle focus) : focus_(focus) {}
  std::shared_ptr<FieldInput> input = std::make_shared<FieldInput>();
  std::shared_ptr<MenuBarState> menus = std::make_shared<MenuBarState>();
  bool painted = false;
  std::string status = "ready";

  AnyElement render(Window& w, App& app) override {
    // Read before this frame's tree is built, so these bounds come from an earlier layout and are
    // none when there has been no layout yet.
    input->field = w.bounds_of("field");
    // The root tracks the same focus handle that InputArea registers its handler for, so the copy
    // action and typed text follow one focus.
    Div root = div();
    root.size_full()
        .bg(hsla_from_rgb(0xffffff))
        .font_family("Geist Mono")
        .text_size(14)
        .text_color(kInk)
        .track_focus(focus_)
        .on_action<CopyText>([this](const CopyText&, Window& win, App& a) {
          a.write_clipboard(input->text);
          status = "copied";
          say("copied: " + input->text);
          win.refresh();
        })
        .child(menu_bar(menus, w, app))
        .child(div()
                   .flex_row()
                   .grow()
                   .padding(24)
                   .gap(24)
                   .child(div()
                              .grow()
                              .gap(12)
                              .child(div()
                                         .id("field")
                                         .h(40)
                                         .padding_x(10)
                                         .justify_center()
                                         .border(1)
                                         .border_color(hsla_from_rgb(0x2f6fde))
                                         .rounded(4)
                                         .text_size(20)
                                         .child(input->text.empty() ? std::string(" ") : input->text))
                              .child(div()
                                         .id("paint-button")
                                         .w(120)
                                         .h(36)
                                         .rounded(6)
                                         .items_center()
                                         .justify_center()
                                         .bg(hsla_from_rgb(0x2f6fde))
                                         .text_color(hsla_from_rgb(0xffffff))
                                         .cursor(CursorStyle::PointingHand)
                                         .on_click([this](const ClickEvent&, Window& win, App&) {
                                           painted = true;
                                           say("painted");
                                           win.refresh();
                                         })
                                         .child("Paint"))
                              .child(div().id("status").child(status)))
                   .child(div().id("swatch").w(160).h(160).rounded(12).bg(painted ? kPainted : kIdle)))
        .child(InputArea(focus_, input));
    return into_any(std::move(root));
  }

 private:
  FocusHandle focus_;
};

// A file that cannot be opened gives an empty vector, not an error here; run reports what add_font
// says about the bytes.
std::vector<uint8_t> font_file(const char* name) {
  std::ifstream in(std::string(VYR_SOURCE_DIR) + "/deps/node_modules/geist/dist/fonts/geist-mono/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives "x y" in window units times the scale factor, cut to whole numbers: left 24, width 120 and
// scale 2 make (24 + 60) * 2 = 168. An id without bounds gives "none".
std::string centre_of(const Window& w, const char* id) {
  auto b = w.bounds_of(id);
  if (!b) return "none";
  float s = w.scale_factor();
  return std::to_string(static_cast<int>((b->left() + b->size.width / 2) * s)) + " " +
         std::to_string(static_cast<int>((b->top() + b->size.height / 2) * s));
}

// SDL unloads the X and GL libraries when it quits, and a leak report could then not name the
// library an allocation came from, nor could a suppression match it. Keep them loaded.
void keep_loaded_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // RTLD_NOLOAD loads nothing new and RTLD_NODELETE pins what is already there. The handle
        // is dropped on purpose. Names that do not start with a slash, such as the main program's
        // empty one, are passed over.
        if (info->dlpi_name && info->dlpi_name[0] == '/') dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// Claims the instance before any platform exists, then creates the platform, the App, fonts, menus
// and callbacks, and enters the run loop last. Returns 1 when a step before the loop fails, and 0
// after a normal end or a hand-over.
int run(int argc, char** argv) {
  auto started = std::chrono::steady_clock::now();
  bool exit_after_first_frame = false;
  std::vector<std::string> documents;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--exit-after-first-frame") {
      exit_after_first_frame = true;
    } else {
      documents.push_back(arg);
    }
  }

  SdlPlatform* platform_ptr = nullptr;
  std::atomic<App*> app_ptr = nullptr;  // read by the instance listener's thread
  auto claim = claim_instance(instance_folder(), documents, [&](std::vector<std::string> docs) {
    // On the listener's thread: the app takes them on its own.
    if (App* app = app_ptr.load()) {
      // The lambda is mutable so that the documents can be moved out of it when the task runs.
      app->post([app, docs = std::move(docs)]() mutable { app->open_documents(std::move(docs)); });
    }
  });
  if (!claim) {
    std::fprintf(stderr, "vyr: %s\n", claim.error().c_str());
    return 1;
  }
  // The running instance has been given the documents, so this process ends successfully without
  // opening a window.
  if (std::holds_alternative<ForwardedToRunningInstance>(*claim)) return 0;

  auto platform = SdlPlatform::create();
  if (!platform) {
    std::fprintf(stderr, "vyr: %s\n", platform.error().c_str());
    return 1;
  }
  platform_ptr = platform->get();
  App app(**platform);
  app_ptr = &app;
  // Done before the loop starts, so the family that DemoView names is there for the first frame.
  for (const char* f : {"GeistMono-Regular.ttf", "GeistMono-Medium.ttf"}) {
    if (auto added = app.text_system().add_font(font_file(f)); !added) {
      std::fprintf(stderr, "vyr: %s: %s\n", f, added.error().c_str());
      return 1;
    }
  }
  (void)app.keymap().add("cmd-k", std::make_unique<CopyText>());
  (void)app.keymap().add("cmd-q", std::make_unique<Quit>());
  std::vector<Menu> menus;
  menus.push_back({"File", {menu_action("Copy Text", std::make_unique<CopyText>()), MenuSeparator{},
                            menu_action("Quit", std::make_unique<Quit>())}});
  app.set_menus(std::move(menus));
  // Quit is handled for the whole app, while CopyText is handled by the view, which owns the text
  // to copy.
  app.on_global_action(Quit::kTypeId, [](const Action&, App& a) { a.quit(); });
  // Serves later launches; an empty list means one without paths. This process's own arguments are
  // reported in on_launch instead.
  app.on_open_documents([](App& a, std::vector<std::string> docs) {
    for (const auto& d : docs) say("opened: " + d);
    if (docs.empty()) say("reopen");
    if (auto w = a.active_window()) w->activate();
  });

  // Declared out here because both callbacks below capture it by reference: on_launch fills it,
  // and the first present reads it.
  std::shared_ptr<Window> window;
  bool first = true;
  platform_ptr->on_present([&] {
    if (!first) return;
    first = false;
    // Measured from the top of run, so claiming the instance and loading fonts count too.
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    say("renderer: " + platform_ptr->renderer_name());
    say("first frame after " + std::to_string(ms) + " ms");
    // Waits for the first frame because only libraries loaded by now can be pinned.
    keep_loaded_libraries();
    if (exit_after_first_frame) return app.quit();
    say("button: " + centre_of(*window, "paint-button"));
    say("swatch: " + centre_of(*window, "swatch"));
    // 12 units from the left edge clears the 1 unit border and the 10 units of padding, and so
    // falls just inside the text.
    if (auto field = window->bounds_of("field")) {  // where the typed text starts
      float s = window->scale_factor();
      say("text: " + std::to_string(static_cast<int>((field->left() + 12) * s)) + " " +
          std::to_string(static_cast<int>((field->top() + field->size.height / 2) * s)));
    }
    // Comes after the coordinates, so a reader that waits for this line already has them.
    say("ready");
  });
  app.on_launch([&](App& a) {
    WindowOptions options{"vyr demo", {640, 400}, {360, 240}};
    window = a.open_window(options, [](Window& w, App&) {
      FocusHandle focus = w.focus_handle();
      // Focused at creation, so typing reaches the field without a click first.
      w.focus(focus);
      return std::make_shared<DemoView>(focus);
    });
    window->on_close_request([](Window& w, App& app2) {
      // Closed before the check below, which would otherwise still find this window in the list
      // and not quit.
      app2.close_window(w.id());
      if (app2.windows().empty()) app2.quit();
    });
    for (const auto& d : documents) say("opened: " + d);
  });
  platform_ptr->run(app);
  app_ptr = nullptr;  // paths that still arrive have no app to go to
  if (!exit_after_first_frame) say("bye");
  return 0;
}

}  // namespace
}  // namespace vyr::ui

int main(int argc, char** argv) { return vyr::ui::run(argc, argv); }
