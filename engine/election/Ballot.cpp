// Ballot operations: walking the rankings, the text form, and the pile and part operations.
#include "election/Ballot.h"

#include <vector>

#include "election/BallotRules.h"
#include "election/CandidateCollection.h"
#include "election/ElectionRules.h"
#include "election/RankingWalk.h"

// The walks read the rankings through one reference: every ballot the count moves walks its
// rankings from the current choice on. A ballot without rankings stands at its end. The
// steps are inline in RankingWalk.h, where the count takes them too.

int Ballot::findCurrentChoice(RankingsView view, const CandidateCollection& candidates,
                              std::uint8_t* out) {
    return rankingwalk::findCurrentChoice(*this, view, candidates, out);
}

int Ballot::listGroup(RankingsView view, const CandidateCollection& candidates,
                      std::uint8_t* out) const {
    return rankingwalk::listGroupAt(view.at(rankings) + position, candidates, out);
}

bool Ballot::skipGroup(RankingsView view, const ElectionRules& rules) {
    return rankingwalk::skipGroup(*this, view, rules);
}

int Ballot::nextGroup(RankingsView view, const CandidateCollection& candidates,
                      const ElectionRules& rules, std::uint8_t* out) {
    return rankingwalk::nextGroup(*this, view, candidates, rules, out);
}

std::string Ballot::asText(RankingsView view, const CandidateCollection& candidates) const {
    const RankingEntry* r = view.at(rankings);
    std::string out(idText(r));
    out += ") ";
    for (int i = 0; entryCandidate(r[i]) != 0; ++i) {
        if (i > 0) out += entryTied(r[i - 1]) ? " = " : ", ";
        out += candidates.get(entryCandidate(r[i])).code.view();
    }
    out += "\n";
    return out;
}

void allocateParts(Ballot& ballot, int n) {
    // Any earlier parts have been detached by now; only their array is left.
    delete[] ballot.parts;
    ballot.parts = new Ballot*[n > 0 ? n : 1];
    ballot.partsCapacity = static_cast<std::uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
    ballot.partsCount = 0;
}

Ballot* addPart(Ballot& ballot, int divisor, Candidate& candidate) {
    Ballot* part = new Ballot(ballot);
    part->flags = static_cast<std::uint8_t>(part->flags | Ballot::kPart | Ballot::kOwnAllocation);
    part->parent = &ballot;  // in place of the parent's parts, which it does not own
    part->partsCapacity = part->partsCount = 0;
    part->nextInStore = part->prevInStore = nullptr;
    part->value = ballot.value / divisor;
    if (ballot.partsCount < ballot.partsCapacity) ballot.parts[ballot.partsCount++] = part;
    candidate.votes += part->value;
    part->holder = candidate.index;
    appendToPile(*part, candidate);
    return part;
}

void detachPart(Ballot& parent, Ballot* part, bool keep) {
    for (int i = 0; i < parent.partsCount; ++i) {
        if (parent.parts[i] == part) {
            parent.parts[i] = parent.parts[parent.partsCount - 1];
            --parent.partsCount;
            break;
        }
    }
    if (!keep) delete part;
}

void addShareToParts(Ballot& parent, long double share, const CandidateCollection& candidates) {
    for (int i = 0; i < parent.partsCount; ++i)
        if (candidates.takesBallots(parent.parts[i]->holder)) parent.parts[i]->value += share;
}

void releaseParts(Ballot& ballot) {
    if (ballot.isPart()) return;  // it holds its parent, not parts of its own
    for (int i = 0; i < ballot.partsCount; ++i) delete ballot.parts[i];
    delete[] ballot.parts;
    ballot.parts = nullptr;
    ballot.partsCapacity = ballot.partsCount = 0;
}
