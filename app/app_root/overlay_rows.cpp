// The rows of the list overlays, computed afresh by every caller so a row index always refers
// to the list of that moment, and what Enter does with the selected row.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/workspace_paths.hpp"
#include "overlays/palette_commands.hpp"
#include "search/search_state.hpp"

namespace vyr {
namespace {

std::span<const OutlineSymbol> active_outline(const AppRoot& root) {
  if (root.outline_cache.path != root.active_path()) return {};
  return root.outline_cache.symbols;
}

uint64_t branch_row_count(const AppRoot& root) {
  return fuzzy::fuzzy_hits(root.branch_query, std::span<const Branch>(root.branches),
                           [](const Branch& b) -> std::string_view { return b.name; })
      .size();
}

}  // namespace

const std::vector<fuzzy::FinderCandidate>& AppRoot::file_finder_candidates() const {
  FinderCache& cache = finder_cache_;
  const auto& entries = workspace.entries;
  auto recent = recent_files.files_for(path_to_slash_string(root));
  const bool same_git = git_status ? cache.git_files && *cache.git_files == git_status->files : !cache.git_files;
  if (cache.entries == entries.data() && cache.entry_count == entries.size() &&
      cache.scan_generation == scan_generation && std::ranges::equal(cache.recent, recent) && same_git) {
    return cache.candidates;
  }
  cache.entries = entries.data();
  cache.entry_count = entries.size();
  cache.scan_generation = scan_generation;
  cache.recent.assign(recent.begin(), recent.end());
  cache.git_files.reset();
  if (git_status) cache.git_files = git_status->files;
  std::vector<std::string_view> files;
  for (const auto& entry : entries) {
    if (entry.is_file) files.push_back(entry.path);
  }
  const auto is_hot = [this](std::string_view path) {
    return git_status && git_status->files.contains(std::string(path));
  };
  cache.candidates = fuzzy::finder_candidates(files, recent, is_hot);
  ++cache.version;
  return cache.candidates;
}

const fuzzy::FinderSearch& AppRoot::file_finder_search() const {
  const auto& candidates = file_finder_candidates();
  finder_cache_.search.update(finder_query, candidates, finder_cache_.version, kFinderRowLimit);
  return finder_cache_.search;
}

std::vector<uint64_t> AppRoot::file_finder_results() const {
  std::vector<uint64_t> rows;
  for (const auto& hit : file_finder_search().hits()) rows.push_back(hit.index);
  return rows;
}

std::vector<uint64_t> AppRoot::symbol_finder_results() const {
  auto hits = fuzzy::fuzzy_hits(symbol_query, active_outline(*this),
                                [](const OutlineSymbol& s) -> std::string_view { return s.name; });
  fuzzy::rank_hits(hits);
  std::vector<uint64_t> rows;
  for (const auto& hit : hits) rows.push_back(hit.index);
  return rows;
}

uint64_t AppRoot::overlay_row_count() const {
  switch (overlay_kind) {
    case OverlayKind::FileFinder:
      return file_finder_results().size();
    case OverlayKind::CommandPalette:
      return palette_results(palette_query).size();
    case OverlayKind::ProjectSearch:
      return search_hits.size();
    case OverlayKind::SymbolFinder:
      return symbol_finder_results().size();
    case OverlayKind::BranchPicker:
      return branch_row_count(*this);
    case OverlayKind::CodeActions:
      return code_actions.size();
    case OverlayKind::References:
      return references.size();
    default:
      return 0;
  }
}

uint64_t AppRoot::clamp_overlay_selection() {
  const uint64_t n = overlay_row_count();
  const uint64_t last = n == 0 ? 0 : n - 1;
  for (auto [kind, row] : {std::pair{OverlayKind::FileFinder, &finder_row},
                           {OverlayKind::CommandPalette, &palette_row},
                           {OverlayKind::ProjectSearch, &search_row},
                           {OverlayKind::SymbolFinder, &symbol_row},
                           {OverlayKind::BranchPicker, &branch_row},
                           {OverlayKind::CodeActions, &code_action_row},
                           {OverlayKind::References, &reference_row}}) {
    if (kind == overlay_kind) *row = std::min(*row, last);
  }
  return n;
}

void AppRoot::confirm_overlay_row() {
  switch (overlay_kind) {
    case OverlayKind::FileFinder: {
      const auto& hits = file_finder_search().hits();
      if (finder_row >= hits.size()) return;
      overlay_kind = OverlayKind::None;
      open_path(std::string(hits[finder_row].candidate->path));
      break;
    }
    case OverlayKind::CommandPalette: {
      auto rows = palette_results(palette_query);
      if (palette_row >= rows.size()) return;
      run_palette_command(palette_entries()[rows[palette_row]].command);
      return;
    }
    case OverlayKind::ProjectSearch: {
      if (search_state.status != search::SearchStatus::Done || search_row >= search_hits.size()) return;
      overlay_kind = OverlayKind::None;
      std::string path = search_hits[search_row].path;
      std::ranges::replace(path, '\\', '/');
      open_path_at(path, search_hits[search_row].line_number);
      break;
    }
    case OverlayKind::SymbolFinder: {
      auto rows = symbol_finder_results();
      auto outline = active_outline(*this);
      if (symbol_row >= rows.size() || rows[symbol_row] >= outline.size()) return;
      overlay_kind = OverlayKind::None;
      go_to_line(outline[rows[symbol_row]].line);
      break;
    }
    case OverlayKind::RenameBox:
      if (!search::is_blank(rename_query)) return;  // sending the rename comes with the language servers
      rename_status = "Enter a new symbol name.";
      break;
    default:
      return;
  }
  redraw();
}

}  // namespace vyr
