#pragma once

// The diagnostics servers published, by document URI. Every open document's list is kept; of
// the other documents only the most recently published ones are, within a bound of documents
// and of entries, so a server publishing for ever more files cannot grow the window without end.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lsp/records.hpp"

namespace vyr {

inline constexpr uint64_t kKeptClosedDocuments = 200;
inline constexpr uint64_t kKeptClosedEntries = 20'000;
// A message is drawn on one line: longer text is cut.
inline constexpr uint64_t kKeptMessageBytes = 2'048;

class KeptDiagnostics {
 public:
  using IsOpen = std::function<bool(const std::string& uri)>;

  // Replaces `uri`'s list (an empty one forgets it), then drops the oldest documents that
  // `is_open` does not name until the others are within the bounds.
  void publish(const std::string& uri, std::vector<Diagnostic> list, const IsOpen& is_open);

  // The list of `uri`, or nullptr when none is kept.
  const std::vector<Diagnostic>* find(const std::string& uri) const;
  uint64_t document_count() const { return by_uri_.size(); }
  void clear();

 private:
  void drop_oldest_closed(const IsOpen& is_open);

  std::map<std::string, std::vector<Diagnostic>> by_uri_;
  std::deque<std::string> order_;  // URIs kept, oldest publication first
};

}  // namespace vyr
