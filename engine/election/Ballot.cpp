// Ballot operations: walking the rankings, the text form, and the pile and part operations.
#include "election/Ballot.h"

#include <vector>

#include "election/BallotRules.h"
#include "election/CandidateCollection.h"
#include "election/ElectionRules.h"

int Ballot::findCurrentChoice(const CandidateCollection& candidates, std::uint8_t* out) {
    while (entryCandidate(entry(position)) != 0 &&
           !candidates.get(entryCandidate(entry(position))).takesBallots())
        ++position;
    holder = static_cast<std::uint8_t>(entryCandidate(entry(position)));
    const int n = listGroup(candidates, out);
    // .OVERVOTE EXHAUST-IF-SEVERAL-CONTINUING: an overvote with one continuing candidate
    // gives that candidate the whole ballot; with more, the ballot is exhausted there.
    if (n > 1 && (entry(position) & kExhaustIfSeveralEntry) != 0) {
        while (entryCandidate(entry(position)) != 0) ++position;
        holder = 0;
        out[0] = 0;
        return 0;
    }
    return n;
}

int Ballot::listGroup(const CandidateCollection& candidates, std::uint8_t* out) const {
    int n = 0;
    for (int j = position;; ++j) {
        RankingEntry e = entry(j);
        int c = entryCandidate(e);
        if (c == 0) break;  // the end counts as the exhausted pile and ends the group
        // Listing a candidate once keeps the list within one entry per candidate.
        bool listed = false;
        for (int i = 0; i < n && !listed; ++i) listed = out[i] == c;
        if (c > 3 && !listed && candidates.get(c).takesBallots())
            out[n++] = static_cast<std::uint8_t>(c);
        if (!entryTied(e)) break;
    }
    out[n] = 0;
    return n;
}

bool Ballot::skipGroup(const ElectionRules& rules) {
    if (entryCandidate(entry(position)) == 0) return false;
    // A group ends at its first entry without the tie mark; a line that ends in "=" leaves
    // the mark on its last choice, and then the group ends at the end entry, never past it.
    auto pastGroup = [this] {
        while (entryTied(entry(position))) ++position;
        if (entryCandidate(entry(position)) != 0) ++position;
    };
    pastGroup();
    if (rules.duplicatesSkipped)
        while (entryCandidate(entry(position)) != 0 && entryTied(entry(position))) pastGroup();
    return entryCandidate(entry(position)) != 0;
}

int Ballot::nextGroup(const CandidateCollection& candidates, const ElectionRules& rules,
                      std::uint8_t* out) {
    (void)skipGroup(rules);
    return findCurrentChoice(candidates, out);
}

std::string Ballot::asText(const CandidateCollection& candidates) const {
    std::string out(id);
    out += ") ";
    for (int i = 0; entryCandidate(entry(i)) != 0; ++i) {
        if (i > 0) out += entryTied(entry(i - 1)) ? " = " : ", ";
        out += candidates.get(entryCandidate(entry(i))).code.view();
    }
    out += "\n";
    return out;
}

void appendToPile(Ballot& ballot, Candidate& candidate) {
    ballot.pileSlot = static_cast<std::uint32_t>(candidate.pile.size());
    candidate.pile.push_back(&ballot);
}

void addBallot(Ballot& ballot, Candidate& candidate) {
    candidate.votes += ballot.value;
    appendToPile(ballot, candidate);
}

void removeBallot(Ballot& ballot, long double factor, Candidate& candidate) {
    candidate.votes -= factor * ballot.value;
    ballot.value = factor * ballot.value;
    std::vector<Ballot*>& pile = candidate.pile;
    if (ballot.pileSlot >= pile.size() || pile[ballot.pileSlot] != &ballot) return;
    pile[ballot.pileSlot] = nullptr;
    // The last slot holds a ballot, so a walk knows from the pile's size whether another
    // ballot follows the one it stands on.
    while (!pile.empty() && pile.back() == nullptr) pile.pop_back();
    if (pile.empty()) std::vector<Ballot*>().swap(pile);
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
        if (candidates.get(parent.parts[i]->holder).takesBallots()) parent.parts[i]->value += share;
}

void releaseParts(Ballot& ballot) {
    if (ballot.isPart()) return;  // it holds its parent, not parts of its own
    for (int i = 0; i < ballot.partsCount; ++i) delete ballot.parts[i];
    delete[] ballot.parts;
    ballot.parts = nullptr;
    ballot.partsCapacity = ballot.partsCount = 0;
}
