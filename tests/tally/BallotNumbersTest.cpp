// The store's numbers of ballots and parts after whole counts that split ballots, promote parts
// and give parts back: every number a pile or the list holds resolves to a ballot the store
// holds (never to a place given back), each stands in one place only, and the parts listed
// for a split ballot are the parts that name it as their parent.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "election/BallotStore.h"
#include "election/Randomize.h"
#include "tally/TallyHarness.h"

namespace {

struct NumbersCase {
    const char* name;
    std::string text;
    bool randomize;
    int promotedAtLeast;  // parts promoted to ballots of their own by the end
    int partsAtLeast;     // parts that stand in piles at the end
};

const std::string kFive =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
    ".CANDIDATE D, \"Dee\"\n.CANDIDATE E, \"Eve\"\n";

// Ties in rankings, over two to five candidates: parts pass on surpluses and defeats, are
// split again and given back. Ties in the count are drawn by lot.
const std::string kSplitBallots =
    "1) A = B, C\n2) A, B = C\n3) A = C = D, E\n4) A\n5) B = E, D\n6) C, D = E\n7) D = A\n"
    "8) E, B\n9) A, E\n10) A = E, B = C\n11) B\n12) C = D\n13) A, D\n14) A = B = C = D = E\n"
    "15) E = D, A = B\n16) B, C\n";
const std::string kSplits = ".TIES RANDOM-SEED 7\n.ELECT 2\n" + kFive + kSplitBallots;

// Both holders of a split ballot defeated at once: the first part becomes a ballot of its own.
const std::string kPromoted =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n"
    ".CANDIDATE C, \"Cal\"\n.CANDIDATE D, \"Dee\"\n" +
    ballotLines(1, 8, "A") + ballotLines(9, 14, "B") +
    "15) C = D, B\n16) D, B\n17) C, A\n18) D = C, A\n";

class BallotNumbers : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(BallotNumbers, EveryNumberHeldResolvesToABallotOfTheStore) {
    const NumbersCase& k = GetParam();
    TallyHarness h;
    h.loadText(k.text);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Election& e = h.election();
    const BallotStore& store = e.ballots;
    if (k.randomize) randomizeStore(e.ballots, e.ballots.first(), e.candidates);
    ASSERT_EQ(h.count().tally(), 1);

    // The list, both ways: each ballot's number leads back to it.
    std::vector<BallotNumber> forward, backward;
    int promoted = 0;
    for (const Ballot* b = store.first(); b != nullptr; b = store.next(b)) {
        const BallotNumber n = BallotStore::numberOf(b);
        ASSERT_NE(n, 0u);
        ASSERT_EQ(store.at(n), b);
        EXPECT_FALSE(b->isPart()) << b->id(store.rankingsView()).str();
        if (b->isPromoted()) ++promoted;
        forward.push_back(n);
    }
    for (const Ballot* b = store.last(); b != nullptr; b = store.prev(b))
        backward.insert(backward.begin(), BallotStore::numberOf(b));
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(static_cast<int>(forward.size()), store.validCount + store.invalidCount + promoted);
    EXPECT_GE(promoted, k.promotedAtLeast);

    // Every pile slot: a ballot or part not given back, standing where its pileSlot says,
    // in one slot of one pile only.
    std::map<BallotNumber, int> slots;
    int partsInPiles = 0;
    for (int c = 0; c < e.candidates.count(); ++c) {
        const Pile& pile = e.candidates.get(c).pile;
        for (std::size_t i = 0; i < pile.size(); ++i) {
            const BallotNumber n = pile[i];
            if (n == 0) continue;
            const Ballot& b = *store.at(n);
            EXPECT_EQ(b.flags & Ballot::kFreed, 0) << n;
            EXPECT_EQ(b.pileSlot, i) << n;
            EXPECT_EQ(++slots[n], 1) << "number " << n << " stands in two slots";
            if (b.isPart()) {
                ++partsInPiles;
                // Its parent lists it among its parts.
                const Ballot& parent = *store.at(b.link);
                EXPECT_FALSE(parent.isPart());
                bool listed = false;
                for (int j = 0; j < store.partsCount(parent); ++j)
                    listed = listed || store.part(parent, j) == n;
                EXPECT_TRUE(listed) << "part " << n << " of " << b.id(store.rankingsView()).str();
            }
        }
    }
    EXPECT_GE(partsInPiles, k.partsAtLeast);

    // Every listed part names its parent, is not given back, and stands in a pile; the places
    // out of the list are exactly these parts.
    std::size_t listedParts = 0;
    for (const Ballot* b = store.first(); b != nullptr; b = store.next(b)) {
        for (int j = 0; j < store.partsCount(*b); ++j) {
            const BallotNumber p = store.part(*b, j);
            const Ballot& part = *store.at(p);
            EXPECT_TRUE(part.isPart()) << b->id(store.rankingsView()).str();
            EXPECT_EQ(part.link, BallotStore::numberOf(b)) << b->id(store.rankingsView()).str();
            EXPECT_EQ(slots.count(p), 1u)
                << "part " << p << " of " << b->id(store.rankingsView()).str() << " in no pile";
            ++listedParts;
        }
    }
    EXPECT_EQ(store.recordsOut(), listedParts);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, BallotNumbers,
    ::testing::Values(
        NumbersCase{"fractional_splits", kSplits, false, 0, 4},
        NumbersCase{"fractional_splits_randomized", kSplits, true, 0, 4},
        NumbersCase{"promoted_part", kPromoted, false, 2, 0},
        NumbersCase{"promoted_part_randomized", kPromoted, true, 2, 0},
        NumbersCase{"decimals", ".DECIMALS 2\n" + kSplits, false, 0, 4},
        NumbersCase{"instant_runoff", ".TIES RANDOM-SEED 7\n" + kFive + kSplitBallots, false, 0, 5},
        NumbersCase{"cambridge", ".COMPLY-WITH CAMBRIDGE\n.INITIAL-DROP LESS-THAN 0\n" + kSplits,
                    false, 0, 0},
        NumbersCase{
            "new_york_city",
            ".COMPLY-WITH NEW-YORK-CITY\n" + kSplits + ".START-VERIFICATION\n" + kSplitBallots,
            false, 0, 0},
        NumbersCase{"scotland", ".COMPLY-WITH SCOTLAND\n" + kSplits, false, 0, 4},
        NumbersCase{"vacancy_recount",
                    kFive + ".EXCLUDE-CANDIDATE A\n.CAMBRIDGE-VACANCY-RECOUNT A\n.FINAL-PILE A\n" +
                        ballotLines(1, 3, "A, B = C") + ballotLines(4, 7, "A, C = D, E") +
                        ".FINAL-PILE B\n" + ballotLines(8, 20, "B"),
                    false, 0, 11}),
    [](const ::testing::TestParamInfo<NumbersCase>& info) { return info.param.name; });

}  // namespace
