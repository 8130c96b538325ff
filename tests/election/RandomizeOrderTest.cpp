// Randomization order: the store's new order must be the one the chunk-by-chunk merge gives,
// step by step, for any keys — many chunks, equal keys (invalid ballots all hold key 0).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "election/Election.h"
#include "election/Randomize.h"
#include "foundation/Operations.h"

namespace {

// The merge as a plain list of ballot numbers: every chunk of 8000 is sorted by key and
// merged from the head of the whole list, each ballot going in front of the first one met
// whose key is at least its own.
std::vector<int> referenceOrder(const std::vector<std::uint32_t>& keys) {
    // The links hold ballot numbers, and -1 stands for no neighbour. With no keys, head and tail
    // both start at -1 and the result is an empty list.
    const int n = static_cast<int>(keys.size());
    std::vector<int> next(n), prev(n);
    for (int i = 0; i < n; ++i) {
        next[i] = i + 1 < n ? i + 1 : -1;
        prev[i] = i - 1;
    }
    int head = n ? 0 : -1, tail = n - 1;
    // x keeps its own old links after this, so a call has to be followed by linkBefore, which sets
    // both of them again.
    auto unlink = [&](int x) {
        (prev[x] >= 0 ? next[prev[x]] : head) = next[x];
        (next[x] >= 0 ? prev[next[x]] : tail) = prev[x];
    };
    auto linkBefore = [&](int x, int before) {  // before -1: at the end
        if (before < 0) {
            prev[x] = tail;
            next[x] = -1;
            (tail >= 0 ? next[tail] : head) = x;
            tail = x;
            return;
        }
        prev[x] = prev[before];
        next[x] = before;
        (prev[before] >= 0 ? next[prev[before]] : head) = x;
        prev[before] = x;
    };
    // start is the first ballot not yet merged. It is moved past the chunk before the merge
    // relinks anything, because afterwards next[] of the chunk's ballots may lead elsewhere.
    int start = head;
    while (start >= 0) {
        std::vector<std::pair<std::uint32_t, int>> chunk;
        int b = start;
        while (b >= 0 && chunk.size() < 8000) {
            chunk.emplace_back(keys[b], b);
            b = next[b];
        }
        start = b;
        // The comparison looks at the key alone and std::sort promises no order among equals, so
        // ballots with one key stand as the algorithm leaves them. A tie-break or a stable sort
        // here could change the expected order.
        std::sort(chunk.begin(), chunk.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        // Keys rise through the chunk and its unplaced ballots stand at or after cur, so cur moves
        // only forward. Keys 900, 5, 77 sort as ballots 1, 2, 0: ballot 1 goes before 0, then
        // ballot 2 before 0, and 0 is already in place, which gives 1, 2, 0.
        int cur = head;
        for (std::size_t j = 0; j < chunk.size();) {
            int x = chunk[j].second;
            // cur stays on the ballot just met, so a following ballot with the same key goes in
            // front of it: ballots 0 and 1 with key 5, sorted as 0, 1, end up as 1, 0.
            if (x == cur) {
                ++j;
            } else if (chunk[j].first > keys[cur]) {
                if (next[cur] >= 0) {
                    cur = next[cur];
                } else {
                    unlink(x);
                    linkBefore(x, -1);
                    cur = x;
                    ++j;
                }
            } else {
                unlink(x);
                linkBefore(x, cur);
                ++j;
            }
        }
    }
    std::vector<int> out;
    for (int i = head; i >= 0; i = next[i]) out.push_back(i);
    return out;
}

struct Case {
    const char* name;
    int ballots;
    std::uint32_t keyRange;  // keys drawn from 0 .. keyRange-1; 0: descending keys
};

// The folder carries the process number, so test processes running side by side do not share it.
// Each case builds its context and election on this one folder and drops them before TearDown
// removes it.
class RandomizeOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("quorvane-randomize-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    SilentOperations ops_;
};

TEST_F(RandomizeOrderTest, OrderIsTheChunkMergeOrder) {
    // The counts are chosen around the chunk size: 7999 stays within one chunk, 8001 leaves one
    // ballot for a second, and 30000 makes three full chunks and one of 6000.
    const Case cases[] = {
        {"one ballot", 1, 1000},
        {"one chunk, distinct keys", 7999, 1u << 30},
        {"8001 ballots", 8001, 1u << 30},
        {"four chunks, distinct keys", 30000, 1u << 30},
        {"four chunks, many equal keys", 30000, 50},
        {"four chunks, three keys", 26000, 3},
        {"three chunks, one key", 20000, 1},
        {"three chunks, descending keys", 20000, 0},
        {"equal keys across chunks", 17000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Context context(ops_, dir_);
        Election e(context);
        ASSERT_EQ(e.candidates.appendLine("A, \"Ann\"", e.loadReport), kLoadOk);
        ASSERT_EQ(e.candidates.appendLine("B, \"Bo\"", e.loadReport), kLoadOk);
        // The ID is the ballot's index, so the IDs read back below compare directly with the
        // numbers referenceOrder returns.
        for (int i = 0; i < c.ballots; ++i)
            ASSERT_EQ(e.ballots.addLine((std::to_string(i) + ") A, B").c_str()), kLoadOk);
        ASSERT_EQ(e.ballots.validCount, c.ballots);

        std::vector<std::uint32_t> keys(static_cast<std::size_t>(c.ballots));
        // The xorshift state restarts for each case, so a case has the same keys on every run. It
        // must not be 0, which the shifts would leave at 0.
        std::uint64_t x = 88172645463325252ULL;
        for (int i = 0; i < c.ballots; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            keys[i] = c.keyRange ? static_cast<std::uint32_t>(x % c.keyRange)
                                 : static_cast<std::uint32_t>(c.ballots - i);
        }
        int i = 0;
        for (Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
            b->randomKey = keys[i++];

        randomizeStore(e.ballots, e.ballots.first(), e.candidates);

        std::vector<int> want = referenceOrder(keys);
        std::vector<int> got;
        std::uint32_t serial = 0;
        bool serialsInOrder = true;
        for (Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
            got.push_back(std::stoi(b->id(e.ballots.rankingsView()).str()));
            // After the run randomKey holds the ballot's place in the list, counted from 0,
            // instead of the key it was sorted by.
            serialsInOrder = serialsInOrder && b->randomKey == serial++;
        }
        EXPECT_TRUE(got == want) << "the list order differs from the merge";
        EXPECT_TRUE(serialsInOrder);
        ASSERT_EQ(e.ballots.next(e.ballots.last()), nullptr);
        EXPECT_EQ(e.ballots.prev(e.ballots.first()), nullptr);
        // Walked back from the last, the list is the same.
        std::vector<int> back;
        for (Ballot* b = e.ballots.last(); b != nullptr; b = e.ballots.prev(b))
            back.insert(back.begin(), std::stoi(b->id(e.ballots.rankingsView()).str()));
        EXPECT_TRUE(back == want);
    }
}

}  // namespace
