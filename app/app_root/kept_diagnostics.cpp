/*
 * Keeps the latest diagnostics of each document and bounds how much closed documents may hold.
 * publish replaces a document's list, cuts its long strings and then evicts the oldest closed
 * documents. The map and the order list must always name the same documents, since eviction looks
 * up each ordered one in the map.
 */
#include "app_root/kept_diagnostics.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace vyr {
namespace {

void cut(std::string& text) { text.resize(utf8_head(text, kKeptMessageBytes).size()); }

}  // namespace

void KeptDiagnostics::publish(const std::string& uri, std::vector<Diagnostic> list, const IsOpen& is_open) {
  // Removing the old entry first keeps the order free of duplicates and moves a republished
  // document to the newest end.
  std::erase(order_, uri);
  if (list.empty()) {
    by_uri_.erase(uri);
    return;
  }
  for (Diagnostic& d : list) {
    cut(d.message);
    cut(d.source);
    if (auto* code = std::get_if<std::string>(&d.code)) cut(*code);
  }
  by_uri_[uri] = std::move(list);
  order_.push_back(uri);
  drop_oldest_closed(is_open);
}

void KeptDiagnostics::drop_oldest_closed(const IsOpen& is_open) {
  uint64_t documents = 0;
  uint64_t entries = 0;
  // Open documents count towards neither bound and are never evicted.
  for (const std::string& uri : order_) {
    if (is_open(uri)) continue;
    ++documents;
    entries += by_uri_.at(uri).size();
  }
  for (auto it = order_.begin(); it != order_.end() && (documents > kKeptClosedDocuments || entries > kKeptClosedEntries);) {
    if (is_open(*it)) {
      ++it;
      continue;
    }
    auto kept = by_uri_.find(*it);
    const uint64_t size = kept->second.size();
    // The newest document alone past the entry bound keeps its first entries.
    if (documents == 1) {
      kept->second.resize(kKeptClosedEntries);
      return;
    }
    --documents;
    entries -= size;
    by_uri_.erase(kept);
    it = order_.erase(it);
  }
}

const std::vector<Diagnostic>* KeptDiagnostics::find(const std::string& uri) const {
  auto found = by_uri_.find(uri);
  return found == by_uri_.end() ? nullptr : &found->second;
}

void KeptDiagnostics::clear() {
  by_uri_.clear();
  order_.clear();
}

}  // namespace vyr
