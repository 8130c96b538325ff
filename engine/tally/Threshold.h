// The threshold (quota) that elects a candidate, and why it falls back from the kind the rules
// name when that kind cannot serve.
#pragma once

#include <string>

#include "tally/CountResult.h"

class Election;

// The threshold of the election's loaded ballots and rules; formula, when given, receives the
// rule that produced it. The load computes it once into Election::threshold.
long double computeThreshold(const Election& e, ThresholdFormula* formula = nullptr);

// A whole Hare value of 0 (more seats than votes) leaves whole Droop out of reach too, so a
// Hare threshold never falls back to the Droop value.
enum class ThresholdFallback {
    kNone,
    kDroopToHare,  // S winners could not all reach the whole Droop value: V / S instead
    kHareToHare,   // fractional surpluses, whole Hare 0: V / S unrounded instead
    kRaisedToOne,  // whole ballots, whole Hare 0: 1 instead
};

// Which fallback the election's threshold took; kNone when it is the value its rules name.
ThresholdFallback thresholdFallback(const Election& e);

// The rules summary's line about the fallback, "" when there is none. It starts with a line
// feed and follows the threshold line.
std::string thresholdFallbackText(Election& e);
