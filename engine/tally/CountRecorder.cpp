// Filling the count result: the contest's facts at the start, each round as it closes, the
// transfers summed per pair of candidates, the ties, and the outcome.
#include "tally/CountRecorder.h"

#include <algorithm>

#include "election/Election.h"
#include "tally/RoundRecord.h"
#include "tally/Threshold.h"

namespace {

// The result's enums keep the count's numbers.
ResultStatus statusOf(CandStatus s) { return static_cast<ResultStatus>(s); }
ResultReason reasonOf(std::int16_t r) { return static_cast<ResultReason>(r); }

// The result numbers the real candidates from 0, while the count's indices keep lower places for
// special piles such as the exhausted one.
int positionOf(int index) { return index - CAND_REGULAR; }

// Judges the whole chain by its first candidate. The reasons are tested before the status, so a
// batch or an early drop is not taken for a plain defeat; an elected head with a successor means
// several surpluses at once.
ActionKind kindOf(const Candidate* action) {
    if (action == nullptr) return ActionKind::kNone;
    if (action->reason == REASON_BATCH) return ActionKind::kBatch;
    if (action->reason == REASON_UNDECLARED_WRITE_IN) return ActionKind::kUndeclaredWriteIns;
    if (action->reason == REASON_EARLY_DROP || action->reason == REASON_EARLY_DROP_TIED)
        return ActionKind::kEarlyDrop;
    if (action->status == ELECTED)
        return action->nextInAction != nullptr ? ActionKind::kSimultaneousSurpluses
                                               : ActionKind::kSurplus;
    return ActionKind::kDefeat;
}

}  // namespace

// Must come before the other calls: it empties the result and sizes the move matrix from the
// election's candidates. Statuses are copied as they stand now, and finish() replaces them with
// the final ones.
void CountRecorder::begin(Election& e) {
    result_ = CountResult{};
    for (int i = 0; i < e.titles.count(); ++i) result_.titles.emplace_back(e.titles.at(i).view());
    result_.seats = e.rules.numToElect;
    result_.threshold.value = e.threshold;
    (void)computeThreshold(e, &result_.threshold.formula);
    result_.threshold.validVotes = e.ballots.totalValue;
    result_.threshold.seats = e.rules.numToElect;
    result_.threshold.word = e.rules.quotaWord;
    result_.thresholdPerRound = e.rules.continuingMajority;
    result_.roundWord = e.rules.roundWord;
    result_.fractional = e.rules.surplusFractional != 0;
    result_.decimals = e.rules.decimals;
    result_.validBallots = e.ballots.validCount;
    result_.invalidBallots = e.ballots.invalidCount;
    // Keeps the limit as it is at the start, so that finish() can tell whether it was later set to
    // 0.
    result_.earlyDropLimit = e.rules.initialDrop;
    result_.rules = e.rulesInWords();
    result_.thresholdNote = thresholdFallbackText(e);
    // The note's first line feed only separates it from the threshold line in election.out.
    if (!result_.thresholdNote.empty() && result_.thresholdNote.front() == '\n')
        result_.thresholdNote.erase(0, 1);
    result_.filesRead = e.filesRead;
    for (int i = CAND_REGULAR; i < e.candidates.count(); ++i) {
        const Candidate& c = e.candidates.get(i);
        ResultCandidate rc;
        rc.code = c.code.view();
        rc.name = c.name.view();
        rc.status = statusOf(c.status);
        rc.reason = reasonOf(c.reason);
        result_.candidates.push_back(std::move(rc));
    }
    size_ = e.candidates.count();
    // A square matrix in one vector: the move from one index to another lies at from * size_ + to.
    // With 6 candidates, 4 to 2 is cell 26.
    moves_.assign(static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_), 0.0L);
    fromUsed_.assign(static_cast<std::size_t>(size_), 0);
    ballotsMoved_ = 0;
    roundTies_.clear();
}

// Copies the votes now, since the count goes on changing them after the tie is broken.
void CountRecorder::beginTie(int round, const std::vector<Candidate*>& tied) {
    tie_ = Tie{};
    tie_.round = round;
    for (const Candidate* c : tied) tie_.tied.push_back({positionOf(c->index), c->votes});
}

// method and chosen overwrite whatever details held. An index below the real candidates becomes
// -1, meaning that the step chose nobody.
void CountRecorder::noteTieStep(TieMethod method, int chosenIndex, TieStep details) {
    details.method = method;
    details.chosen = chosenIndex >= CAND_REGULAR ? positionOf(chosenIndex) : -1;
    tie_.steps.push_back(std::move(details));
}

// The finished tie waits in roundTies_ until closeRound() attaches it to the next round closed.
void CountRecorder::endTie(int chosenIndex) {
    tie_.chosen = chosenIndex >= CAND_REGULAR ? positionOf(chosenIndex) : -1;
    roundTies_.push_back(std::move(tie_));
    tie_ = Tie{};
}

void CountRecorder::closeRound(const Election& e, const RoundRecord& record) {
    ResultRound round;
    round.number = record.roundNumber;
    round.actionText = record.actionText.view();
    // Points into result_.rounds, so nothing may be added to that vector until the new round is
    // complete; push_back could move the rounds and leave this pointer dangling.
    const ResultRound* previous = result_.rounds.empty() ? nullptr : &result_.rounds.back();
    // What this round carried out is what noteDecision() stored in the round before, so that call
    // must come between the two closings.
    if (previous != nullptr) round.carriedOut = previous->decided;
    round.candidates.reserve(static_cast<std::size_t>(record.candidateCount));
    for (int i = CAND_REGULAR; i < record.candidateCount; ++i) {
        const RoundRow& row = record.rows[static_cast<std::size_t>(i)];
        // Votes and status come from the round's record, but the reason and the status round from
        // the candidate as it stands now.
        const Candidate& c = e.candidates.get(i);
        round.candidates.push_back({row.total, row.total - row.prevTotal, statusOf(row.status),
                                    reasonOf(c.reason), c.statusRound});
    }
    const RoundRow& exhausted = record.rows[CAND_EXHAUSTED];
    round.exhausted = exhausted.total;
    round.exhaustedChange = exhausted.total - exhausted.prevTotal;
    round.invalid = record.rows[CAND_INVALID].total;
    round.ballotsMoved = previous != nullptr ? ballotsMoved_ : 0;
    round.threshold = record.threshold;
    round.continuingVotes = record.continuingVotes;
    // A threshold recomputed every round stands for the count with its first value.
    if (result_.thresholdPerRound && previous == nullptr)
        result_.threshold.value = record.threshold;
    ballotsMoved_ = 0;

    // The moves, row by row: the candidates passed on in order, then any other row that
    // received none of the action (none should).
    std::vector<int> rows;
    // Positions are turned back into candidate indices, because the move matrix is laid out by
    // index.
    for (int p : round.carriedOut.candidates) rows.push_back(p + CAND_REGULAR);
    for (int i = 0; i < size_; ++i)
        if (fromUsed_[static_cast<std::size_t>(i)] &&
            std::find(rows.begin(), rows.end(), i) == rows.end())
            rows.push_back(i);
    for (int from : rows) {
        // A candidate passed on without any noted move has no transfers to list.
        if (!fromUsed_[static_cast<std::size_t>(from)]) continue;
        long double* row = &moves_[static_cast<std::size_t>(from * size_)];
        for (int to = CAND_REGULAR; to < size_; ++to)
            if (row[to] != 0)
                round.transfers.push_back({positionOf(from), positionOf(to), row[to]});
        // A move to nobody goes to the exhausted pile; no transfer reaches the invalid pile.
        const long double out = row[CAND_EXHAUSTED] + row[CAND_NULL];
        if (out != 0) round.transfers.push_back({positionOf(from), Transfer::kExhausted, out});
        // Clears just the rows that were used, so the next round sums from 0 without the whole
        // matrix being wiped.
        std::fill(row, row + size_, 0.0L);
        fromUsed_[static_cast<std::size_t>(from)] = 0;
    }

    // Statuses set this round, in the order the round report lists them.
    round.displayOrder.reserve(record.order.size());
    for (std::uint8_t index : record.order) {
        const int p = positionOf(index);
        round.displayOrder.push_back(p);
        const CandidateRound& now = round.candidates[static_cast<std::size_t>(p)];
        // Before the first round everyone counts as continuing, so a candidate elected in round 1
        // is seen as a change. An excluded one also differs, but goes into neither list below.
        const ResultStatus before = previous != nullptr
                                        ? previous->candidates[static_cast<std::size_t>(p)].status
                                        : ResultStatus::kContinuing;
        if (now.status == before) continue;
        if (now.status == ResultStatus::kElected) {
            round.elected.push_back({p, now.reason});
            // Winners therefore gather round by round, and within a round in display order.
            result_.winners.push_back(p);
        } else if (now.status == ResultStatus::kDefeated) {
            round.defeated.push_back({p, now.reason});
        }
    }
    round.ties = std::move(roundTies_);
    roundTies_.clear();
    // Added last, once previous is no longer needed.
    result_.rounds.push_back(std::move(round));
}

// Belongs to the round closed last, and does nothing before the first one. A null action is stored
// as kNone with an empty list.
void CountRecorder::noteDecision(const Candidate* action) {
    if (result_.rounds.empty()) return;
    RoundAction& decided = result_.rounds.back().decided;
    decided.kind = kindOf(action);
    decided.candidates.clear();
    // The chain is copied as positions because nextInAction is reused when a candidate is appended
    // to another action list.
    for (const Candidate* c = action; c != nullptr; c = c->nextInAction)
        decided.candidates.push_back(positionOf(c->index));
}

// Takes the final state from the election. The second bound keeps the loop within the candidates
// that begin() recorded.
void CountRecorder::finish(const Election& e, CountOutcome outcome) {
    for (int i = CAND_REGULAR;
         i < e.candidates.count() && positionOf(i) < static_cast<int>(result_.candidates.size());
         ++i) {
        const Candidate& c = e.candidates.get(i);
        ResultCandidate& rc = result_.candidates[static_cast<std::size_t>(positionOf(i))];
        rc.status = statusOf(c.status);
        rc.reason = reasonOf(c.reason);
        rc.statusRound = c.statusRound;
        rc.electionOrder = c.electionOrder;
    }
    // A limit of 50 at the start and 0 now counts as withdrawn; a count that began with 0 had
    // nothing to withdraw.
    result_.earlyDropWithdrawn = result_.earlyDropLimit != 0 && e.rules.initialDrop == 0;
    result_.outcome = outcome;
}
