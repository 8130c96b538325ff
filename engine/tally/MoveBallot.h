// Count::moveBallot, inline in the walks that move ballots: a count of a million ballots moves
// about as many, and a long double handed to a call goes through memory.
#pragma once

#include <memory>

#include "election/RankingWalk.h"
#include "tally/Count.h"
#include "tally/MoveLines.h"

[[gnu::always_inline]] inline int Count::moveBallot(Ballot& ballot, BallotNumber number,
                                                    Candidate* to, Candidate* from,
                                                    long double factor) {
    if (to == nullptr || to->index == CAND_NULL) to = &election_.candidates.get(CAND_EXHAUSTED);
    if (from == nullptr) return 0;
    removeBallot(ballot, number, factor, *from);
    const long double value = ballot.value;
    countRecorder.noteMove(from->index, to->index, value);
    to->votes += value;
    appendToPile(ballot, number, *to);
    // Only a count that elects on reaching the threshold has anything to do on a receipt.
    if (election_.rules.stopOnThreshold) noteReceipt(ballot, *to);
    // A count of a million ballots writes about as many lines: where the ballot's rankings
    // stand (its ID follows them) and the two candidates are noted here, and the lines made
    // and handed to the report a batch at a time.
    if (moveLines == nullptr)
        moveLines = std::make_unique<MoveLines>(election_.candidates, election_.transferOut);
    moveLines->note(ballot.rankingsIn(rankings_) + ballot.position, ballot.numericId(), from->index,
                    to->index);
    return 1;
}
