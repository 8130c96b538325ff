// ElectionRules: the counting rules of one contest, copied whole wherever a snapshot is wanted.
#pragma once

#include <cstdint>

struct Candidate;

struct ElectionRules {
    std::int16_t numToElect = 1;
    std::int16_t surplusFractional = 1;     // surplus moves as a fraction of every ballot
    std::int16_t fromAllBallots = 1;        // fractional surplus taken from all ballots
    std::int16_t simultaneousWinners = 0;   // all winners' surpluses at once
    std::int16_t everyNthCambridge = 0;     // whole-ballot surplus by every n-th ballot
    std::int16_t lastReceivedRandom = 0;    // whole-ballot surplus from the last received
    std::int16_t avoidExhausted = 0;        // skip ballots with no further choice
    std::int16_t stopOnThreshold = 0;       // no more ballots once the threshold is met
    std::int16_t hareThreshold = 0;         // Hare (1) or Droop (0)
    std::int16_t fractionalThreshold = 0;   // threshold not rounded down
    std::int16_t duplicatesAllowed = 1;     // equal rankings allowed
    std::int16_t duplicatesMustResolve = 0; // a tied first choice makes the ballot invalid
    std::int16_t duplicatesSkipped = 0;     // tied choices are skipped
    std::int16_t compliance = 0;            // 0, 56 (NEW-YORK-CITY) or 57 (CAMBRIDGE)
    std::int16_t requireDoubleEntry = 0;    // every ballot entered exactly twice
    std::int16_t operatorAbsent = 0;        // nobody to ask in ties
    Candidate* vacancyCandidate = nullptr;  // only this candidate's final pile is loaded
    std::int16_t eliminationRule = 28;      // HARE, the only rule
    std::int16_t initialDrop = 0;           // first-round votes below this drop at once
    std::int16_t batchElimination = 1;      // defeat at once all who cannot win
    std::int16_t tieMethodsDefault = 1;     // tieMethods still holds its defaults
    std::int16_t tieMethods[10] = {55, 53, 0, 0, 0, 0, 0, 0, 0, 0};
    char quotaWord[25] = "threshold";
    char roundWord[25] = "round";
};
