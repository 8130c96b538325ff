// Breaking a tie for the lowest candidate: by the previous rounds, by lot, or by the
// operator in the candidate-selection dialog, tried in the order the election's .TIES gives.
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "foundation/Clock.h"
#include "foundation/Format.h"
#include "foundation/Operations.h"
#include "tally/RoundRecord.h"
#include "tally/VoteCompare.h"

namespace {
constexpr const char* kTiePrompt =
    "We have a found a tie for which candidate will be the next to be declared defeated.  Please choose the candidate to defeat.  You must select one candidate.  If necessary, flip a coin or draw lots.";
}

Candidate* Election::breakTie(const std::vector<Candidate*>& tied) {
    int decided = -1;
    countRecorder.beginTie(currentRound(), tied);
    // Slots after the tenth count as empty; an empty slot always ends in a lot or the
    // operator's choice, so the walk never runs past the eleventh.
    for (int slot = 0; slot <= 10; ++slot) {
        std::int16_t method = slot < 10 ? rules.tieMethods[slot] : 0;
        if (method == kByLotComputer) {
            decided = tieByLot(tied);
        } else if (method == kPreviousRound) {
            decided = tieByPreviousRound(tied);
            TieStep step;
            step.explanation = tieText.text();
            countRecorder.noteTieStep(TieMethod::kPreviousRound, decided, std::move(step));
        } else {
            (void)tieByPreviousRound(tied);  // for its explanation only
            decided = rules.operatorAbsent ? tieByLot(tied) : tieByHuman(tied);
        }
        if (decided != -1 || stopRequested) break;
    }
    if (stopRequested) decided = -1;
    countRecorder.endTie(decided);
    if (decided == -1) return nullptr;
    return &candidates.get(decided);
}

int Election::tieByLot(const std::vector<Candidate*>& tied) {
    Clock& clock = context().clock();
    const std::time_t now = clock.now();
    TieStep step;
    step.clock = static_cast<std::int64_t>(now);
    step.seed = static_cast<std::uint32_t>(now) & 0xffffu;
    clock.seedRandom(step.seed);
    int r = clock.nextRandom();
    step.draw = r;
    const int chosen = tied[static_cast<std::size_t>(r) % tied.size()]->index;
    countRecorder.noteTieStep(TieMethod::kLot, chosen, std::move(step));
    return chosen;
}

int Election::tieByPreviousRound(const std::vector<Candidate*>& tied) {
    std::string text = "PREVIOUS ";
    text += termText(1, 0, 0);
    text += " TIEBREAKING METHOD\r\n";
    text += "------------------------------------------------------------------\r\n\r\n";
    text += "It is now ";
    text += termText(1, 2, 0);
    text += format(" #%d.\r\n", currentRound());

    // Going back one round at a time, only the candidates with the fewest votes in that round
    // stay in the running; the method decides as soon as one candidate alone has the fewest.
    // Candidates still equal in the first round (at 0 votes as at any other total) are tied
    // for good: the method fails and the next method of the election decides.
    const VoteCompare votes(ballots.totalValue);
    Candidate* chosen = nullptr;
    std::vector<Candidate*> list = tied;
    const char* numberFormat = rules.surplusFractional ? "%.4Lf" : "%Lf";
    for (RoundRecord* rec = lastRound; rec != nullptr && chosen == nullptr; rec = rec->prev) {
        text += "In ";
        text += termText(1, 2, 0);
        text += format(" #%d, ", rec->roundNumber);
        long double least = 0;
        bool first = true;
        for (Candidate* c : list) {
            long double v = rec->rows[c->index].total;
            text += c->name.view();
            text += " had ";
            text += format(numberFormat, v);
            text += " votes.\r\n";
            if (first || votes.less(v, least)) least = v;
            first = false;
        }
        // Keep only those at the round's minimum; the last candidate takes a dropped one's
        // place and is examined in its turn.
        for (std::size_t i = 0; i < list.size();) {
            if (!votes.equal(rec->rows[list[i]->index].total, least)) {
                list[i] = list.back();
                list.pop_back();
            } else {
                ++i;
            }
        }
        if (list.size() == 1) chosen = list.front();
    }
    if (chosen == nullptr) {
        text += "\r\nThis method failed to arrive at a candidate to eliminate.";
        tieText.assign(text);
        return -1;
    }
    text += "\r\nThus, by this method, ";
    text += chosen->name.view();
    text += "\r\nwould be eliminated, because of all the tied\r\ncandidates s/he had the fewest votes in the\r\nmost recent ";
    text += termText(1, 1, 0);
    text += "s.";
    tieText.assign(text);
    return chosen->index;
}

int Election::tieByHuman(const std::vector<Candidate*>& tied) {
    CandidateSelection selection;
    selection.prompt = kTiePrompt;
    for (Candidate* c : tied) selection.candidates.push_back({c->index, std::string(c->name.view())});
    selection.infoText = tieText.text();
    int chosen = -1;
    int result = context().operations().selectCandidate(selection, chosen);
    TieStep step;
    step.explanation = selection.infoText;
    step.stopped = result != kDialogOk;
    // An answer without a choice leaves the tie to a lot, recorded as a step of its own.
    countRecorder.noteTieStep(TieMethod::kOperator, step.stopped ? -1 : chosen, std::move(step));
    if (result == kDialogOk) return chosen == -1 ? tieByLot(tied) : chosen;
    stopRequested = 1;
    return -1;
}
