// Clock: the time and the pseudo-random generator of one contest.
//
// Every use of the current time (report timestamps, seeding the generator at the start of
// a file read, the tie-break by lot) asks the contest's clock. When the environment variable
// SOURCE_DATE_EPOCH holds a number of seconds as the clock is made, that time is used
// instead, and timestamps are given in UTC, so that every report of a run can be reproduced
// byte for byte. Each contest has its own clock, so contests counted on different threads
// draw from generators of their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

class Clock {
public:
    // The time of the system, or the one SOURCE_DATE_EPOCH fixes.
    Clock();
    // A clock that always reads the given time (a fixed clock).
    explicit Clock(std::time_t fixed);

    std::time_t now() const;
    // True when the time is fixed (SOURCE_DATE_EPOCH or the constructor).
    bool isFixed() const { return fixed_.has_value(); }

    // The linear congruential generator: state = state * 214013 + 2531011 (mod 2^32); each
    // draw yields bits 16..30 of the new state (0..32767).
    void seedRandom(std::uint32_t seed) { randomState_ = seed; }
    int nextRandom() {
        randomState_ = randomState_ * 214013u + 2531011u;
        return static_cast<int>((randomState_ >> 16) & 0x7fff);
    }

private:
    std::optional<std::time_t> fixed_;
    std::uint32_t randomState_ = 1;
};
