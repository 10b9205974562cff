/*
 * Draws the row of menu titles and, while one is open, a drop-down over the window, and handles
 * mouse and keys for both. menu_bar drops an `open` that no longer holds, then builds the titles
 * and defers the drop-down. The handlers share one MenuBarState and change it through open_menu
 * and close_menu, which also move the focus and ask for a redraw. They look menus up in App by
 * index when they run, and find titles by the last frame's bounds.
 */
#include "ui/menu_bar.hpp"

#include <utility>

#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/window.hpp"

namespace vyr::ui {
namespace {

constexpr float kBarHeight = 26;

const MenuActionItem* action_item(const Menu& menu, size_t index) {
  return index < menu.items.size() ? std::get_if<MenuActionItem>(&menu.items[index]) : nullptr;
}

// The next item that can be chosen, walking from `from` by `step` and wrapping around.
std::optional<size_t> next_choosable(const Menu& menu, std::optional<size_t> from, int step) {
  size_t n = menu.items.size();
  // With nothing highlighted the walk starts where its first step wraps to an end: for 3 items,
  // down goes from 2 to (2 + 1) % 3 = 0, and up from 0 to (0 + 2) % 3 = 2. An empty menu never
  // enters the loop.
  size_t at = from ? *from : (step > 0 ? n - 1 : 0);
  // The n-th try is the starting item itself, so a lone choosable item stays highlighted.
  for (size_t tries = 0; tries < n; ++tries) {
    at = step > 0 ? (at + 1) % n : (at + n - 1) % n;
    if (action_item(menu, at)) return at;
  }
  return std::nullopt;
}

void close_menu(MenuBarState& state, Window& window) {
  state.open.reset();
  state.highlighted.reset();
  // The focus goes back only if the drop-down still holds it; whatever took it meanwhile keeps it.
  if (state.focus && window.is_focused(*state.focus)) {
    if (state.focus_before) {
      window.focus(*state.focus_before);
    } else {
      window.blur();
    }
  }
  window.refresh();
}

void choose(const std::shared_ptr<MenuBarState>& state, const MenuActionItem& item, Window& window, App& app) {
  auto action = item.action;  // the menus may be replaced while the action runs
  // Closing comes first so that the earlier focus is restored before the action is dispatched.
  close_menu(*state, window);
  if (action) app.dispatch_menu_action(*action);
}

std::string hint_for(const MenuActionItem& item, App& app) {
  if (!item.action) return {};
  auto bindings = app.keymap().bindings_for(*item.action);
  return bindings.empty() ? std::string() : keystroke_hint(bindings.front()->keystroke);
}

Div item_row(const std::shared_ptr<MenuBarState>& state, const MenuActionItem& item, size_t index, App& app,
             const ChromeStyle& style) {
  Div row = div();
  row.id(ElementId("menu-item", index))
      .flex_row()
      .items_center()
      .justify_between()
      .gap(24)
      .h(24)
      .padding_x(12)
      .rounded(4)
      .hover([highlight = style.highlight](StyleRefiner& s) { s.bg(highlight); })
      .on_click([state, index](const ClickEvent&, Window& w, App& a) {
        // The click carries only an index, checked against the current menus: they may have been
        // replaced, or the menu closed, since this row was built.
        if (!state->open) return;
        const auto& menus = a.menus();
        if (*state->open >= menus.size()) return;
        if (const MenuActionItem* chosen = action_item(menus[*state->open], index)) choose(state, *chosen, w, a);
      })
      .child(item.title)
      .child(div().text_color(style.muted).child(hint_for(item, app)));
  if (state->highlighted == index) row.bg(style.highlight);
  return row;
}

void on_dropdown_key(const std::shared_ptr<MenuBarState>& state, const KeyDownEvent& e, Window& w, App& app) {
  if (!state->open || *state->open >= app.menus().size()) return;
  const Menu& menu = app.menus()[*state->open];
  const std::string& key = e.keystroke.key;
  size_t count = app.menus().size();
  if (key == "escape") {
    close_menu(*state, w);
  } else if (key == "down" || key == "up") {
    state->highlighted = next_choosable(menu, state->highlighted, key == "down" ? 1 : -1);
  } else if (key == "left" || key == "right") {
    // Adding count - 1 steps left without going below zero in unsigned arithmetic: from menu 0 of
    // 3, (0 + 2) % 3 opens menu 2.
    open_menu(*state, (*state->open + (key == "right" ? 1 : count - 1)) % count, w);
  } else if ((key == "enter" || key == "return") && state->highlighted) {
    if (const MenuActionItem* item = action_item(menu, *state->highlighted)) choose(state, *item, w, app);
  } else {
    // Unused keys, Enter without a highlight among them, skip stop_propagation and stay available
    // to other handlers.
    return;
  }
  w.refresh();
  w.stop_propagation();
}

// The menu title under `p`, from the last frame: the drop-down's backdrop covers the bar.
std::optional<size_t> title_at(Point p, Window& w, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (auto b = w.bounds_of(ElementId("menu", i)); b && b->contains(p)) return i;
  }
  return std::nullopt;
}

AnyElement dropdown(const std::shared_ptr<MenuBarState>& state, const Menu& menu, Point at, App& app,
                    const ChromeStyle& style) {
  Div panel = div();
  // The panel stops presses inside it; on reaching the backdrop they would close the menu before
  // the item's click arrives.
  panel.id("menu-dropdown")
      .absolute()
      .left(at.x)
      .top(at.y)
      .min_w(200)
      .padding(4)
      .rounded(6)
      .bg(style.surface)
      .text_color(style.text)
      .border(0.5)
      .border_color(style.border)
      .shadow({style.shadow, {0, 6}, 18, 0})
      .on_mouse_down(MouseButton::Primary, [](const MouseDownEvent&, Window& w, App&) { w.stop_propagation(); });
  // `i` counts separators too, which keeps row ids, `highlighted` and the click lookup on one
  // numbering.
  for (size_t i = 0; i < menu.items.size(); ++i) {
    if (const auto* item = std::get_if<MenuActionItem>(&menu.items[i])) {
      panel.child(item_row(state, *item, i, app, style));
    } else if (std::holds_alternative<MenuSeparator>(menu.items[i])) {
      panel.child(div().h(0.5).margin_y(4).bg(style.border));
    }  // no Services submenu on this desktop
  }
  // Pressing outside the drop-down closes it, and nothing underneath sees that press.
  Div backdrop = div();
  // The focus handle must exist by now; open_menu makes it before setting `open`.
  backdrop.id("menu-backdrop")
      .absolute()
      .inset(0)
      .track_focus(*state->focus)
      .on_key_down([state](const KeyDownEvent& e, Window& w, App& a) { on_dropdown_key(state, e, w, a); })
      .on_mouse_down(MouseButton::Primary,
                     [state](const MouseDownEvent& e, Window& w, App& a) {
                       auto title = title_at(e.position, w, a.menus().size());
                       // A press on the open menu's title closes it, unless the pointer only just opened it.
                       bool just_opened = std::exchange(state->opened_by_hover, false);
                       // Sliding from title 0 to title 1 opens menu 1 and sets the flag, so the
                       // first press there leaves it open. That press clears the flag, and the
                       // next one closes the menu.
                       if (title && (title != state->open || just_opened)) {
                         open_menu(*state, *title, w);
                       } else {
                         close_menu(*state, w);
                       }
                       w.stop_propagation();
                     })
      .on_mouse_move([state](const MouseMoveEvent& e, Window& w, App& a) {
        // Sliding along the bar with a menu open shows each menu in turn.
        auto title = title_at(e.position, w, a.menus().size());
        // Reopening the same menu on every move would keep clearing its highlight.
        if (title && title != state->open) {
          open_menu(*state, *title, w);
          state->opened_by_hover = true;
        }
      })
      .child(std::move(panel));
  return into_any(std::move(backdrop));
}

}  // namespace

void open_menu(MenuBarState& state, size_t index, Window& window) {
  // Saved only when no menu was open: while switching menus the drop-down itself has the focus,
  // and saving that would lose the place to return to.
  if (!state.open) {
    state.focus_before = window.focused();
    if (!state.focus) state.focus = window.focus_handle();
    window.focus(*state.focus);
  }
  state.open = index;
  state.highlighted.reset();
  window.refresh();
}

AnyElement menu_bar(const std::shared_ptr<MenuBarState>& state, Window& window, App& app) {
  const auto& menus = app.menus();
  // The menus may have shrunk since this one was opened, and the index is used unchecked below.
  if (state->open && *state->open >= menus.size()) state->open.reset();
  if (state->open && state->focus && !window.is_focused(*state->focus)) {
    state->open.reset();  // focus went elsewhere: the menu closes as a native one would
    state->highlighted.reset();
  }
  const ChromeStyle& style = window.chrome_style();
  Div bar = div();
  bar.id("menu-bar").flex_row().items_center().h(kBarHeight).padding_x(4).bg(style.bar).text_color(style.text);
  for (size_t i = 0; i < menus.size(); ++i) {
    Div title = div();
    title.id(ElementId("menu", i))
        .h(kBarHeight - 4)
        .padding_x(10)
        .justify_center()
        .rounded(4)
        .hover([highlight = style.highlight](StyleRefiner& s) { s.bg(highlight); })
        .on_mouse_down(MouseButton::Primary,
                       [state, i](const MouseDownEvent&, Window& w, App&) {
                         if (state->open == i) {
                           close_menu(*state, w);
                         } else {
                           open_menu(*state, i, w);
                         }
                         w.stop_propagation();
                       })
        .child(menus[i].name);
    if (state->open == i) title.bg(style.highlight);
    bar.child(std::move(title));
  }
  if (state->open) {
    auto title = window.bounds_of(ElementId("menu", *state->open));
    // Titles are 22 high, centred in a bar of 26, so with the bar at the window's top this gives 2
    // + 22 + 2 = 26, its lower edge. The fallback, for a title without bounds yet, matches that
    // height and the bar's left padding.
    Point at = title ? Point{title->left(), title->top() + title->size.height + 2} : Point{4, kBarHeight};
    window.defer_draw(dropdown(state, menus[*state->open], at, app, style));
  }
  return into_any(std::move(bar));
}

}  // namespace vyr::ui
