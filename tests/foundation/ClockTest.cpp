// The clock: the pseudo-random generator follows the recurrence of the count's lots exactly,
// SOURCE_DATE_EPOCH fixes the time, and each clock draws from a generator of its own.
#include <gtest/gtest.h>

#include "foundation/Clock.h"

TEST(Random, FollowsTheLinearCongruentialRecurrence) {
    Clock clock;
    clock.seedRandom(1);
    // state = state * 214013 + 2531011; the draw is bits 16..30 of the new state.
    EXPECT_EQ(clock.nextRandom(), 41);
    EXPECT_EQ(clock.nextRandom(), 18467);
    EXPECT_EQ(clock.nextRandom(), 6334);
    clock.seedRandom(0);
    EXPECT_EQ(clock.nextRandom(), (2531011u >> 16) & 0x7fff);
}

TEST(Random, EachClockDrawsFromItsOwnGenerator) {
    Clock first;
    Clock second;
    first.seedRandom(1);
    second.seedRandom(1);
    EXPECT_EQ(first.nextRandom(), 41);
    EXPECT_EQ(first.nextRandom(), 18467);
    EXPECT_EQ(second.nextRandom(), 41);  // untouched by the draws of the first
}

TEST(Clock, SourceDateEpochFixesTheTime) {
    Clock clock;
    ASSERT_TRUE(clock.isFixed());
    EXPECT_EQ(clock.now(), 914239440);
    Clock given(86400);
    EXPECT_TRUE(given.isFixed());
    EXPECT_EQ(given.now(), 86400);
}
