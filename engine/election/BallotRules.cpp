// The ballot rules: walking a ballot's rankings as read and keeping those the count may reach.
#include "election/BallotRules.h"

#include <bitset>
#include <cstddef>

#include "election/ElectionRules.h"

bool ballotRulesGiven(const ElectionRules& rules) {
    return rules.overvoteRule != kNoWord || rules.skippedRankings != kBlankInvalidates ||
           rules.repeatedCandidate != kNoWord || rules.maxRankings != 0;
}

bool applyBallotRules(const ElectionRules& rules, std::vector<RankingEntry>& entries) {
    const std::size_t n = entries.size();
    // Entries are only ever dropped, so the kept ones are written over the read ones.
    std::size_t w = 0;
    std::size_t r = 0;
    int rank = 0;
    std::int32_t blanksInRow = 0;
    std::bitset<256> named;  // candidates named at an earlier ranking
    int group[256];
    // Once the ballot has ended, the rankings up to the last one read are still looked at:
    // without .SKIPPED-RANKINGS a blank among them makes the whole ballot invalid, as it
    // always did, wherever it stands.
    bool ended = false;
    auto end = [&] { ended = true; };
    while (r < n) {
        ++rank;
        if (rules.maxRankings != 0 && rank > rules.maxRankings) break;
        const RankingEntry first = entries[r];
        if (first == kBlankRanking) {
            ++r;
            if (rules.skippedRankings == kBlankInvalidates) return false;
            if (++blanksInRow > rules.skippedRankings) end();
            continue;
        }
        if (ended) {
            // Past the end: only the extent of this ranking matters.
            ++r;
            while (r < n && entryTied(entries[r - 1]) && !isRankingMarker(entries[r - 1]) &&
                   !isRankingMarker(entries[r]))
                ++r;
            continue;
        }
        blanksInRow = 0;
        if (first == kUnnamedOvervote) {
            ++r;
            // Candidates nobody knows cannot be shared out nor counted as continuing.
            if (rules.overvoteRule != kSkipRank) end();
            continue;
        }
        // One ranking: its entries up to the first without the tie mark; a marker after a
        // tie mark (a line whose choice ends in "=") ends it as well.
        int size = 0;
        bool repeated = false;
        for (;;) {
            const RankingEntry e = entries[r++];
            const int c = entryCandidate(e) & 0xff;
            bool inGroup = false;
            for (int i = 0; i < size && !inGroup; ++i) inGroup = group[i] == c;
            if (named.test(static_cast<std::size_t>(c)) && !inGroup) {
                repeated = true;
                // Without the directive a candidate named again stays on the ballot, and the
                // count passes over it when it no longer continues.
                if (rules.repeatedCandidate == kNoWord) group[size++] = c;
            } else if (!inGroup) {
                group[size++] = c;
            }
            if (!entryTied(e) || r == n || isRankingMarker(entries[r])) break;
        }
        if (repeated && rules.repeatedCandidate == kExhaust) {
            end();
            continue;
        }
        for (int i = 0; i < size; ++i) named.set(static_cast<std::size_t>(group[i]));
        if (size == 0) continue;  // every candidate of it named before, and skipped
        RankingEntry mark = 0;
        if (size > 1) {
            if (rules.overvoteRule == kExhaust) {
                end();
                continue;
            }
            if (rules.overvoteRule == kSkipRank) continue;
            if (rules.overvoteRule == kExhaustIfSeveral) mark = kExhaustIfSeveralEntry;
        }
        for (int i = 0; i < size; ++i) {
            RankingEntry e = static_cast<RankingEntry>(group[i]) | mark;
            if (i + 1 < size) e |= TIED_WITH_NEXT;
            entries[w++] = e;
        }
    }
    entries.resize(w);
    return true;
}
