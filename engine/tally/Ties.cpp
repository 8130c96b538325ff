// Breaking a tie for the lowest candidate: by the previous rounds, by lot, or by the
// operator in the candidate-selection dialog, tried in the order the election's .TIES gives.
#include "election/KeywordCodes.h"
#include "foundation/Clock.h"
#include "foundation/Figures.h"
#include "foundation/Format.h"
#include "foundation/Operations.h"
#include "tally/Count.h"
#include "tally/RoundRecord.h"
#include "tally/VoteCompare.h"

namespace {
constexpr const char* kTiePrompt =
    "We have a found a tie for which candidate will be the next to be declared defeated.  Please choose the candidate to defeat.  You must select one candidate.  If necessary, flip a coin or draw lots.";
}

Candidate* Count::breakTie(const std::vector<Candidate*>& tied, const char* prompt) {
    int decided = -1;
    countRecorder.beginTie(currentRound(), tied);
    // Slots after the tenth count as empty; an empty slot always ends in a lot or the
    // operator's choice, so the walk never runs past the eleventh.
    for (int slot = 0; slot <= 10; ++slot) {
        std::int16_t method = slot < 10 ? election_.rules.tieMethods[slot] : 0;
        if (method == kByLotComputer) {
            decided = tieByLot(tied);
        } else if (method == kCandidateOrder || method == kGivenOrder) {
            decided = tieByListOrder(tied, method == kGivenOrder);
        } else if (method == kRandomSeed) {
            decided = tieBySeededDraw(tied);
        } else if (method == kPreviousRound) {
            decided = tieByPreviousRound(tied);
            TieStep step;
            step.explanation = tieText.text();
            countRecorder.noteTieStep(TieMethod::kPreviousRound, decided, std::move(step));
        } else {
            (void)tieByPreviousRound(tied);  // for its explanation only
            decided = election_.rules.operatorAbsent ? tieByLot(tied) : tieByHuman(tied, prompt);
        }
        if (decided != -1 || stopRequested) break;
    }
    if (stopRequested) decided = -1;
    countRecorder.endTie(decided);
    if (decided == -1) return nullptr;
    return &election_.candidates.get(decided);
}

int Count::tieByLot(const std::vector<Candidate*>& tied) {
    Clock& clock = election_.context().clock();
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

// CANDIDATE-ORDER and GIVEN-ORDER: of the tied, the one listed last (in the .CANDIDATE lines,
// or in .TIE-ORDER) loses. GIVEN-ORDER fails when .TIE-ORDER leaves out one of the tied, and
// the next method decides.
int Count::tieByListOrder(const std::vector<Candidate*>& tied, bool given) {
    Candidate* chosen = nullptr;
    int chosenPlace = 0;
    bool unlisted = false;
    for (Candidate* c : tied) {
        const int place = given ? election_.rules.tieOrderPlace[c->index] : c->index;
        if (place == 0) unlisted = true;
        if (place > chosenPlace) {
            chosen = c;
            chosenPlace = place;
        }
    }
    TieStep step;
    if (unlisted || chosen == nullptr) {
        step.explanation = "The .TIE-ORDER line does not name every tied candidate.";
        countRecorder.noteTieStep(TieMethod::kGivenOrder, -1, std::move(step));
        return -1;
    }
    const std::string note = format(
        "\n     The tie was broken by the order of %s:\n     %s is listed after the other tied candidates.",
        given ? "the .TIE-ORDER line" : "the candidates", chosen->name.text());
    tieNotes[chosen->index] = note;
    step.explanation = note.substr(6);
    countRecorder.noteTieStep(given ? TieMethod::kGivenOrder : TieMethod::kCandidateOrder,
                              chosen->index, std::move(step));
    return chosen->index;
}

// RANDOM-SEED n: the program's generator, seeded with n when the count starts, draws one number
// for each tie broken this way; the tied candidate at that number modulo the number tied (in
// the order of the .CANDIDATE lines) loses. The same file and seed give the same draws.
int Count::tieBySeededDraw(const std::vector<Candidate*>& tied) {
    tieDrawState = tieDrawState * 214013u + 2531011u;
    const int draw = static_cast<int>((tieDrawState >> 16) & 0x7fff);
    ++tieDraws;
    const std::size_t pick = static_cast<std::size_t>(draw) % tied.size();
    Candidate* chosen = tied[pick];
    const std::string note = format(
        "\n     The tie was broken by a random draw: draw %d from seed %lu is %d;\n     %d modulo %d tied is %d, so %s (tied candidate %d of %d) loses.",
        tieDraws, static_cast<unsigned long>(election_.rules.tieSeed), draw, draw,
        static_cast<int>(tied.size()), static_cast<int>(pick), chosen->name.text(),
        static_cast<int>(pick) + 1, static_cast<int>(tied.size()));
    tieNotes[chosen->index] = note;
    TieStep step;
    step.seed = election_.rules.tieSeed;
    step.draw = draw;
    step.drawNumber = tieDraws;
    step.explanation = note.substr(6);
    countRecorder.noteTieStep(TieMethod::kRandomSeed, chosen->index, std::move(step));
    return chosen->index;
}

int Count::tieByPreviousRound(const std::vector<Candidate*>& tied) {
    std::string text = "PREVIOUS ";
    text += election_.termText(1, 0, 0);
    text += " TIEBREAKING METHOD\r\n";
    text += "------------------------------------------------------------------\r\n\r\n";
    text += "It is now ";
    text += election_.termText(1, 2, 0);
    text += format(" #%d.\r\n", currentRound());

    // Going back one round at a time, only the candidates with the fewest votes in that round
    // stay in the running; the method decides as soon as one candidate alone has the fewest.
    // Candidates still equal in the first round (at 0 votes as at any other total) are tied
    // for good: the method fails and the next method of the election decides.
    const VoteCompare votes(election_.ballots.totalValue);
    Candidate* chosen = nullptr;
    std::vector<Candidate*> list = tied;
    const int places = election_.rules.surplusFractional ? 4 : 6;
    for (RoundRecord* rec = lastRound; rec != nullptr && chosen == nullptr; rec = rec->prev) {
        text += "In ";
        text += election_.termText(1, 2, 0);
        text += format(" #%d, ", rec->roundNumber);
        long double least = 0;
        bool first = true;
        for (Candidate* c : list) {
            long double v = rec->rows[c->index].total;
            text += c->name.view();
            text += " had ";
            text += decimals.active() ? decimals.text(v) : fixedText(v, places);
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
    text +=
        "\r\nwould be eliminated, because of all the tied\r\ncandidates s/he had the fewest votes in the\r\nmost recent ";
    text += election_.termText(1, 1, 0);
    text += "s.";
    tieText.assign(text);
    return chosen->index;
}

int Count::tieByHuman(const std::vector<Candidate*>& tied, const char* prompt) {
    CandidateSelection selection;
    selection.prompt = prompt != nullptr ? prompt : kTiePrompt;
    for (Candidate* c : tied)
        selection.candidates.push_back({c->index, std::string(c->name.view()), c->votes});
    selection.infoText = tieText.text();
    int chosen = -1;
    int result = election_.context().operations().selectCandidate(selection, chosen);
    TieStep step;
    step.explanation = selection.infoText;
    step.stopped = result != kDialogOk;
    // An answer without a choice leaves the tie to a lot, recorded as a step of its own.
    countRecorder.noteTieStep(TieMethod::kOperator, step.stopped ? -1 : chosen, std::move(step));
    if (result == kDialogOk) return chosen == -1 ? tieByLot(tied) : chosen;
    stopRequested = 1;
    return -1;
}
