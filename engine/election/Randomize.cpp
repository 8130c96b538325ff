// Ballot randomization: chunked sort by random key, merged into the store's list.
#include "election/Randomize.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "election/BallotLineWriter.h"
#include "election/BallotStore.h"
#include "election/CandidateCollection.h"
#include "foundation/Format.h"
#include "foundation/ReportSet.h"

namespace {

constexpr std::size_t kChunk = 8000;

using Pair = std::pair<std::uint32_t, Ballot*>;

// Sorts up to 8000 ballots from start by key and merges them into the list from its head:
// each moves in front of the first ballot met whose key is at least its own. Returns the
// ballot that followed the chunk before the merge. This is the merge itself, one step at a
// time; it walks the list from its head for every chunk.
Ballot* shuffleChunk(BallotStore& store, Ballot* start, std::vector<Pair>& buffer) {
    buffer.clear();
    Ballot* b = start;
    while (b != nullptr && buffer.size() < kChunk) {
        buffer.emplace_back(b->randomKey, b);
        b = store.next(b);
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
            if (Ballot* following = store.next(cur); following != nullptr) {
                cur = following;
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

// The same order as the chunk-by-chunk merge, worked out without walking the list.
//
// Merged from the head, every chunk leaves the part of the list it has been merged into in
// key order and the rest of the list untouched, so each chunk's ballots go in front of the
// earlier chunks' ballots of an equal key and behind the smaller ones. Only the order among
// a chunk's own ballots of one key depends on the walk's steps: for keys up to the largest
// key already merged it is the sorted order; above it, the walk runs through the chunk's
// ballots in list order, and that part is replayed step by step on the chunk alone. The
// final list is then one sort by (key, later chunk first, place within the chunk).
// Returns false, having changed nothing, when a step leaves what this replay covers.
struct ChunkEntry {
    std::uint32_t key;
    std::uint32_t index;  // place of the ballot in the chunk before the sort
    Ballot* ballot;
};

bool orderWithoutWalking(BallotStore& store,
                         std::vector<std::pair<std::uint64_t, Ballot*>>& order) {
    std::size_t total = 0;
    for (Ballot* b = store.first(); b != nullptr; b = store.next(b)) ++total;
    const std::size_t chunks = (total + kChunk - 1) / kChunk;
    if (chunks >= (std::size_t{1} << 19)) return false;  // the chunk number needs 19 bits
    order.clear();
    order.reserve(total);

    std::vector<ChunkEntry> inListOrder, sorted;
    inListOrder.reserve(kChunk);
    sorted.reserve(kChunk);
    enum : std::uint8_t { kWaiting, kPlaced, kStanding };
    std::vector<std::uint8_t> state(kChunk);
    bool merged = false;     // some chunk was merged before this one
    std::uint32_t most = 0;  // the largest key merged so far
    std::size_t chunk = 0;
    for (Ballot* b = store.first(); b != nullptr; ++chunk) {
        inListOrder.clear();
        while (b != nullptr && inListOrder.size() < kChunk) {
            inListOrder.push_back(
                {b->randomKey, static_cast<std::uint32_t>(inListOrder.size()), b});
            b = store.next(b);
        }
        sorted = inListOrder;
        std::sort(sorted.begin(), sorted.end(),
                  [](const ChunkEntry& x, const ChunkEntry& y) { return x.key < y.key; });
        const std::size_t m = inListOrder.size();
        std::fill(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(m), kWaiting);
        const std::uint64_t later = (chunks - 1 - chunk) << 13;
        std::uint32_t place = 0;
        auto put = [&](const ChunkEntry& e) {
            order.emplace_back((std::uint64_t{e.key} << 32) | later | place++, e.ballot);
            state[e.index] = kPlaced;
        };
        std::size_t head = 0;  // the walk's position among the chunk's ballots in list order
        for (const ChunkEntry& x : sorted) {
            if (merged && x.key <= most) {
                put(x);  // goes in front of the first merged ballot whose key is at least its own
                continue;
            }
            for (;;) {
                while (head < m && state[head] == kPlaced) ++head;
                if (head == m) return false;  // the walk would leave the chunk
                if (x.index == head) {
                    state[head] = kStanding;  // the walk stands on the ballot itself
                    break;
                }
                const ChunkEntry& c = inListOrder[head];
                if (x.key > c.key) {
                    if (state[head] != kStanding) return false;
                    put(c);  // the walk steps past it
                    ++head;
                    continue;
                }
                put(x);
                break;
            }
        }
        for (std::size_t i = 0; i < m; ++i) {
            if (state[i] == kWaiting) return false;
            if (state[i] == kStanding) put(inListOrder[i]);  // at most one: the walk's last stop
        }
        for (const ChunkEntry& e : inListOrder) most = std::max(most, e.key);
        merged = true;
    }
    std::sort(order.begin(), order.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    return true;
}

}  // namespace

void randomizeStore(BallotStore& store, Ballot* first, const CandidateCollection& candidates) {
    std::vector<Pair> buffer;
    buffer.reserve(kChunk);
    (void)store.ballotOut.open("wt");
    ReportFile& out = store.ballotOut;
    for (int i = kFirstRealCandidate; i < candidates.count(); ++i) {
        const Candidate& c = candidates.get(i);
        out.writeText((c.undeclaredWriteIn() ? ".UNDECLARED-WRITE-IN " : ".CANDIDATE ") +
                      std::string(c.code.view()) + ", \"" + std::string(c.name.view()) + "\"\n");
    }
    store.dropIndex();
    std::vector<std::pair<std::uint64_t, Ballot*>> order;
    if (first == store.first() && orderWithoutWalking(store, order)) {
        for (const auto& entry : order) {
            store.unlink(entry.second);
            store.linkBefore(entry.second, nullptr);
        }
    } else {
        for (Ballot* s = first; s != nullptr;) s = shuffleChunk(store, s, buffer);
    }
    out.writeText(".SORT-BALLOTS OFF\n");
    std::uint32_t serial = 0;
    // ballot.out is read back under rules the official chooses: every invalid ballot that
    // has rankings is marked, so it stays invalid under any of them.
    BallotLineWriter lines(BallotLineWriter::Form::kRandomized, candidates, store.rankingsView(),
                           ElectionRules{}, true);
    // The lines are formatted into a buffer of their own and reach the report a block at a time.
    LineBuffer text;
    for (Ballot* b = store.first(); b != nullptr; b = store.next(b)) {
        b->randomKey = serial++;
        lines.append(*b, b->randomKey, text);
        if (text.size() >= ReportSet::kBlock) {
            out.writeText(text.view());
            text.clear();
        }
    }
    lines.finish(text);
    out.writeText(text.view());
    store.randomized = 1;
    out.close();
}
