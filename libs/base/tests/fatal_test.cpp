/*
 * Checks in a death test that fatal prints its message.
 */
#include "base/fatal.hpp"

#include <gtest/gtest.h>

TEST(FatalDeathTest, PrintsTheFixedMessageAndAborts) {
  EXPECT_DEATH(vyr::fatal("edit range must be ordered"), "edit range must be ordered");
}
