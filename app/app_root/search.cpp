// The project search of the window: every run gets a new generation, waits out the debounce
// on the app's clock, searches on the background pool, and is applied only while its
// generation is still the newest.

#include "app_root/app_root.hpp"
#include "search/search_state.hpp"

namespace vyr {
namespace {

void apply_outcome(AppRoot& root, uint64_t generation, search::SearchOutcome outcome) {
  search::SearchResults results;
  if (!search::apply_search_outcome(root.search_state, results, generation, std::move(outcome))) return;
  root.search_hits.assign(std::move(results.hits));
  root.search_file_count = results.file_count;
  root.search_line_count = results.line_count;
  root.clamp_overlay_selection();
  root.redraw();
}

}  // namespace

void AppRoot::show_search() {
  overlay = ProjectSearchOverlay{};
  reset_query_cursor();
  run_project_search();
  redraw();
}

void AppRoot::prefill_search_from_selection() {
  auto text = selected_text();
  if (text && !text->empty() && text->find('\n') == std::string::npos) search_query = std::move(*text);
}

void AppRoot::run_project_search() {
  search::SearchResults cleared;
  auto request = search::begin_search_run(
      search_state, cleared,
      {.root = root,
       .query = search_query,
       .scope = search_scope,
       .exclude = settings->editor.search_exclude_glob,  // as the settings panel last left it
       .options = {.regex = search_regex, .match_case = search_match_case, .whole_word = search_whole_word}});
  search_hits.clear();
  if (auto* shown = std::get_if<ProjectSearchOverlay>(&overlay)) shown->row = 0;
  search_file_count = 0;
  search_line_count = 0;
  if (!request) {
    clamp_overlay_selection();
    return;
  }
  const uint64_t generation = search_state.generation;
  auto cancel = search_state.cancel_token();
  app_.schedule(search::kSearchDebounce,
                [weak = weak_from_this(), generation, cancel, request = std::move(*request)](ui::App& app) {
                  // A run overtaken during the wait never starts.
                  if (cancel.cancelled()) return;
                  app.spawn_background<search::SearchOutcome>(
                      [request, cancel] { return search::spawn_search(request, cancel); },
                      [weak, generation](search::SearchOutcome outcome, ui::App&) {
                        if (auto self = weak.lock()) apply_outcome(*self, generation, std::move(outcome));
                      });
                });
}

}  // namespace vyr
