// The end-of-round decision: electing whoever reached the threshold, settling the rest when
// the seats are decided, and choosing the surplus to pass on next. The elimination half of
// the decision is in Elimination.cpp.
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "foundation/Format.h"
#include "tally/ActionList.h"

void Election::declareElected(Candidate& candidate, std::int16_t round) {
    if (!candidate.isRegular()) return;
    candidate.setStatus(ELECTED, round, REASON_THRESHOLD, electedThisRound);
    // Candidates elected one after another within a whole-ballot round are numbered in the
    // order they reached the threshold.
    if (!rules.surplusFractional && round != 1) ++electedThisRound;
    if (candidate.votes == threshold) candidate.setTransferred();  // no surplus
    ++numElected;
    --numContinuing;
}

void Election::declareRemaining(CandStatus status, std::int16_t round) {
    for (int i = 4; i < candidates.count(); ++i) {
        Candidate& c = candidates.get(i);
        if (c.status != CONTINUING) continue;
        if (status == ELECTED) {
            ++numElected;
            c.setStatus(ELECTED, round, REASON_REST_ELECTED, 0);
        } else {
            ++numDefeated;
            c.setStatus(DEFEATED, round, REASON_REST_DEFEATED, 0);
        }
        --numContinuing;
    }
}

bool Election::surplusPending() const {
    for (int i = 4; i < candidates.count(); ++i) {
        const Candidate& c = candidates.get(i);
        if (c.status != CONTINUING && !c.transferred()) return true;
    }
    return false;
}

void Election::checkInitialDrop() {
    if (rules.initialDrop <= 0) return;
    int atLimit = 0;
    for (int i = 4; i < candidates.count(); ++i)
        if (candidates.get(i).votes >= rules.initialDrop) ++atLimit;
    if (rules.numToElect > atLimit) {
        electionOut.writeText(format(
            "\n\nNot enough candidates have enough votes; the\nearly drop of candidates with less than %i votes\nis therefore not in force for this contest.\n\n",
            rules.initialDrop));
        rules.initialDrop = 0;
    }
}

Candidate* Election::decideNextAction() {
    const std::int16_t r = currentRound();
    if (numElected + numContinuing <= rules.numToElect && !surplusPending()) {
        declareRemaining(ELECTED, r);
        return nullptr;
    }
    // Under the Cambridge rules the count goes on after the seats are filled, so that every
    // candidate ends elected or defeated.
    if (numElected >= rules.numToElect && rules.compliance != kCambridge) {
        declareRemaining(DEFEATED, r);
        return nullptr;
    }

    ActionList simultaneous;
    Candidate* single = nullptr;
    if (threshold != 0) {
        for (int i = 4; i < candidates.count(); ++i) {
            Candidate& c = candidates.get(i);
            if (c.votes < threshold || c.transferred()) continue;
            if (c.status == CONTINUING) declareElected(c, r);
            if (c.votes <= threshold) continue;
            if (rules.simultaneousWinners) {
                simultaneous.append(c);
            } else if (single == nullptr || c.statusRound < single->statusRound ||
                       (c.statusRound == single->statusRound && c.votes > single->votes)) {
                // An earlier winner's surplus goes first; within a round the larger one.
                single = &c;
            }
        }
    }
    if (rules.numToElect == 1 && numElected == 1) {
        declareRemaining(DEFEATED, r);
        return nullptr;
    }
    if (single != nullptr) {
        single->nextInAction = nullptr;
        return single;
    }
    if (simultaneous.head != nullptr) return simultaneous.head;

    Candidate* action = defeatBatch();
    if (action == nullptr && rules.eliminationRule == kHare) action = findLowest(false);
    return action;
}
