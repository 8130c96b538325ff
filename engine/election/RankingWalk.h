// The steps of a ballot's walk along its rankings, inline: the count takes them for every
// ballot it moves, and a call for each step costs more than the step. Ballot's members of the
// same names take the same steps.
#pragma once

#include <cstdint>

#include "election/Ballot.h"
#include "election/BallotRules.h"
#include "election/CandidateCollection.h"
#include "election/ElectionRules.h"

namespace rankingwalk {

// The continuing real candidates of the tied group starting at r, listed once each in out and
// ended by 0; their number. Most groups are one choice, taken without the loop.
inline int listGroupAt(const RankingEntry* r, const CandidateCollection& candidates,
                       std::uint8_t* out) {
    RankingEntry e = *r;
    int c = entryCandidate(e);
    if (!entryTied(e)) {
        // The end (0) and the pseudo-candidates are never listed.
        const int n = c > 3 && candidates.takesBallots(c) ? 1 : 0;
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
        if (c > 3 && !listed && candidates.takesBallots(c)) out[n++] = static_cast<std::uint8_t>(c);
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

// Ballot::findCurrentChoice.
// A ballot without rankings reads kNoRankings and stands at its end from position 0.
inline int findCurrentChoice(Ballot& b, RankingsView view, const CandidateCollection& candidates,
                             std::uint8_t* out) {
    const RankingEntry* r = view.at(b.rankings);
    int p = b.position;
    while (entryCandidate(r[p]) != 0 && !candidates.takesBallots(entryCandidate(r[p]))) ++p;
    b.position = static_cast<std::int16_t>(p);
    b.holder = static_cast<std::uint8_t>(entryCandidate(r[p]));
    const int n = listGroupAt(r + p, candidates, out);
    // .OVERVOTE EXHAUST-IF-SEVERAL-CONTINUING: an overvote with one continuing candidate
    // gives that candidate the whole ballot; with more, the ballot is exhausted there.
    if (n > 1 && (r[p] & kExhaustIfSeveralEntry) != 0) {
        while (entryCandidate(r[p]) != 0) ++p;
        b.position = static_cast<std::int16_t>(p);
        b.holder = 0;
        out[0] = 0;
        return 0;
    }
    return n;
}

// Where the walk past the group at p stops under rules: past the group, and under the
// Cambridge rule of skipping duplicates past every tied group that follows; p itself at the
// end.
inline int skipGroupAt(const RankingEntry* r, int p, const ElectionRules& rules) {
    if (entryCandidate(r[p]) == 0) return p;
    p = pastGroupAt(r, p);
    if (rules.duplicatesSkipped)
        while (entryCandidate(r[p]) != 0 && entryTied(r[p])) p = pastGroupAt(r, p);
    return p;
}

// Ballot::skipGroup.
inline bool skipGroup(Ballot& b, RankingsView view, const ElectionRules& rules) {
    const RankingEntry* r = view.at(b.rankings);
    const int p = b.position;
    if (entryCandidate(r[p]) == 0) return false;
    const int q = skipGroupAt(r, p, rules);
    b.position = static_cast<std::int16_t>(q);
    return entryCandidate(r[q]) != 0;
}

// Ballot::nextGroup.
inline int nextGroup(Ballot& b, RankingsView view, const CandidateCollection& candidates,
                     const ElectionRules& rules, std::uint8_t* out) {
    (void)skipGroup(b, view, rules);
    return findCurrentChoice(b, view, candidates, out);
}

}  // namespace rankingwalk
