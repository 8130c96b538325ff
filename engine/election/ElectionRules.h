// ElectionRules: the counting rules of one contest, copied whole wherever a snapshot is wanted.
#pragma once

#include <cstdint>

#include "election/KeywordCodes.h"

struct Candidate;

// The tie-break methods in force until a .TIES line names others: the previous round, then
// the operator.
inline constexpr std::int16_t kDefaultTieMethods[2] = {kPreviousRound, kByHuman};

// .SKIPPED-RANKINGS: without it a blank ranking makes the ballot invalid; UNLIMITED lets a
// ballot pass over any number of blank rankings in a row.
inline constexpr std::int32_t kBlankInvalidates = -1;
inline constexpr std::int32_t kUnlimitedBlanks = 0x7fffffff;

// .DECIMALS: without it, votes are never cut; with it, from 0 to kMaxDecimals places.
inline constexpr std::int16_t kNoDecimals = -1;
inline constexpr std::int16_t kMaxDecimals = 9;

struct ElectionRules {
    std::int16_t numToElect = 1;
    bool surplusFractional = true;     // surplus moves as a fraction of every ballot
    bool fromAllBallots = true;        // fractional surplus taken from all ballots
    bool simultaneousWinners = false;  // all winners' surpluses at once
    bool everyNthCambridge = false;    // whole-ballot surplus by every n-th ballot
    bool lastReceivedRandom = false;   // whole-ballot surplus from the last received
    bool avoidExhausted = false;       // skip ballots with no further choice
    bool stopOnThreshold = false;      // no more ballots once the threshold is met
    bool hareThreshold = false;        // Hare (true) or Droop (false)
    bool fractionalThreshold = false;  // threshold not rounded down
    // .THRESHOLD DROOP FRACTIONAL: votes / (seats + 1) plus the smallest unit of the count,
    // not rounded down.
    bool droopFractional = false;
    // .THRESHOLD CONTINUING-MAJORITY (one seat): more than half of the votes the continuing
    // candidates hold, recomputed at the end of every round.
    bool continuingMajority = false;
    // .CONTINUE-UNTIL-TWO (one seat): the count goes on past the winner until two candidates
    // remain, the winner among them.
    bool continueUntilTwo = false;
    bool duplicatesAllowed = true;          // equal rankings allowed
    bool duplicatesMustResolve = false;     // a tied first choice makes the ballot invalid
    bool duplicatesSkipped = false;         // tied choices are skipped
    std::int16_t compliance = kNoWord;      // kNoWord, kNewYorkCity or kCambridge
    bool requireDoubleEntry = false;        // every ballot entered exactly twice
    bool operatorAbsent = false;            // nobody to ask in ties
    Candidate* vacancyCandidate = nullptr;  // only this candidate's final pile is loaded
    std::int16_t eliminationRule = kHare;   // the only rule
    std::int16_t initialDrop = 0;           // first-round votes below this drop at once
    bool batchElimination = true;           // defeat at once all who cannot win
    bool batchEliminationGiven = false;     // set by .BATCH-ELIMINATION: the summary says it
    // The ballot rules of BallotRules.h; each stays "not given" (today's rule) until its
    // directive is read.
    std::int16_t overvoteRule = kNoWord;  // kSplit, kExhaust, kSkipRank, kExhaustIfSeveral
    std::int32_t skippedRankings = kBlankInvalidates;  // blank rankings allowed in a row
    std::int16_t repeatedCandidate = kNoWord;          // kSkip or kExhaust
    std::int16_t maxRankings = 0;                      // rankings read; 0: all
    bool tieMethodsDefault = true;                     // tieMethods still holds its defaults
    // The tie-break methods in order (keyword codes); kNoWord ends the list.
    std::int16_t tieMethods[10] = {kDefaultTieMethods[0], kDefaultTieMethods[1], kNoWord};
    std::uint32_t tieSeed = 0;  // RANDOM-SEED: the generator's seed for tie draws
    // GIVEN-ORDER: each candidate's place in .TIE-ORDER (1 for the first code), by candidate
    // index; 0 for a candidate the line does not name.
    std::int16_t tieOrderPlace[256] = {};
    std::int16_t tieOrderCount = 0;  // codes in .TIE-ORDER
    // .SURPLUS-ORDER, .END-WHEN-FILLED and .DECIMALS; each stays "not given" (today's rule)
    // until its directive or the Scottish preset is read.
    std::int16_t surplusOrder = kNoWord;  // kElection or kLargest; kNoWord acts as kElection
    bool endWhenFilled = false;           // no surplus is passed on once the seats are filled
    std::int16_t decimals = kNoDecimals;  // places surplus values are cut to
    char quotaWord[25] = "threshold";
    char roundWord[25] = "round";
};
