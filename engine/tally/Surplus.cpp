// Passing on the ballots of the candidates a round's decision named: fractionally, with
// ballots split over equally ranked candidates, or as whole ballots chosen by their place in
// the pile (the last received, or every n-th ballot).
#include <cmath>
#include <limits>
#include <vector>

#include "tally/Count.h"
#include "tally/MoveBallot.h"
#include "tally/PileWalk.h"
#include "tally/Threshold.h"
#include "tally/VoteCompare.h"

namespace {
constexpr long double kAllBallots = std::numeric_limits<long double>::infinity();

// The parts of a ballot of this value just split over the k listed candidates, as moves.
void noteSplitMoves(CountRecorder& recorder, const Candidate& from, const std::uint8_t* list, int k,
                    long double value) {
    for (int i = 0; i < k; ++i) recorder.noteMove(from.index, list[i], value / k);
}
}  // namespace

std::vector<std::size_t> everyNthOrder(std::size_t ballots, long n) {
    std::vector<std::size_t> order;
    order.reserve(ballots);
    const std::size_t step = n < 1 ? 1 : static_cast<std::size_t>(n);
    // Pass r + 1 takes the ballots numbered n + r, 2n + r, ... (numbered from 1), for r from 0
    // to n - 1; the slots are those numbers less one.
    for (std::size_t r = 0; r < step && step + r <= ballots; ++r)
        for (std::size_t k = step + r; k <= ballots; k += step) order.push_back(k - 1);
    // The last pass takes the first n - 1 ballots.
    for (std::size_t k = 1; k < step && k <= ballots; ++k) order.push_back(k - 1);
    return order;
}

long double Count::transferFactor(const Candidate& candidate) const {
    // A defeated candidate passes on everything.
    if (candidate.status == DEFEATED ||
        VoteCompare(election_.ballots.totalValue).less(candidate.votes, election_.threshold))
        return 1.0L;
    long double votes = candidate.votes == 0 ? 1.0L : candidate.votes;
    return (candidate.votes - surplusBase(election_)) / votes;
}

void Count::noteReceipt(Ballot& ballot, Candidate& candidate) {
    (void)ballot;
    // Never past the last seat: one who reaches the threshold after it was filled stays
    // continuing. A continuing-majority threshold is known only when the round's transfers
    // are done, so under it the decision at the end of the round elects.
    // The cheap tests first: the count asks this for every ballot it moves.
    if (election_.rules.stopOnThreshold && !election_.rules.continuingMajority &&
        candidate.status == CONTINUING && candidate.isRegular() &&
        numElected < election_.rules.numToElect && currentRound() != 1 &&
        VoteCompare(election_.ballots.totalValue).atLeast(candidate.votes, election_.threshold))
        declareElected(candidate, currentRound());
}

void Count::transferFractional(Ballot& ballot, BallotNumber number, Candidate& from,
                               long double factor) {
    if (decimals.active() && factor < 1.0L) {
        // .DECIMALS: the ballot (or part) leaves with its value times the surplus over the
        // votes, cut to the places, and goes on at that value like a defeated candidate's
        // ballot. What the cut takes off stays with the candidate passing the surplus on.
        ballot.value = decimals.cutProduct(ballot.value, cutSurplus, cutVotes);
        factor = 1.0L;
    }
    std::uint8_t* list = choiceBuffer.data();
    const bool splitTies = election_.rules.duplicatesAllowed != 0;
    if (ballot.isPart() && splitTies) {
        BallotStore& store = election_.ballots;
        const BallotNumber parentNumber = ballot.link;
        Ballot& parent = *store.at(parentNumber);
        // The continuing candidates of the group the parent was split at, without moving it.
        const int m = parent.listGroup(rankings_, election_.candidates, list);
        if (m > 0) {
            // The part's value goes to its siblings' candidates, which still hold the ballot.
            long double share = ballot.value / m * factor;
            removeBallot(ballot, number, factor, from);
            for (int i = 0; i < m; ++i) {
                Candidate& x = election_.candidates.get(list[i]);
                x.votes += share;
                countRecorder.noteMove(from.index, x.index, share);
                noteReceipt(ballot, x);
            }
            store.addShareToParts(parent, share, election_.candidates);
            store.detachPart(parent, number, false);
            return;
        }
        if (store.partsCount(parent) >= 2) {
            // The other parts stay where they are: this one becomes a ballot of its own.
            ballot.link = 0;
            ballot.flags =
                static_cast<std::uint8_t>((ballot.flags & ~Ballot::kPart) | Ballot::kPromoted);
            store.detachPart(parent, number, true);
            (void)store.insertBallot(number);
        } else {
            // The last part: the parent itself moves on with the part's value.
            store.detachPart(parent, number, true);
            int k = rankingwalk::nextGroup(parent, rankings_, election_.candidates, election_.rules,
                                           list);
            if (k > 1) {
                parent.value = ballot.value * factor;
                removeBallot(ballot, number, factor, from);
                splitBallot(parentNumber, list, k);
                noteSplitMoves(countRecorder, from, list, k, parent.value);
            } else {
                Candidate& to = election_.candidates.get(k == 1 ? static_cast<int>(list[0])
                                                                : static_cast<int>(CAND_EXHAUSTED));
                parent.value = ballot.value;
                removeBallot(ballot, number, factor, from);
                parent.value = parent.value * factor;
                countRecorder.noteMove(from.index, to.index, parent.value);
                addBallot(parent, parentNumber, to);
                noteReceipt(parent, to);
            }
            store.freeRecord(number);
            return;
        }
    }
    int k = rankingwalk::nextGroup(ballot, rankings_, election_.candidates, election_.rules, list);
    if (splitTies && k > 1) {
        removeBallot(ballot, number, factor, from);
        splitBallot(number, list, k);
        noteSplitMoves(countRecorder, from, list, k, ballot.value);
        return;
    }
    (void)moveBallot(ballot, number, k >= 1 ? &election_.candidates.get(list[0]) : nullptr, &from,
                     factor);
}

int Count::transferPileFractional(Candidate& candidate, long double factor) {
    std::uint8_t* list = choiceBuffer.data();
    const bool splitTies = election_.rules.duplicatesAllowed != 0;
    const bool cut = decimals.active() && factor < 1.0L;
    int count = 0;
    walkPileForward(election_.ballots, candidate, rankings_, [&](Ballot& b, BallotNumber n) {
        ++count;
        // A part, and a value cut to the places, take the whole way above; every other ballot
        // moves on to its next choice, or is split there, in the steps taken here inline.
        if (cut || (splitTies && b.isPart())) {
            transferFractional(b, n, candidate, factor);
            return true;
        }
        const int k =
            rankingwalk::nextGroup(b, rankings_, election_.candidates, election_.rules, list);
        if (splitTies && k > 1) {
            removeBallot(b, n, factor, candidate);
            splitBallot(n, list, k);
            noteSplitMoves(countRecorder, candidate, list, k, b.value);
            return true;
        }
        (void)moveBallot(b, n, k >= 1 ? &election_.candidates.get(list[0]) : nullptr, &candidate,
                         factor);
        return true;
    });
    endOfWalk();
    return count;
}

int Count::transferWhole(Candidate& candidate) {
    // The last-received rule takes precedence over every n-th. Whole ballots without a
    // selection rule named are taken from the end of the pile too, so a defeated
    // candidate's ballots always move on.
    if (election_.rules.everyNthCambridge && !election_.rules.lastReceivedRandom)
        return transferEveryNth(candidate);
    return transferLastReceived(candidate);
}

void Count::splitBallot(BallotNumber number, const std::uint8_t* list, int k) {
    BallotStore& store = election_.ballots;
    store.allocateParts(*store.at(number), k);
    for (int i = 0; i < k; ++i) {
        Candidate& x = election_.candidates.get(list[i]);
        (void)store.addPart(number, k, x);
        noteReceipt(*store.at(number), x);
    }
}

int Count::transferLastReceived(Candidate& candidate) {
    const VoteCompare votes(election_.ballots.totalValue);
    const long double surplus = candidate.votes - election_.threshold;
    if (candidate.status == DEFEATED || votes.less(candidate.votes, election_.threshold))
        return transferAllBallots(candidate, kAllBallots, 1.0L);
    if (votes.equal(candidate.votes, election_.threshold)) return 0;
    std::uint8_t* list = choiceBuffer.data();
    int moved = 0;
    // After the first pass every ballot visited moves, so the passes end at the latest when
    // the pile is empty (ballot values above 1 can make the surplus larger than the pile).
    for (int pass = 1; votes.less(moved, surplus) && !candidate.pile.empty(); ++pass) {
        const bool avoid = election_.rules.avoidExhausted && pass == 1;
        walkPileBackward(election_.ballots, candidate, rankings_, [&](Ballot& b, BallotNumber n) {
            if (!votes.less(moved, surplus)) return false;
            int k =
                rankingwalk::nextGroup(b, rankings_, election_.candidates, election_.rules, list);
            Candidate* to = k == 1 ? &election_.candidates.get(list[0]) : nullptr;
            if (to != nullptr || !avoid) moved += moveBallot(b, n, to, &candidate, 1.0L);
            return true;
        });
    }
    endOfWalk();
    return moved;
}

int Count::transferEveryNth(Candidate& candidate) {
    const VoteCompare votes(election_.ballots.totalValue);
    const long double surplus = candidate.votes - election_.threshold;
    if (candidate.status == DEFEATED || votes.atMost(candidate.votes, election_.threshold))
        return transferAllBallots(candidate, kAllBallots, 1.0L);
    // The ratio rounded half up; a ratio whose exact value is a half lies within rounding of
    // it, and is rounded up as the exact value would be.
    long double ratio = candidate.votes / surplus + 0.5L;
    const long double nearest = std::round(ratio);
    ratio = std::fabs(ratio - nearest) <= ratio * 0x1p-44L ? nearest : std::floor(ratio);
    const long n = ratio < 1 ? 1 : (ratio > 1e9L ? 1000000000L : static_cast<long>(ratio));

    // Number the pile: the ballots n, 2n, 3n ... go in pass 1, those after them in pass 2,
    // and so on; the first n - 1 ballots come last, in pass n + 1.
    const BallotStore& store = election_.ballots;
    std::vector<BallotNumber> order;
    std::vector<long> tags;  // the pass of each ballot
    long k = 1;
    for (BallotNumber number : candidate.pile) {
        if (number == 0) continue;
        long tag = k < n ? n + 1 : (k % n) + 1;
        order.push_back(number);
        tags.push_back(tag);
        ++k;
    }
    // Each pass visits its ballots in pile order: group the pile by pass once, so a pass
    // costs only the ballots it visits.
    const std::vector<std::size_t> byPass = everyNthOrder(order.size(), n);
    std::vector<bool> gone(order.size(), false);

    std::uint8_t* list = choiceBuffer.data();
    int moved = 0;
    bool avoid = election_.rules.avoidExhausted != 0;
    long pass = 0;
    int movedThisCycle = 0;
    std::size_t cursor = 0;  // first entry of byPass for the current pass
    while (votes.less(moved, surplus)) {
        ++pass;
        if (pass == n + 2) {
            // A cycle without the avoid rule that moved nothing: the pile cannot supply more.
            if (!avoid && movedThisCycle == 0) break;
            pass = 1;
            avoid = false;
            movedThisCycle = 0;
            cursor = 0;
        }
        while (cursor < byPass.size() && tags[byPass[cursor]] < pass) ++cursor;
        // Passes that hold no ballot move nothing: go straight to the next pass that holds
        // one, or to the last pass of the cycle (n can be near a billion).
        if (cursor == byPass.size())
            pass = n + 1;
        else if (tags[byPass[cursor]] > pass)
            pass = tags[byPass[cursor]];
        for (std::size_t j = cursor;
             j < byPass.size() && tags[byPass[j]] == pass && votes.less(moved, surplus); ++j) {
            std::size_t i = byPass[j];
            if (gone[i]) continue;
            Ballot* b = store.at(order[i]);
            int kk =
                rankingwalk::nextGroup(*b, rankings_, election_.candidates, election_.rules, list);
            Candidate* to = kk == 1 ? &election_.candidates.get(list[0]) : nullptr;
            if (avoid && to == nullptr) continue;
            moved += moveBallot(*b, order[i], to, &candidate, 1.0L);
            ++movedThisCycle;
            gone[i] = true;
        }
        if (candidate.pile.empty()) break;
    }
    endOfWalk();
    return moved;
}
