// Defeating candidates — in a batch of those certain to lose, by the early drop, or the
// single lowest — moving whole ballots with their line in transfer.out, and the action text.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Format.h"
#include "tally/ActionList.h"
#include "tally/Count.h"
#include "tally/MoveBallot.h"
#include "tally/PileWalk.h"
#include "tally/VoteCompare.h"

void Count::defeatCandidate(Candidate& candidate, std::int16_t round, bool tied, bool earlyDrop) {
    std::int16_t reason = earlyDrop ? (tied ? REASON_EARLY_DROP_TIED : REASON_EARLY_DROP)
                                    : (tied ? REASON_TIE_LOST : REASON_LOWEST);
    if (!candidate.isRegular()) return;
    election_.candidates.setStatus(candidate, DEFEATED, round, reason, 0);
    ++numDefeated;
    --numContinuing;
}

Candidate* Count::findLowest(bool earlyDrop) {
    const std::int16_t r = currentRound();
    const VoteCompare votes(election_.ballots.totalValue);
    // Once every seat is filled (the Cambridge rules count on), nobody can be elected any more,
    // and one who reached the threshold too late for a seat is defeated like any other.
    const bool seatsFilled = numElected >= election_.rules.numToElect;
    Candidate* lowest = nullptr;
    std::vector<Candidate*> tied;
    for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
        Candidate& c = election_.candidates.get(i);
        if (c.status != CONTINUING || (!seatsFilled && !votes.less(c.votes, election_.threshold)))
            continue;
        if (lowest == nullptr || votes.less(c.votes, lowest->votes)) {
            lowest = &c;
            tied.assign(1, &c);
        } else if (votes.equal(c.votes, lowest->votes)) {
            tied.push_back(&c);
        }
    }
    if (lowest == nullptr) return nullptr;
    if (earlyDrop && (election_.rules.initialDrop == 0 ||
                      !votes.less(lowest->votes, election_.rules.initialDrop) ||
                      numElected + numContinuing <= election_.rules.numToElect))
        return nullptr;
    Candidate* chosen = lowest;
    if (tied.size() > 1 && !earlyDrop) {
        chosen = breakTie(tied);
        if (chosen == nullptr) return nullptr;  // the operator stopped the count
    }
    defeatCandidate(*chosen, r, tied.size() > 1, earlyDrop);
    chosen->nextInAction = nullptr;
    return chosen;
}

Candidate* Count::findBatchCutoff() {
    const VoteCompare votes(election_.ballots.totalValue);
    // The continuing candidates' votes side by side, in the order of the candidates: each
    // candidate's lowerSum adds those below it in that order.
    std::vector<long double> continuing;
    bool whole = true;
    long double magnitude = 0;
    batchVotes.resize(static_cast<std::size_t>(election_.candidates.count()));
    for (int j = kFirstRealCandidate; j < election_.candidates.count(); ++j) {
        const Candidate& y = election_.candidates.get(j);
        batchVotes[static_cast<std::size_t>(j)] = y.votes;
        if (y.status != CONTINUING) continue;
        continuing.push_back(y.votes);
        whole = whole && y.votes == std::floor(y.votes);
        magnitude += std::fabs(y.votes);
    }
    const auto limitOf = [&](const Candidate& x) {
        // less(y, x.votes), written out so every candidate compares with the same bound.
        return x.votes - votes.tolerance();
    };
    if (whole && magnitude < 0x1p63L) {
        // Whole votes of this size add up exactly in any order, so the sums can be taken in
        // order of votes: the candidates below x are the first lowerCount of them, and their
        // sum is a prefix. A count of 250 candidates would otherwise look at 62,500 pairs a
        // round. The candidates are kept in order of votes from one round to the next, where
        // the order changes little, and put in order again by insertion; then one pass in that
        // order finds every candidate's count below, its bound rising with its votes.
        const int first = kFirstRealCandidate;
        const int n = election_.candidates.count() - first;
        if (static_cast<int>(batchOrder.size()) != n) {
            // The first search: a sort of its own.
            batchOrder.resize(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) batchOrder[k] = static_cast<std::uint8_t>(first + k);
            std::sort(batchOrder.begin(), batchOrder.end(), [&](std::uint8_t a, std::uint8_t b) {
                return batchVotes[a] < batchVotes[b];
            });
        }
        for (std::size_t k = 1; k < batchOrder.size(); ++k) {
            const std::uint8_t moving = batchOrder[k];
            const long double v = batchVotes[moving];
            std::size_t at = k;
            for (; at > 0 && batchVotes[batchOrder[at - 1]] > v; --at)
                batchOrder[at] = batchOrder[at - 1];
            batchOrder[at] = moving;
        }
        // The continuing candidates' votes in rising order, and the sums of the lowest.
        std::vector<long double> sorted;
        sorted.reserve(continuing.size());
        std::vector<long double> prefix(1, 0.0L);
        prefix.reserve(continuing.size() + 1);
        for (const std::uint8_t i : batchOrder) {
            if (election_.candidates.get(i).status != CONTINUING) continue;
            sorted.push_back(batchVotes[i]);
            prefix.push_back(prefix.back() + batchVotes[i]);
        }
        std::size_t below = 0;
        for (const std::uint8_t i : batchOrder) {
            Candidate& x = election_.candidates.get(i);
            const long double bound = limitOf(x);
            while (below < sorted.size() && sorted[below] < bound) ++below;
            x.lowerCount = static_cast<std::int16_t>(below);
            x.lowerSum = prefix[below];
        }
    } else {
        for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
            Candidate& x = election_.candidates.get(i);
            const long double bound = limitOf(x);
            x.lowerSum = 0;
            x.lowerCount = 0;
            for (const long double y : continuing) {
                if (y < bound) {
                    ++x.lowerCount;
                    x.lowerSum += y;
                }
            }
        }
    }
    const int seatsOpen = election_.rules.numToElect - numElected;
    const int spare = numContinuing - seatsOpen;
    Candidate* cutoff = nullptr;
    for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
        Candidate& x = election_.candidates.get(i);
        // Everyone below x together cannot catch x: they are certain to be defeated.
        if (x.lowerCount >= 2 && x.lowerCount <= spare && votes.greater(x.votes, x.lowerSum) &&
            (cutoff == nullptr || votes.greater(x.votes, cutoff->votes)))
            cutoff = &x;
    }
    return cutoff;
}

Candidate* Count::defeatBatch() {
    const std::int16_t r = currentRound();
    const VoteCompare votes(election_.ballots.totalValue);
    ActionList action;
    if (election_.rules.batchElimination) {
        Candidate* cutoff = findBatchCutoff();
        if (cutoff == nullptr) return nullptr;
        const long double limit = cutoff->votes;
        for (int i = kFirstRealCandidate; i < election_.candidates.count(); ++i) {
            Candidate& c = election_.candidates.get(i);
            if (c.status == CONTINUING && votes.less(c.votes, limit) &&
                numElected + numContinuing > election_.rules.numToElect) {
                election_.candidates.setStatus(c, DEFEATED, r, REASON_BATCH, 0);
                ++numDefeated;
                --numContinuing;
                action.append(c);
            }
        }
        return action.head;
    }
    if (election_.rules.initialDrop != 0) {
        while (Candidate* c = findLowest(true)) {
            // The tied variant of the reason stays only where this defeat brought the
            // candidates down to the number of seats.
            if (votes.less(c->votes, election_.rules.initialDrop) &&
                numElected + numContinuing > election_.rules.numToElect)
                election_.candidates.setStatus(*c, DEFEATED, r, REASON_EARLY_DROP, 0);
            action.append(*c);
        }
        return action.head;
    }
    return nullptr;
}

void Count::writeMoveLines() {
    if (moveLines != nullptr) moveLines->write();
}

void Count::writeTransferText(std::string_view text) {
    if (linesFollowOn && moveLines != nullptr) {
        moveLines->text(text);
        return;
    }
    writeMoveLines();
    election_.transferOut.writeText(text);
}

int Count::transferAllBallots(Candidate& candidate, long double limit, long double factor) {
    std::uint8_t* list = choiceBuffer.data();
    int moved = 0;
    walkPileForward(election_.ballots, candidate, rankings_, [&](Ballot& b, BallotNumber n) {
        if (!(moved < limit)) return false;
        int k = rankingwalk::nextGroup(b, rankings_, election_.candidates, election_.rules, list);
        moved += moveBallot(b, n, k == 1 ? &election_.candidates.get(list[0]) : nullptr, &candidate,
                            factor);
        return true;
    });
    endOfWalk();
    return moved;
}

void Count::writeActionText(Candidate* action) {
    if (action == nullptr) {
        actionText.clear();
    } else if (action->reason == REASON_UNDECLARED_WRITE_IN && action->nextInAction != nullptr) {
        actionText.assign("Undeclared write-ins DEFEATED -- transferring all votes");
    } else if (action->reason == REASON_BATCH) {
        actionText.assign("Defeated multiple lower candidates -- transferring all votes.");
    } else if (action->reason == REASON_EARLY_DROP && election_.rules.initialDrop != 0) {
        actionText.assign(format("Under %d ballots DEFEATED -- transferring all votes",
                                 election_.rules.initialDrop)
                              .c_str());
    } else if (action->reason == REASON_EARLY_DROP) {
        actionText.assign("Eliminate all with no votes -- find next lowest candidate");
    } else if (action->status == DEFEATED) {
        actionText.assign(
            format("%s has been DEFEATED -- transferring all votes", action->name.text()).c_str());
    } else if (action->nextInAction != nullptr) {
        actionText.assign("Transferring surplus votes from all ELECTED candidates simultaneously");
    } else {
        actionText.assign(
            format("%s has been ELECTED -- transferring surplus votes", action->name.text())
                .c_str());
    }
}
