/*
 * Checks the content and order of the font fallback list and that concurrent callers receive the
 * same object.
 */
#include "theme/fonts.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using vyr::theme::ui_font_fallbacks;

TEST(FontFallbacks, ListsTheFourFamiliesInOrder) {
  const std::vector<std::string> expected{"PingFang SC", "Hiragino Sans GB", ".AppleSystemUIFont",
                                          "ui-monospace"};
  EXPECT_EQ(*ui_font_fallbacks(), expected);
}

TEST(FontFallbacks, EveryCallerFromAnyThreadSharesOneList) {
  std::vector<std::shared_ptr<const std::vector<std::string>>> seen(8);
  std::vector<std::jthread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = ui_font_fallbacks(); });
  // Destroying a jthread joins it, so every slot is written before the loop below reads it.
  threads.clear();
  for (const auto& list : seen) EXPECT_EQ(list.get(), ui_font_fallbacks().get());
}
