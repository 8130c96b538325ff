// CountRecorder: fills the CountResult while the count runs. The count calls it at a few
// fixed points: the start, every vote moved in a transfer, every tie-break step, the close
// of every round, every round's decision, and the end.
#pragma once

#include <cstdint>
#include <vector>

#include "tally/CountResult.h"

class Election;
struct Candidate;
struct RoundRecord;

class CountRecorder {
public:
    // Starts a new result: the contest's facts and its candidates; empties the rounds.
    void begin(Election& election);

    // votes moved in a transfer from candidate index from to candidate index to (1 for the
    // exhausted pile). Summed per pair for the round; moves before begin() are not kept.
    void noteMove(int from, int to, long double votes) {
        if (from >= size_ || to >= size_) return;
        moves_[static_cast<std::size_t>(from * size_ + to)] += votes;
        fromUsed_[static_cast<std::size_t>(from)] = 1;
    }
    // The number of ballots (parts counted one by one) the round being counted passed on.
    void noteBallotsMoved(int count) { ballotsMoved_ = count; }

    // A tie met in the decision of the round being counted, among these candidates.
    void beginTie(int round, const std::vector<Candidate*>& tied);
    // One method tried on the tie begun last; chosen is a candidate index or -1.
    void noteTieStep(TieMethod method, int chosenIndex, TieStep details = {});
    // The tie is over: chosenIndex (a candidate index) is defeated, or -1 when stopped.
    void endTie(int chosenIndex);
    // The tie ended last was one for the last open seats: its choice is left out of them.
    void markLastTieForSeats() {
        if (!roundTies_.empty()) roundTies_.back().forSeats = true;
    }
    // The tie ended last was one of equal surpluses: its choice's surplus waits.
    void markLastTieForSurplusOrder() {
        if (!roundTies_.empty()) roundTies_.back().forSurplusOrder = true;
    }

    // The round just closed into record, with the candidates as it left them.
    void closeRound(const Election& election, const RoundRecord& record);
    // The action list the decision of the round closed last hands to the next round.
    void noteDecision(const Candidate* action);
    // The count has ended so.
    void finish(const Election& election, CountOutcome outcome);

    const CountResult& result() const { return result_; }

private:
    CountResult result_;
    // The round's moves: moves_[from * size_ + to], candidate indices, pseudo-candidates
    // included; fromUsed_ marks the rows that hold any.
    int size_ = 0;
    std::vector<long double> moves_;
    std::vector<std::uint8_t> fromUsed_;
    int ballotsMoved_ = 0;
    std::vector<Tie> roundTies_;  // ties of the round being counted
    Tie tie_;                     // the tie being broken
};
