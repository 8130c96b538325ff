// The program's one clock and its pseudo-random generator.
//
// Every use of the current time (report timestamps, seeding the generator at the start of
// a file read, the tie-break by lot) reads currentTime(). When the environment variable
// SOURCE_DATE_EPOCH holds a number of seconds, that time is used instead, and timestamps are
// given in UTC, so that every report of a run can be reproduced byte for byte.
#pragma once

#include <cstdint>
#include <ctime>

std::time_t currentTime();
// True when SOURCE_DATE_EPOCH fixes the clock.
bool clockIsFixed();

// The linear congruential generator: state = state * 214013 + 2531011 (mod 2^32); each draw
// yields bits 16..30 of the new state (0..32767). One state for the whole program.
void seedRandom(std::uint32_t seed);
int nextRandom();
