// The ballot rules: walking a ballot's rankings as read and keeping those the count may reach.
#include "election/BallotRules.h"

#include <bitset>
#include <cstddef>

#include "election/ElectionRules.h"

namespace {

constexpr std::size_t kNoBlank = static_cast<std::size_t>(-1);

// The entry after the ranking that starts at r: its entries run to the first without the tie
// mark; a marker after a tie mark (a line whose choice ends in "=") ends it as well.
std::size_t rankingEnd(const std::vector<RankingEntry>& entries, std::size_t r) {
    if (isRankingMarker(entries[r])) return r + 1;
    while (r + 1 < entries.size() && entryTied(entries[r]) && !isRankingMarker(entries[r + 1])) ++r;
    return r + 1;
}

// Without .SKIPPED-RANKINGS a blank among the rankings read makes the whole ballot invalid,
// wherever it stands. Returns the place of the first such blank, or kNoBlank.
std::size_t invalidatingBlank(const ElectionRules& rules,
                              const std::vector<RankingEntry>& entries) {
    if (rules.skippedRankings != kBlankInvalidates) return kNoBlank;
    int rank = 0;
    for (std::size_t r = 0; r < entries.size(); r = rankingEnd(entries, r)) {
        if (rules.maxRankings != 0 && ++rank > rules.maxRankings) break;
        if (entries[r] == kBlankRanking) return r;
    }
    return kNoBlank;
}

}  // namespace

bool ballotRulesGiven(const ElectionRules& rules) {
    return rules.overvoteRule != kNoWord || rules.skippedRankings != kBlankInvalidates ||
           rules.repeatedCandidate != kNoWord || rules.maxRankings != 0;
}

bool applyBallotRules(const ElectionRules& rules, std::vector<RankingEntry>& entries) {
    if (std::size_t blank = invalidatingBlank(rules, entries); blank != kNoBlank) {
        // The invalid ballot keeps what it ranked before the blank, as a ballot line that
        // stops being read at its blank choice does.
        entries.resize(blank);
        if (!entries.empty()) entries.back() &= static_cast<RankingEntry>(~TIED_WITH_NEXT);
        return false;
    }
    const std::size_t n = entries.size();
    // Entries are only ever dropped, so the kept ones are written over the read ones.
    std::size_t w = 0;
    int rank = 0;
    std::int32_t blanksInRow = 0;
    std::bitset<256> named;  // candidates named at an earlier ranking
    int group[256];
    for (std::size_t r = 0, next = 0; r < n; r = next) {
        next = rankingEnd(entries, r);
        if (rules.maxRankings != 0 && ++rank > rules.maxRankings) break;
        if (entries[r] == kBlankRanking) {
            if (++blanksInRow > rules.skippedRankings) break;
            continue;
        }
        blanksInRow = 0;
        if (entries[r] == kUnnamedOvervote) {
            // Candidates nobody knows can neither be shared out nor found continuing.
            if (rules.overvoteRule == kSkipRank) continue;
            break;
        }
        int size = 0;
        bool repeated = false;
        for (std::size_t i = r; i < next; ++i) {
            const int c = entryCandidate(entries[i]) & 0xff;
            bool inGroup = false;
            for (int k = 0; k < size && !inGroup; ++k) inGroup = group[k] == c;
            if (inGroup) continue;
            if (named.test(static_cast<std::size_t>(c))) {
                repeated = true;
                // Without the directive a candidate named again stays on the ballot, and the
                // count passes over it when it no longer continues.
                if (rules.repeatedCandidate != kNoWord) continue;
            }
            group[size++] = c;
        }
        if (repeated && rules.repeatedCandidate == kExhaust) break;
        for (int k = 0; k < size; ++k) named.set(static_cast<std::size_t>(group[k]));
        if (size == 0) continue;  // every candidate of it named before, and skipped
        RankingEntry mark = 0;
        if (size > 1) {
            if (rules.overvoteRule == kExhaust) break;
            if (rules.overvoteRule == kSkipRank) continue;
            if (rules.overvoteRule == kExhaustIfSeveral) mark = kExhaustIfSeveralEntry;
        }
        for (int k = 0; k < size; ++k) {
            RankingEntry e = static_cast<RankingEntry>(group[k]) | mark;
            if (k + 1 < size) e |= TIED_WITH_NEXT;
            entries[w++] = e;
        }
    }
    entries.resize(w);
    return true;
}
