// Ballot operations: walking the rankings, the text form, and the pile and part operations.
#include "election/Ballot.h"

#include <vector>

#include "election/BallotRules.h"
#include "election/CandidateCollection.h"
#include "election/ElectionRules.h"

// The walks below read the rankings through one pointer: every ballot the count moves walks
// its rankings from the current choice on. A ballot without rankings stands at its end. They
// share the inline steps below, so the count's nextGroup makes one call for a ballot, not four.

namespace {

// The continuing real candidates of the tied group starting at r, listed once each in out and
// ended by 0; their number. Most groups are one choice, taken without the loop.
inline int listGroupAt(const RankingEntry* r, const CandidateCollection& candidates,
                       std::uint8_t* out) {
    RankingEntry e = *r;
    int c = entryCandidate(e);
    if (!entryTied(e)) {
        // The end (0) and the pseudo-candidates are never listed.
        const int n = c > 3 && candidates.get(c).takesBallots() ? 1 : 0;
        out[0] = static_cast<std::uint8_t>(n != 0 ? c : 0);
        out[n] = 0;
        return n;
    }
    int n = 0;
    for (;; e = *++r) {
        c = entryCandidate(e);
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

// Where the walk past the group at p stops: the next group, or the end entry. A group ends at
// its first entry without the tie mark; a line that ends in "=" leaves the mark on its last
// choice, and then the group ends at the end entry, never past it.
inline int pastGroupAt(const RankingEntry* r, int p) {
    while (entryTied(r[p])) ++p;
    if (entryCandidate(r[p]) != 0) ++p;
    return p;
}

}  // namespace

int Ballot::findCurrentChoice(const CandidateCollection& candidates, std::uint8_t* out) {
    if (rankings == nullptr) {
        holder = 0;
        out[0] = 0;
        return 0;
    }
    const RankingEntry* r = rankings;
    int p = position;
    while (entryCandidate(r[p]) != 0 && !candidates.get(entryCandidate(r[p])).takesBallots()) ++p;
    position = static_cast<std::int16_t>(p);
    holder = static_cast<std::uint8_t>(entryCandidate(r[p]));
    const int n = listGroupAt(r + p, candidates, out);
    // .OVERVOTE EXHAUST-IF-SEVERAL-CONTINUING: an overvote with one continuing candidate
    // gives that candidate the whole ballot; with more, the ballot is exhausted there.
    if (n > 1 && (r[p] & kExhaustIfSeveralEntry) != 0) {
        while (entryCandidate(r[p]) != 0) ++p;
        position = static_cast<std::int16_t>(p);
        holder = 0;
        out[0] = 0;
        return 0;
    }
    return n;
}

int Ballot::listGroup(const CandidateCollection& candidates, std::uint8_t* out) const {
    if (rankings == nullptr) {
        out[0] = 0;
        return 0;
    }
    return listGroupAt(rankings + position, candidates, out);
}

bool Ballot::skipGroup(const ElectionRules& rules) {
    if (rankings == nullptr) return false;
    const RankingEntry* r = rankings;
    int p = position;
    if (entryCandidate(r[p]) == 0) return false;
    p = pastGroupAt(r, p);
    if (rules.duplicatesSkipped)
        while (entryCandidate(r[p]) != 0 && entryTied(r[p])) p = pastGroupAt(r, p);
    position = static_cast<std::int16_t>(p);
    return entryCandidate(r[p]) != 0;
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
