// The round tables' order, from the order of the round before.
#include "tally/DisplayOrder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "reports/RoundReport.h"
#include "tally/RoundRecord.h"
#include "tally/VoteCompare.h"

namespace {

// A whole number of the key, in an order that keeps that of the signed numbers.
std::uint64_t ordered(std::int16_t v) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v) ^ 0x8000u);
}

}  // namespace

void DisplayOrder::sort(RoundRecord& round, const CandidateCollection& candidates) {
    if (!sortFromLast(round, candidates)) {
        sortForDisplay(round, candidates);
        ++fullSorts_;
    }
    last_ = round.order;
}

bool DisplayOrder::sortFromLast(RoundRecord& round, const CandidateCollection& candidates) {
    std::vector<std::uint8_t>& order = round.order;
    const std::size_t count = static_cast<std::size_t>(candidates.count());
    // The order made last must hold the same candidates; otherwise it starts from this one.
    const bool fresh = last_.size() != order.size();
    if (fresh) last_ = order;
    std::vector<std::uint8_t> seen(count, 0);
    for (const std::uint8_t i : order) {
        if (i >= count) return false;
        seen[i] = 1;
    }
    for (const std::uint8_t i : last_) {
        if (i >= count || seen[i] != 1) return false;
        seen[i] = 2;
    }

    // The keys, as sortForDisplay compares: the status; for a winner the round and the order
    // of election; for a defeated candidate the round, latest first; for one whose status
    // was set before this round, the row of the table before. Candidates of equal keys go
    // by votes, then by name.
    keys_.resize(count);
    bool excludedBefore = false;
    bool excludedNow = false;
    for (const std::uint8_t i : order) {
        const Candidate& c = candidates.get(i);
        if (!std::isfinite(c.votes)) return false;
        const bool before = c.statusRound != round.roundNumber;
        const std::uint64_t position = before ? ordered(round.rows[i].displayPosition) : 0;
        std::uint64_t key = static_cast<std::uint64_t>(displayStatusRank(c.status)) << 48;
        if (c.status == ELECTED) {
            key |= ordered(c.statusRound) << 32 | ordered(c.electionOrder) << 16 | position;
        } else if (c.status == DEFEATED) {
            key |= (0xffffu - ordered(c.statusRound)) << 32 | position;
        } else if (c.status != CONTINUING) {
            // An excluded candidate is compared by its round only on the side of the first
            // of the two: both must be alike for the comparison to be one order.
            key |= position;
            (before ? excludedBefore : excludedNow) = true;
        }
        keys_[i] = {key, c.votes};
    }
    if (excludedBefore && excludedNow) return false;

    // The order of the round before, put in order of key, votes (exactly, most first), name
    // and candidate index by insertion: most candidates are where they were.
    const auto name = [&](std::uint8_t i) { return candidates.get(i).name.view(); };
    const auto precedes = [&](std::uint8_t a, std::uint8_t b) {
        const Key& x = keys_[a];
        const Key& y = keys_[b];
        if (x.key != y.key) return x.key < y.key;
        if (x.votes != y.votes) return x.votes > y.votes;
        const int byName = compareFolded(name(a), name(b));
        return byName != 0 ? byName < 0 : a < b;
    };
    // The first round has no order before it: a sort of its own.
    std::vector<std::uint8_t> sorted = last_;
    if (fresh) std::sort(sorted.begin(), sorted.end(), precedes);
    for (std::size_t k = 1; k < sorted.size(); ++k) {
        const std::uint8_t moving = sorted[k];
        std::size_t at = k;
        for (; at > 0 && precedes(moving, sorted[at - 1]); --at) sorted[at] = sorted[at - 1];
        sorted[at] = moving;
    }

    // Within a key, the totals fall into clusters: each total within the tolerance of the
    // one before it in the same cluster. A cluster must lie within the tolerance from end to
    // end; its candidates then go by name and index, as equal totals do.
    const VoteCompare votes(round.election != nullptr ? round.election->ballots.totalValue : 0.0L);
    const auto byName = [&](std::uint8_t a, std::uint8_t b) {
        const int f = compareFolded(name(a), name(b));
        return f != 0 ? f < 0 : a < b;
    };
    std::size_t start = 0;
    for (std::size_t k = 1; k <= sorted.size(); ++k) {
        const bool together = k < sorted.size() &&
                              keys_[sorted[k]].key == keys_[sorted[k - 1]].key &&
                              votes.equal(keys_[sorted[k]].votes, keys_[sorted[k - 1]].votes);
        if (together) {
            if (!votes.equal(keys_[sorted[start]].votes, keys_[sorted[k]].votes)) return false;
            continue;
        }
        // The cluster sorted[start, k) ends here: by name and index.
        for (std::size_t m = start + 1; m < k; ++m) {
            const std::uint8_t moving = sorted[m];
            std::size_t at = m;
            for (; at > start && byName(moving, sorted[at - 1]); --at) sorted[at] = sorted[at - 1];
            sorted[at] = moving;
        }
        start = k;
    }
    order = sorted;
    return true;
}
