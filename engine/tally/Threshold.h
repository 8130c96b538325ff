// The threshold (quota) that elects a candidate, and why it falls back from the kind the rules
// name when that kind cannot serve.
#pragma once

#include <string>

#include "tally/CountResult.h"

class Election;

// The smallest amount of votes the count tells apart. With whole ballots moving (RANDOM
// surplus) every total is a whole number of votes, and the unit is 1. With fractional
// transfers it is twice the tolerance within which VoteCompare takes totals as equal, so a
// total that is a share up to the rounding of the arithmetic stays below the share plus this
// unit, and any total the count holds to be greater than the share reaches it. This is the
// one place that says what the count's smallest unit is.
long double smallestVoteUnit(const Election& e);

// The least threshold that needs more than share votes: the next whole vote above it when
// whole ballots move, otherwise share plus smallestVoteUnit.
long double thresholdAbove(const Election& e, long double share);

// What a winner keeps when a fractional surplus passes on: the threshold, except under
// .THRESHOLD DROOP FRACTIONAL without .DECIMALS, where the unit above the share only decides
// who reaches it and the surplus is all above the share. Shaving the unit off what moves
// would leave the receivers short by amounts no report shows, yet large enough to decide a
// tie or a batch defeat.
long double surplusBase(const Election& e);

// The continuing-majority threshold of a round in which the continuing candidates hold
// continuingVotes: more than half of them.
long double continuingMajorityThreshold(const Election& e, long double continuingVotes);

// The threshold of the election's loaded ballots and rules; formula, when given, receives the
// rule that produced it. The load computes it once into Election::threshold; under
// .THRESHOLD CONTINUING-MAJORITY that first value is more than half of all valid votes, and
// the count recomputes it at the end of every round from the votes of the continuing
// candidates.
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
