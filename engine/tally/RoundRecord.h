// RoundRecord and RoundRow: the snapshot of one round of the count that the reports read.
#pragma once

#include <cstdint>
#include <vector>

#include "election/Candidate.h"
#include "foundation/String.h"

class Election;

struct RoundRow {
    std::uint8_t candidateIndex = 0;
    long double prevTotal = 0.0L;  // total at the end of the previous round; 0 in round 1
    long double total = 0.0L;      // total at the end of this round
    CandStatus status = CONTINUING;
    std::int16_t displayPosition = 0;  // 1-based row of the table; carried from round to round
};

struct RoundRecord {
    std::int16_t roundNumber = 0;
    std::int16_t candidateCount = 0;
    std::vector<RoundRow> rows;       // one per candidate index
    std::vector<std::uint8_t> order;  // the real candidates, in display order once sorted
    String actionText;
    String remarks;
    long double threshold = 0.0L;  // the threshold the round's decision used
    // Under .THRESHOLD CONTINUING-MAJORITY: the votes of the candidates still in the count,
    // of which the threshold is more than half.
    long double continuingVotes = 0.0L;
    RoundRecord* next = nullptr;
    RoundRecord* prev = nullptr;
    Election* election = nullptr;
};
