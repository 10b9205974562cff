/*
 * Exercises App and Window on the headless platform, where the test itself moves the clock, runs
 * pending work and answers panels. Each test gets a new platform and app from the fixture. Most
 * follow one pattern: register callbacks that record into local variables, let the platform run,
 * then compare the record. The small views count their renders, which shows whether a draw really
 * took place.
 */
#include <gtest/gtest.h>

#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr::ui {
namespace {

using namespace std::chrono_literals;

struct EmptyView final : View {
  int renders = 0;
  AnyElement render(Window&, App&) override {
    ++renders;
    return into_any(div().size_full());
  }
};

// A box that, at prepaint, asks for its frame again while its view has asks left.
struct AskingBox final : Element {
  // Points at the view's counter because every render builds a new box; a count kept in the box
  // would start afresh each time.
  explicit AskingBox(int& asks_left) : asks(&asks_left) {}
  int* asks;
  LayoutId request_layout(Window& window, App&) override {
    return window.layout().add_leaf({}, [](std::optional<float>, std::optional<float>, float) { return Size{10, 10}; });
  }
  void prepaint(Bounds, Window& window, App&) override {
    if (*asks > 0) {
      --*asks;
      window.render_again();
    }
  }
  void paint(Bounds, Window&, App&) override {}
};

struct AskingView final : View {
  int asks = 0;
  int renders = 0;
  AnyElement render(Window&, App&) override {
    ++renders;
    return into_any(div().size_full().child(AskingBox(asks)));
  }
};

// The platform is declared before the app, which is built on it and so must be destroyed first.
class AppTest : public ::testing::Test {
 protected:
  std::shared_ptr<Window> open(const char* title) {
    return app.open_window({title, {200, 100}}, [](Window&, App&) { return std::make_shared<EmptyView>(); });
  }
  HeadlessPlatform platform;
  App app{platform};
};

// "b" is scheduled first but due at 200 ms. "a" runs at 100 ms and its nested timer counts from
// there, so it is due at 150 ms and runs before "b", within the same advance.
TEST_F(AppTest, TimersRunAtTheirVirtualTimeInOrderAndCanBeCancelled) {
  std::vector<std::string> ran;
  app.schedule(200ms, [&](App&) { ran.push_back("b"); });
  app.schedule(100ms, [&](App& a) {
    ran.push_back("a");
    a.schedule(50ms, [&](App&) { ran.push_back("a+50"); });
  });
  uint64_t cancelled = app.schedule(120ms, [&](App&) { ran.push_back("never"); });
  app.cancel_timer(cancelled);
  platform.advance_clock(app, 99ms);
  EXPECT_TRUE(ran.empty());
  platform.advance_clock(app, 200ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a+50", "b"}));
}

TEST_F(AppTest, BackgroundResultsComeBackAsUiTasks) {
  auto ui_thread = std::this_thread::get_id();
  std::thread::id worker;
  std::optional<int> result;
  app.spawn_background<int>(
      [&] {
        worker = std::this_thread::get_id();
        return 6 * 7;
      },
      [&](int v, App&) {
        EXPECT_EQ(std::this_thread::get_id(), ui_thread);
        result = v;
      });
  // The callbacks hold references to locals of this test, so the work has to finish here, before
  // they go out of scope.
  platform.run_until_idle(app);
  EXPECT_EQ(result, 42);
  EXPECT_NE(worker, ui_thread);
}

TEST_F(AppTest, WindowsKeepCreationOrderAndWeakHandlesExpireOnClose) {
  auto first = open("one");
  auto second = open("two");
  std::weak_ptr<Window> weak = first;
  EXPECT_EQ(app.windows().front()->title(), "one");
  EXPECT_EQ(app.windows().back()->title(), "two");
  EXPECT_EQ(app.active_window(), second);

  platform.run_until_idle(app);
  auto* view = static_cast<EmptyView*>(second->root().get());
  EXPECT_EQ(view->renders, 1);
  platform.run_until_idle(app);
  EXPECT_EQ(view->renders, 1);  // nothing asked for a redraw
  second->refresh();
  platform.run_until_idle(app);
  EXPECT_EQ(view->renders, 2);

  app.close_window(first->id());
  // The test's own shared_ptr would keep the window alive after closing; only once it is gone can
  // the weak handle show that nobody else holds one.
  first.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(app.windows().size(), 1u);
}

// A frame laid out from too little is rendered once more before it is painted; a second ask in
// the same draw waits for the next frame.
TEST_F(AppTest, AFrameAskedForAgainAtPrepaintIsRenderedOnceMore) {
  auto window = app.open_window({"asks", {200, 100}}, [](Window&, App&) { return std::make_shared<AskingView>(); });
  auto& view = static_cast<AskingView&>(*window->root());
  platform.run_until_idle(app);
  ASSERT_EQ(view.renders, 1);
  struct Case {
    int asks;
    int renders;
    bool dirty;
  };
  // With 2 asks, the first render uses one and the repeat uses the other, which leaves the window
  // dirty after 2 renders. With 3, one ask is still unused at the end. Each draw() counts as one
  // frame, even when it rendered twice.
  for (Case c : {Case{0, 1, false}, Case{1, 2, false}, Case{2, 2, true}, Case{3, 2, true}}) {
    view.asks = c.asks;
    view.renders = 0;
    const uint64_t frames = window->frames_drawn();
    window->draw();
    EXPECT_EQ(view.renders, c.renders) << c.asks << " asks";
    EXPECT_EQ(window->frames_drawn(), frames + 1) << c.asks << " asks";
    EXPECT_EQ(window->dirty(), c.dirty) << c.asks << " asks";
  }
}

TEST_F(AppTest, CloseRequestIsTheHandlersToDecide) {
  auto kept = open("kept");
  int asked = 0;
  kept->on_close_request([&](Window&, App&) { ++asked; });
  kept->request_close();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(app.windows().size(), 1u) << "a handler that keeps the window open is obeyed";

  // The returned shared_ptr dies at the end of this statement, so the test does not keep the
  // window open itself.
  std::weak_ptr<Window> plain = open("plain");
  plain.lock()->request_close();
  EXPECT_TRUE(plain.expired()) << "without a handler the window closes";
  EXPECT_EQ(app.windows().size(), 1u);
}

TEST_F(AppTest, PanelsAnswerAsynchronouslyFromTheScriptOrLater) {
  platform.script_paths_answer(std::vector<std::filesystem::path>{"/w/a.rs"});
  PathsAnswer opened;
  app.prompt_for_paths({true, false, false}).then([&](PathsAnswer a) { opened = std::move(a); });
  // The answer is already scripted, yet it must not arrive inside the call that asks; it comes
  // when the platform runs.
  EXPECT_FALSE(opened);
  platform.run_until_idle(app);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->front(), "/w/a.rs");

  // Two layers of optional: the outer one tells whether an answer came, the inner one whether it
  // holds a path. A cancelled panel sets the outer and leaves the inner empty.
  std::optional<NewPathAnswer> saved;
  app.prompt_for_new_path("/w").then([&](NewPathAnswer a) { saved = std::move(a); });
  platform.run_until_idle(app);
  EXPECT_FALSE(saved);
  EXPECT_EQ(platform.pending_panels(), 1u);
  platform.answer_new_path_panel(std::nullopt);  // the user cancelled
  platform.run_until_idle(app);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(*saved);
}

TEST_F(AppTest, LaunchOpenDocumentsClipboardAndMenus) {
  std::vector<std::string> events;
  app.on_launch([&](App&) { events.push_back("launch"); });
  app.on_reopen([&](App&) { events.push_back("reopen"); });
  app.on_open_documents([&](App&, std::vector<std::string> urls) { events.push_back("open " + urls.front()); });
  app.launch();
  app.open_documents({"file:///tmp/x"});
  app.reopen();
  EXPECT_EQ(events, (std::vector<std::string>{"launch", "open file:///tmp/x", "reopen"}));

  app.write_clipboard("copied");
  EXPECT_EQ(app.read_clipboard(), "copied");

  using Quit = SimpleAction<"app_test::Quit">;
  int quits = 0;
  app.on_global_action(Quit::kTypeId, [&](const Action&, App&) { ++quits; });
  app.set_menus({Menu{"vyr", {MenuSeparator{}, menu_action("Quit vyr", std::make_unique<Quit>())}}});
  EXPECT_EQ(platform.menu_titles(), std::vector<std::string>{"vyr"});
  // Item 0 is the separator, so the action sits at index 1. Dispatching it must reach the handler
  // registered globally under the same type id.
  app.dispatch_menu_action(*std::get<MenuActionItem>(app.menus()[0].items[1]).action);
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace vyr::ui
