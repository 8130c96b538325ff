// The end-of-round decision: electing whoever reached the threshold, settling the rest when
// the seats are decided, and choosing the surplus to pass on next. The elimination half of
// the decision is in Elimination.cpp.
#include <algorithm>
#include <vector>

#include "election/KeywordCodes.h"
#include "foundation/Format.h"
#include "tally/ActionList.h"
#include "tally/Count.h"
#include "tally/RoundRecord.h"
#include "tally/Threshold.h"
#include "tally/VoteCompare.h"

namespace {

constexpr const char* kSurplusOrderPrompt =
    "We have found a tie between equal surpluses for which one is transferred first.  Please choose a candidate whose surplus will wait.  You must select one candidate.  If necessary, flip a coin or draw lots.";

// The continuing candidates who reached the threshold and are elected now. Never more than
// the open seats: when more reached it, those with the most votes win, and a tie for the last
// seats goes to the election's tie methods, each run naming one of the tied candidates who
// is left out. The list is in index order; it is short of the seats only when the operator
// stopped the count at such a tie.
std::vector<Candidate*> chooseWinners(Count& count) {
    Election& e = count.election();
    const VoteCompare votes(e.ballots.totalValue);
    std::vector<Candidate*> reached;
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i) {
        Candidate& c = e.candidates.get(i);
        if (c.status == CONTINUING && !c.undeclaredWriteIn() && votes.atLeast(c.votes, e.threshold))
            reached.push_back(&c);
    }
    const int open = e.rules.numToElect - count.numElected;
    if (static_cast<int>(reached.size()) <= open) return reached;
    if (open <= 0) return {};

    std::vector<Candidate*> byVotes = reached;
    std::stable_sort(byVotes.begin(), byVotes.end(),
                     [](const Candidate* a, const Candidate* b) { return a->votes > b->votes; });
    const long double last = byVotes[static_cast<std::size_t>(open) - 1]->votes;
    std::vector<Candidate*> winners;
    std::vector<Candidate*> tied;  // those level with the last winner, in index order
    for (Candidate* c : reached) {
        if (votes.greater(c->votes, last))
            winners.push_back(c);
        else if (votes.equal(c->votes, last))
            tied.push_back(c);
    }
    const std::size_t seatsForTied = static_cast<std::size_t>(open) - winners.size();
    while (tied.size() > seatsForTied) {
        Candidate* out = count.breakTie(tied);
        count.countRecorder.markLastTieForSeats();
        if (out == nullptr) {  // the operator stopped the count: none of the tied wins
            tied.clear();
            break;
        }
        tied.erase(std::find(tied.begin(), tied.end(), out));
    }
    winners.insert(winners.end(), tied.begin(), tied.end());
    std::sort(winners.begin(), winners.end(),
              [](const Candidate* a, const Candidate* b) { return a->index < b->index; });
    return winners;
}

}  // namespace

void Count::declareElected(Candidate& candidate, std::int16_t round) {
    if (!candidate.isRegular() || candidate.undeclaredWriteIn()) return;
    election_.candidates.setStatus(candidate, ELECTED, round, REASON_THRESHOLD, electedThisRound);
    // Candidates elected one after another within a whole-ballot round are numbered in the
    // order they reached the threshold.
    if (!election_.rules.surplusFractional && round != 1) ++electedThisRound;
    if (VoteCompare(election_.ballots.totalValue).equal(candidate.votes, election_.threshold))
        candidate.setTransferred();  // no surplus
    // The one-seat winner of a count that goes on until two remain keeps taking ballots, so
    // the last round compares the two as the voters ranked them.
    if (election_.rules.continueUntilTwo && election_.rules.numToElect == 1)
        election_.candidates.setTakesBallots(candidate);
    ++numElected;
    --numContinuing;
}

void Count::declareRemaining(CandStatus status, std::int16_t round) {
    for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
        Candidate& c = election_.candidates.get(i);
        if (c.status != CONTINUING) continue;
        if (status == ELECTED) {
            ++numElected;
            election_.candidates.setStatus(c, ELECTED, round, REASON_REST_ELECTED, 0);
        } else {
            ++numDefeated;
            election_.candidates.setStatus(c, DEFEATED, round, REASON_REST_DEFEATED, 0);
        }
        --numContinuing;
    }
}

bool Count::surplusPending() const {
    for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
        const Candidate& c = election_.candidates.get(i);
        if (c.status != CONTINUING && !c.transferred()) return true;
    }
    return false;
}

void Count::checkInitialDrop() {
    if (election_.rules.initialDrop <= 0) return;
    const VoteCompare votes(election_.ballots.totalValue);
    int atLimit = 0;
    for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
        const Candidate& c = election_.candidates.get(i);
        if (!c.undeclaredWriteIn() && votes.atLeast(c.votes, election_.rules.initialDrop))
            ++atLimit;
    }
    if (election_.rules.numToElect > atLimit) {
        election_.electionOut.writeText(format(
            "\n\nNot enough candidates have enough votes; the\nearly drop of candidates with less than %i votes\nis therefore not in force for this contest.\n\n",
            election_.rules.initialDrop));
        election_.rules.initialDrop = 0;
    }
}

Candidate* Count::largestSurplus(const std::vector<Candidate*>& waiting) {
    const VoteCompare votes(election_.ballots.totalValue);
    // Every surplus is the votes less the same threshold: the most votes, the largest surplus.
    std::vector<Candidate*> tied;
    for (Candidate* c : waiting) {
        if (tied.empty() || votes.greater(c->votes, tied.front()->votes))
            tied.assign(1, c);
        else if (votes.equal(c->votes, tied.front()->votes))
            tied.push_back(c);
    }
    // Equal surpluses: going back one round at a time, only those with the most votes in that
    // round stay; the first round where one alone has the most decides.
    for (const RoundRecord* rec = lastRound; rec != nullptr && tied.size() > 1; rec = rec->prev) {
        long double most = rec->rows[tied.front()->index].total;
        for (const Candidate* c : tied) most = std::max(most, rec->rows[c->index].total);
        std::erase_if(tied, [&](const Candidate* c) {
            return !votes.equal(rec->rows[c->index].total, most);
        });
    }
    // Equal in every round: the tie methods name, one run at a time, a surplus that waits.
    while (tied.size() > 1) {
        Candidate* waits = breakTie(tied, kSurplusOrderPrompt);
        countRecorder.markLastTieForSurplusOrder();
        if (waits == nullptr) return nullptr;  // the operator stopped the count
        tieNotes[waits->index].clear();        // the tie is told as a tie of surpluses
        tied.erase(std::find(tied.begin(), tied.end(), waits));
    }
    return tied.empty() ? nullptr : tied.front();
}

Candidate* Count::defeatUndeclaredWriteIns() {
    ActionList action;
    for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
        Candidate& c = election_.candidates.get(i);
        if (c.status != CONTINUING || !c.undeclaredWriteIn()) continue;
        election_.candidates.setStatus(c, DEFEATED, 1, REASON_UNDECLARED_WRITE_IN, 0);
        ++numDefeated;
        --numContinuing;
        action.append(c);
    }
    return action.head;
}

void Count::updateThreshold() {
    if (!election_.rules.continuingMajority) return;
    long double held = 0;
    for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
        const Candidate& c = election_.candidates.get(i);
        if (c.takesBallots()) held += c.votes;
    }
    continuingVotes = held;
    election_.threshold = continuingMajorityThreshold(election_, held);
}

// Once the seats are filled the count ends, except that a one-seat count under
// .CONTINUE-UNTIL-TWO defeats the lowest candidate, one at a time, until the winner and one
// other remain; then the other is defeated with the rest and the count ends.
Candidate* Count::afterSeatsFilled(std::int16_t round) {
    if (election_.rules.continueUntilTwo && election_.rules.numToElect == 1 && numContinuing > 1)
        return findLowest(false);
    declareRemaining(DEFEATED, round);
    return nullptr;
}

Candidate* Count::decideNextAction() {
    const std::int16_t r = currentRound();
    updateThreshold();
    const bool endWhenFilled = election_.rules.endWhenFilled;
    // The undeclared write-ins are defeated by the first decision, before anything else is
    // decided: whatever they hold, they take no seat, and their ballots move in round 2.
    Candidate* writeIns = r == 1 ? defeatUndeclaredWriteIns() : nullptr;
    // Once the continuing candidates no more than fill the open seats they are elected; with
    // .END-WHEN-FILLED at once, without first passing on a surplus that could change nothing.
    if (numElected + numContinuing <= election_.rules.numToElect &&
        (endWhenFilled || !surplusPending())) {
        declareRemaining(ELECTED, r);
        return nullptr;
    }
    // Under the Cambridge rules the count goes on after the seats are filled, so that every
    // candidate ends elected or defeated (unless .END-WHEN-FILLED ends it there).
    if (numElected >= election_.rules.numToElect &&
        (election_.rules.compliance != kCambridge || endWhenFilled))
        return afterSeatsFilled(r);

    const VoteCompare votes(election_.ballots.totalValue);
    std::vector<Candidate*> winners;
    if (election_.threshold != 0) winners = chooseWinners(*this);
    ActionList simultaneous;
    Candidate* single = nullptr;
    const bool largestFirst = election_.rules.surplusOrder == kLargest;
    std::vector<Candidate*> waiting;  // the surpluses to pass on, largest first
    if (election_.threshold != 0) {
        for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
            Candidate& c = election_.candidates.get(i);
            if (votes.less(c.votes, election_.threshold) || c.transferred()) continue;
            if (c.status == CONTINUING) {
                // One who reached the threshold when every open seat went to others stays
                // continuing, with no surplus.
                if (std::find(winners.begin(), winners.end(), &c) == winners.end()) continue;
                declareElected(c, r);
            }
            if (c.status != ELECTED || votes.atMost(c.votes, election_.threshold)) continue;
            if (election_.rules.simultaneousWinners) {
                simultaneous.append(c);
            } else if (largestFirst) {
                waiting.push_back(&c);
            } else if (single == nullptr || c.statusRound < single->statusRound ||
                       (c.statusRound == single->statusRound &&
                        votes.greater(c.votes, single->votes))) {
                // An earlier winner's surplus goes first; within a round the larger one.
                single = &c;
            }
        }
    }
    if (stopRequested) return nullptr;  // the operator stopped the count at a tie for a seat
    // This round's winners filled the last seats: the count ends now, without passing on
    // their surpluses, which could no longer elect anybody. Under the Cambridge rules the
    // count goes on, so that every candidate ends elected or defeated; with one seat it ends
    // there too.
    if ((numElected >= election_.rules.numToElect &&
         (election_.rules.compliance != kCambridge || endWhenFilled)) ||
        (election_.rules.numToElect == 1 && numElected == 1)) {
        // A count that goes on until two remain passes on the write-ins' ballots first, so
        // that its last round holds them too.
        if (writeIns != nullptr && election_.rules.continueUntilTwo && numContinuing >= 1)
            return writeIns;
        return afterSeatsFilled(r);
    }
    // The write-ins' ballots move before any surplus: a winner's surplus then waits a round.
    if (writeIns != nullptr) return writeIns;
    if (!waiting.empty()) {
        single = largestSurplus(waiting);
        if (stopRequested) return nullptr;  // stopped at a tie of equal surpluses
    }
    if (single != nullptr) {
        single->nextInAction = nullptr;
        return single;
    }
    if (simultaneous.head != nullptr) return simultaneous.head;

    Candidate* action = defeatBatch();
    if (action == nullptr && election_.rules.eliminationRule == kHare) action = findLowest(false);
    return action;
}
