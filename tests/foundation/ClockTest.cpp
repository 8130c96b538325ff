// The pseudo-random generator follows the recurrence of the count's lots exactly.
#include "foundation/Clock.h"

#include <gtest/gtest.h>

TEST(Random, FollowsTheLinearCongruentialRecurrence) {
    seedRandom(1);
    // state = state * 214013 + 2531011; the draw is bits 16..30 of the new state.
    EXPECT_EQ(nextRandom(), 41);
    EXPECT_EQ(nextRandom(), 18467);
    EXPECT_EQ(nextRandom(), 6334);
    seedRandom(0);
    EXPECT_EQ(nextRandom(), (2531011u >> 16) & 0x7fff);
}

TEST(Clock, SourceDateEpochFixesTheTime) {
    ASSERT_TRUE(clockIsFixed());
    EXPECT_EQ(currentTime(), 914239440);
}
