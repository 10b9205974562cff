// Which diagnostics the window keeps when servers publish for many documents.

#include "app_root/kept_diagnostics.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

// Publishes made-up diagnostic lists into a KeptDiagnostics and reads back which survive. Each
// publish passes a predicate that tells open documents from closed ones: open ones keep their
// whole list, closed ones share a limit on documents and one on entries, and the oldest published
// go first. An empty list forgets its document.
std::vector<Diagnostic> entries(uint64_t count, std::string message = "m") {
  std::vector<Diagnostic> list(count);
  for (Diagnostic& d : list) d.message = message;
  return list;
}

std::string uri(uint64_t n) { return "file:///w/f" + std::to_string(n) + ".py"; }

const KeptDiagnostics::IsOpen kNoneOpen = [](const std::string&) { return false; };

TEST(KeptDiagnostics, OpenDocumentsStayAndTheOldestOthersGo) {
  KeptDiagnostics kept;
  const auto open = [](const std::string& u) { return u == uri(0); };
  kept.publish(uri(0), entries(3), open);
  kept.publish(uri(1), entries(1), open);
  for (uint64_t n = 2; n < 2 + 2 * kKeptClosedDocuments; ++n) {
    kept.publish(uri(n), entries(1), open);
    // The first closed one published again counts as new and outlives the flood.
    if (n % 50 == 0) kept.publish(uri(1), entries(1), open);
  }
  // The limit of closed documents plus the open one, which is not counted against it.
  EXPECT_EQ(kept.document_count(), kKeptClosedDocuments + 1);
  ASSERT_NE(kept.find(uri(0)), nullptr);
  EXPECT_EQ(kept.find(uri(0))->size(), 3u);
  EXPECT_NE(kept.find(uri(1)), nullptr);
  EXPECT_EQ(kept.find(uri(2)), nullptr);
  EXPECT_NE(kept.find(uri(1 + 2 * kKeptClosedDocuments)), nullptr);
}

TEST(KeptDiagnostics, EntriesOfClosedDocumentsAreBounded) {
  struct Case {
    std::vector<uint64_t> sizes;  // published in this order, every document closed
    std::vector<uint64_t> kept;   // the sizes kept, by document (0: gone)
  };
  // Two lists of this size exceed the entry limit by one or two, while one of them with five more
  // entries still fits.
  const uint64_t big = kKeptClosedEntries / 2 + 1;
  const Case cases[] = {
      {{big, big}, {0, big}},
      {{big, 5, big}, {0, 5, big}},
      {{kKeptClosedEntries, 1}, {0, 1}},
      {{3, kKeptClosedEntries + 7}, {0, kKeptClosedEntries}},
      {{3, 0}, {3, 0}},
  };
  // Room is made by dropping whole documents, oldest first: one new entry costs the full list
  // before it. A single list over the limit is cut to it.
  for (const Case& c : cases) {
    KeptDiagnostics kept;
    for (uint64_t i = 0; i < c.sizes.size(); ++i) kept.publish(uri(i), entries(c.sizes[i]), kNoneOpen);
    for (uint64_t i = 0; i < c.kept.size(); ++i) {
      const auto* list = kept.find(uri(i));
      // A forgotten document gives a null list, counted here as 0.
      EXPECT_EQ(list ? list->size() : 0, c.kept[i]) << "case of " << c.sizes.size() << " documents, document " << i;
    }
  }
  // An open document's list is whole however long.
  KeptDiagnostics kept;
  kept.publish(uri(0), entries(kKeptClosedEntries * 2), [](const std::string&) { return true; });
  EXPECT_EQ(kept.find(uri(0))->size(), kKeptClosedEntries * 2);
}

TEST(KeptDiagnostics, AnEmptyListForgetsAndLongTextIsCutAtACharBoundary) {
  KeptDiagnostics kept;
  // "é" takes two bytes and starts at the last byte allowed, so a cut at the limit would split it;
  // the text ends one byte earlier.
  kept.publish(uri(0), entries(1, std::string(kKeptMessageBytes - 1, 'a') + "\u00e9tail"), kNoneOpen);
  const std::string& message = kept.find(uri(0))->front().message;
  EXPECT_EQ(message, std::string(kKeptMessageBytes - 1, 'a'));
  kept.publish(uri(0), {}, kNoneOpen);
  EXPECT_EQ(kept.find(uri(0)), nullptr);
  EXPECT_EQ(kept.document_count(), 0u);
}

}  // namespace
}  // namespace vyr
