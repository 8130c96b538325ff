// Ballot randomization: chunked sort by random key, merged into the store's list.
#include "reports/Randomize.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "election/BallotStore.h"
#include "election/CandidateCollection.h"
#include "foundation/Format.h"

namespace {

constexpr std::size_t kChunk = 8000;

using Pair = std::pair<std::uint32_t, Ballot*>;

// Sorts up to 8000 ballots from start by key and merges them into the list from its head:
// each moves in front of the first ballot met whose key is at least its own. Returns the
// ballot that followed the chunk before the merge.
Ballot* shuffleChunk(BallotStore& store, Ballot* start, std::vector<Pair>& buffer) {
    buffer.clear();
    Ballot* b = start;
    while (b != nullptr && buffer.size() < kChunk) {
        buffer.emplace_back(b->randomKey, b);
        b = b->nextInStore;
    }
    Ballot* following = b;
    std::sort(buffer.begin(), buffer.end(),
              [](const Pair& x, const Pair& y) { return x.first < y.first; });
    Ballot* cur = store.first();
    std::size_t j = 0;
    while (j < buffer.size()) {
        Ballot* x = buffer[j].second;
        if (x == cur) {
            ++j;
        } else if (buffer[j].first > cur->randomKey) {
            if (cur->nextInStore != nullptr) {
                cur = cur->nextInStore;
            } else {
                store.unlink(x);
                store.linkBefore(x, nullptr);
                cur = x;
                ++j;
            }
        } else {
            store.unlink(x);
            store.linkBefore(x, cur);
            ++j;
        }
    }
    return following;
}

}  // namespace

void randomizeStore(BallotStore& store, Ballot* first, const CandidateCollection& candidates) {
    std::vector<Pair> buffer;
    buffer.reserve(kChunk);
    store.ballotOut.setName("ballot.out");
    (void)store.ballotOut.open("wt");
    ReportFile& out = store.ballotOut;
    for (int i = 4; i < candidates.count(); ++i) {
        const Candidate& c = candidates.get(i);
        out.writeText(".CANDIDATE " + std::string(c.code.view()) + ", \"" + std::string(c.name.view()) + "\"\n");
    }
    store.dropIndex();
    for (Ballot* s = first; s != nullptr;) s = shuffleChunk(store, s, buffer);
    out.writeText(".SORT-BALLOTS OFF\n");
    std::uint32_t serial = 0;
    std::string line;
    for (Ballot* b = store.first(); b != nullptr; b = b->nextInStore) {
        b->randomKey = serial++;
        line = format("%s,%06lu,", b->id, static_cast<unsigned long>(b->randomKey));
        for (int i = 0; entryCandidate(b->entry(i)) != 0; ++i) {
            RankingEntry e = b->entry(i);
            line += candidates.get(entryCandidate(e)).code.view();
            if (entryTied(e)) {
                line += "=";
                if (entryCandidate(b->entry(i + 1)) == 0) line += "\n";
            } else if (entryCandidate(b->entry(i + 1)) != 0)
                line += ",";
            else
                line += "\n";
        }
        if (entryCandidate(b->entry(0)) == 0) line += "\n";
        out.writeText(line);
    }
    store.randomized = 1;
    out.close();
}
