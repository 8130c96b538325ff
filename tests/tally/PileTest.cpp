// The pile and part operations on their own, and votes conserved by every transfer of whole
// counts with split ballots, in fractional and whole-ballot counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "election/Ballot.h"
#include "election/Candidate.h"
#include "tally/PileWalk.h"
#include "tally/TallyHarness.h"

namespace {

constexpr long double kEps = 1e-15L;

// The ballots a pile holds, in order, without its empty slots.
std::vector<Ballot*> live(const Candidate& c) {
    std::vector<Ballot*> out;
    for (Ballot* b : c.pile)
        if (b != nullptr) out.push_back(b);
    return out;
}

TEST(Pile, AddAndRemoveKeepReceiptOrderAndVotes) {
    Candidate c;
    Ballot b[3];
    b[0].value = 1.0L;
    b[1].value = 2.0L;
    b[2].value = 0.5L;
    for (Ballot& x : b) addBallot(x, c);
    EXPECT_EQ(c.votes, 3.5L);
    EXPECT_EQ(c.pileFront(), &b[0]);
    EXPECT_EQ(c.pileBack(), &b[2]);

    removeBallot(b[1], 0.25L, c);  // from the middle: the value is scaled, the pile closes up
    EXPECT_EQ(b[1].value, 0.5L);
    EXPECT_EQ(c.votes, 3.0L);
    EXPECT_EQ(live(c), (std::vector<Ballot*>{&b[0], &b[2]}));
    removeBallot(b[1], 1.0L, c);  // no longer in the pile: only the votes change
    EXPECT_EQ(c.votes, 2.5L);
    EXPECT_EQ(live(c), (std::vector<Ballot*>{&b[0], &b[2]}));

    removeBallot(b[0], 1.0L, c);  // the head
    EXPECT_EQ(c.pileFront(), &b[2]);
    removeBallot(b[2], 1.0L, c);  // the last one
    EXPECT_EQ(c.pileFront(), nullptr);
    EXPECT_EQ(c.pileBack(), nullptr);
    EXPECT_TRUE(c.pile.empty());
    EXPECT_EQ(c.votes, 1.0L);  // what stayed behind of the ballot passed on at a quarter
}

// Taking the last ballot shortens the pile past the empty slots before it, so the last slot
// always holds a ballot; a ballot added later goes after the ones still there.
TEST(Pile, TakingTheLastBallotDropsTheEmptySlotsBeforeIt) {
    Candidate c;
    Ballot b[5];
    for (Ballot& x : b) addBallot(x, c);
    removeBallot(b[2], 1.0L, c);
    removeBallot(b[3], 1.0L, c);
    EXPECT_EQ(c.pile.size(), 5u);
    removeBallot(b[4], 1.0L, c);
    EXPECT_EQ(c.pile.size(), 2u);
    addBallot(b[3], c);
    EXPECT_EQ(live(c), (std::vector<Ballot*>{&b[0], &b[1], &b[3]}));
    EXPECT_EQ(c.pileBack(), &b[3]);
}

// A pile of several chunks: every slot keeps its ballot in order of receipt as the pile grows
// and shrinks across chunk edges, emptied slots included, and a copy holds the same slots.
TEST(Pile, SlotsKeepTheirBallotsAcrossChunks) {
    const std::size_t n = 3 * Pile::kChunk + 5;
    std::vector<Ballot> b(n);
    Candidate c;
    for (Ballot& x : b) addBallot(x, c);
    ASSERT_EQ(c.pile.size(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(c.pile[i], &b[i]) << i;
    EXPECT_EQ(b[Pile::kChunk + 1].pileSlot, Pile::kChunk + 1);

    // Empty the slots from the second chunk's first one on, then take the last ballot: the
    // pile shrinks to the last ballot before them, across two chunk edges.
    for (std::size_t i = Pile::kChunk; i + 1 < n; ++i) removeBallot(b[i], 1.0L, c);
    EXPECT_EQ(c.pile.size(), n);
    removeBallot(b[n - 1], 1.0L, c);
    ASSERT_EQ(c.pile.size(), Pile::kChunk);
    EXPECT_EQ(c.pileBack(), &b[Pile::kChunk - 1]);

    // Growing again reuses the slots past the end, and the iteration sees them in order.
    for (std::size_t i = Pile::kChunk; i < n; ++i) addBallot(b[i], c);
    std::vector<Ballot*> want;
    for (Ballot& x : b) want.push_back(&x);
    EXPECT_EQ(live(c), want);
    const Pile copy = c.pile;
    std::vector<Ballot*> copied;
    for (Ballot* x : copy) copied.push_back(x);
    EXPECT_EQ(copied, want);

    for (Ballot& x : b) removeBallot(x, 1.0L, c);
    EXPECT_TRUE(c.pile.empty());
    EXPECT_EQ(c.votes, 0.0L);
    addBallot(b[7], c);  // an emptied pile starts again at its first slot
    EXPECT_EQ(b[7].pileSlot, 0u);
    EXPECT_EQ(live(c), (std::vector<Ballot*>{&b[7]}));
}

// The walks along a pile, with a visit that passes on some ballots and hands some back to
// the same pile's end: the order of the visits and the pile left behind.
struct WalkCase {
    const char* name;
    bool backward;
    int ballots;
    std::vector<int> emptiedFirst;  // ballots taken out before the walk
    std::vector<int> takeOut;       // ballots passed on when visited
    std::vector<int> handBack;      // ballots passed on and added again at the pile's end
    int stopAfter;                  // visits before the walk is told to stop (0: never)
    std::vector<int> visited;
    std::vector<int> left;
};

class PileWalks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(PileWalks, VisitInOrderAndLeaveThePileClosedUp) {
    const WalkCase& w = GetParam();
    Candidate c;
    std::vector<Ballot> b(static_cast<std::size_t>(w.ballots));
    for (Ballot& x : b) addBallot(x, c);
    for (int i : w.emptiedFirst) removeBallot(b[static_cast<std::size_t>(i)], 1.0L, c);
    auto has = [](const std::vector<int>& v, int i) {
        for (int x : v)
            if (x == i) return true;
        return false;
    };
    std::vector<int> visited;
    auto visit = [&](Ballot& x) {
        const int i = static_cast<int>(&x - b.data());
        visited.push_back(i);
        // A ballot handed back once stays put when visited again.
        const bool again = std::count(visited.begin(), visited.end(), i) > 1;
        if (has(w.takeOut, i) || (has(w.handBack, i) && !again)) removeBallot(x, 1.0L, c);
        if (has(w.handBack, i) && !again) addBallot(x, c);
        return w.stopAfter == 0 || static_cast<int>(visited.size()) < w.stopAfter;
    };
    // The ballots have no rankings: the view of no blocks reads them.
    if (w.backward)
        walkPileBackward(c, RankingsView(), visit);
    else
        walkPileForward(c, RankingsView(), visit);
    EXPECT_EQ(visited, w.visited);
    std::vector<int> left;
    for (Ballot* x : live(c)) left.push_back(static_cast<int>(x - b.data()));
    EXPECT_EQ(left, w.left);
    if (!c.pile.empty()) {
        EXPECT_NE(c.pile.back(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pile, PileWalks,
    ::testing::Values(
        WalkCase{"forward_all_taken",
                 false,
                 20,
                 {},
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                 {},
                 0,
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                 {}},
        WalkCase{"forward_some_taken", false, 5, {}, {1, 3}, {}, 0, {0, 1, 2, 3, 4}, {0, 2, 4}},
        WalkCase{
            "forward_skips_empty_slots", false, 6, {1, 2}, {}, {}, 0, {0, 3, 4, 5}, {0, 3, 4, 5}},
        WalkCase{
            "forward_stops_when_told", false, 5, {}, {0, 1, 2, 3, 4}, {}, 2, {0, 1}, {2, 3, 4}},
        // A ballot handed back from within the pile is met again at its end; the last one
        // is not, as no ballot stood after it when it was handed on.
        WalkCase{"forward_handed_back_met_again",
                 false,
                 4,
                 {},
                 {},
                 {1},
                 0,
                 {0, 1, 2, 3, 1},
                 {0, 2, 3, 1}},
        WalkCase{"forward_last_handed_back_not_met",
                 false,
                 4,
                 {},
                 {},
                 {3},
                 0,
                 {0, 1, 2, 3},
                 {0, 1, 2, 3}},
        WalkCase{"backward_all_taken",
                 true,
                 12,
                 {},
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 {},
                 0,
                 {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                 {}},
        WalkCase{"backward_some_taken", true, 5, {}, {4, 2}, {}, 0, {4, 3, 2, 1, 0}, {0, 1, 3}},
        WalkCase{
            "backward_stops_when_told", true, 5, {}, {0, 1, 2, 3, 4}, {}, 3, {4, 3, 2}, {0, 1}},
        // Taking the last ballot empties the slots before it; the walk goes on below them.
        WalkCase{"backward_past_emptied_slots", true, 6, {1, 2, 3, 4}, {5}, {}, 0, {5, 0}, {0}},
        WalkCase{
            "backward_handed_back_not_met", true, 4, {}, {}, {2}, 0, {3, 2, 1, 0}, {0, 1, 3, 2}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(Pile, PartsSumToTheBallotAndADroppedPartLeavesTheRest) {
    Candidate x, y, z;
    x.index = 4;
    y.index = 5;
    z.index = 6;
    Ballot parent;
    parent.value = 1.0L;
    allocateParts(parent, 3);
    Ballot* px = addPart(parent, 3, x);
    Ballot* py = addPart(parent, 3, y);
    Ballot* pz = addPart(parent, 3, z);
    ASSERT_EQ(parent.partsCount, 3);
    EXPECT_TRUE(px->isPart());
    EXPECT_EQ(px->parent, &parent);
    EXPECT_EQ(py->holder, 5);
    EXPECT_NEAR(static_cast<double>(px->value + py->value + pz->value), 1.0, 1e-15);
    EXPECT_EQ(x.votes, px->value);
    EXPECT_EQ(x.pileFront(), px);

    // The first part leaves: the last listed takes its place.
    removeBallot(*px, 1.0L, x);
    detachPart(parent, px, false);
    ASSERT_EQ(parent.partsCount, 2);
    EXPECT_EQ(parent.parts[0], pz);
    EXPECT_EQ(parent.parts[1], py);
    releaseParts(parent);
}

// A part whose holder is out hands its whole value to the siblings still in the count: the
// sibling's part carries both halves, and the votes are the same before and after.
TEST(Pile, DefeatedPartHandsItsValueToItsSibling) {
    TallyHarness h;
    h.loadText(
        ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
        "1) A = B, C\n2) C\n3) C\n");
    Election& e = h.election();
    h.count().choiceBuffer.assign(16, 0);
    Ballot* b1 = e.ballots.first();
    int k = b1->findCurrentChoice(e.ballots.rankingsView(), e.candidates,
                                  h.count().choiceBuffer.data());
    ASSERT_EQ(k, 2);
    allocateParts(*b1, 2);
    Ballot* partA = addPart(*b1, 2, h.cand("A"));
    Ballot* partB = addPart(*b1, 2, h.cand("B"));
    (void)partA;
    for (Ballot* b = b1->nextInStore; b != nullptr; b = b->nextInStore) addBallot(*b, h.cand("C"));
    const long double before = h.allVotes();

    e.candidates.setStatus(h.cand("B"), DEFEATED, 1, REASON_LOWEST, 0);
    h.count().transferFractional(*partB, h.cand("B"), 1.0L);
    EXPECT_EQ(h.cand("A").votes, 1.0L);
    EXPECT_EQ(h.cand("B").votes, 0.0L);
    EXPECT_EQ(h.pileSize(h.cand("A")), 1);
    EXPECT_EQ(h.cand("A").pileFront()->value, 1.0L);  // both halves on Ann's part
    EXPECT_EQ(b1->partsCount, 1);
    EXPECT_EQ(h.allVotes(), before);

    // Ann out too: her part is the last, so the ballot itself moves on to Cal, whole.
    e.candidates.setStatus(h.cand("A"), DEFEATED, 2, REASON_LOWEST, 0);
    h.count().transferFractional(*h.cand("A").pileFront(), h.cand("A"), 1.0L);
    EXPECT_EQ(b1->partsCount, 0);
    EXPECT_EQ(h.cand("C").votes, 3.0L);
    EXPECT_EQ(h.cand("C").pileBack(), b1);
    EXPECT_EQ(b1->value, 1.0L);
    EXPECT_EQ(h.allVotes(), before);
}

// Whole counts: after every round the totals of all candidates, pseudo-candidates included,
// equal the valid votes, and every continuing candidate's total is the value of its pile.
struct CountCase {
    const char* name;
    const char* text;
    long double votes;
};

class Conservation : public ::testing::TestWithParam<CountCase> {};

TEST_P(Conservation, EveryRoundKeepsTheVotes) {
    TallyHarness h;
    h.loadText(GetParam().text);
    Election& e = h.election();
    ASSERT_EQ(h.count().tally(), 1);
    int rounds = 0;
    for (const RoundRecord* r = h.count().firstRound; r != nullptr; r = r->next, ++rounds) {
        SCOPED_TRACE(r->roundNumber);
        long double sum = 0;
        for (int i = 1; i < r->candidateCount; ++i) sum += r->rows[i].total;
        EXPECT_NEAR(static_cast<double>(sum), static_cast<double>(GetParam().votes), 1e-12);
    }
    EXPECT_GT(rounds, 2);
    for (int i = 0; i < e.candidates.count(); ++i) {
        const Candidate& c = e.candidates.get(i);
        if (c.status == CONTINUING || !c.transferred()) {
            EXPECT_NEAR(static_cast<double>(h.pileValue(c)), static_cast<double>(c.votes), 1e-12)
                << c.name.text();
        }
    }
    // Every split ballot's remaining parts are worth no more than the ballot.
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = b->nextInStore) {
        long double parts = 0;
        for (int i = 0; i < b->partsCount; ++i) parts += b->parts[i]->value;
        EXPECT_LE(parts, b->value + kEps) << b->id(e.ballots.rankingsView());
    }
}

const char* kSplitCount =
    ".ELECT 2\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
    ".CANDIDATE D, \"Dee\"\n.CANDIDATE E, \"Eve\"\n"
    "1) A = B, C\n2) A, B = C\n3) A = C = D, E\n4) A\n5) B = E, D\n6) C, D = E\n7) D = A\n"
    "8) E, B\n9) A, E\n10) A = E, B = C\n11) B\n12) C = D\n13) A, D\n";

const char* kWholeCount =
    ".COMPLY-WITH CAMBRIDGE\n.INITIAL-DROP LESS-THAN 2\n.ELECT 2\n.CANDIDATE A, \"Ann\"\n"
    ".CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n.CANDIDATE D, \"Dee\"\n.CANDIDATE E, \"Eve\"\n"
    "1) A, B\n2) A, C\n3) A\n4) A, D\n5) A, B\n6) A, E\n7) A, C\n8) A\n9) B, C\n10) B\n"
    "11) C, D\n12) C\n13) D, B\n14) E, A\n15) D = E, C\n";

INSTANTIATE_TEST_SUITE_P(Counts, Conservation,
                         ::testing::Values(CountCase{"Fractional", kSplitCount, 13.0L},
                                           CountCase{"Whole", kWholeCount, 15.0L}),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             return std::string(info.param.name);
                         });

// Batch defeat of both holders of a split ballot: the first part becomes a ballot of its own
// (entered in the store) and moves with a transfer line; the last moves the ballot itself.
TEST(Pile, PromotedPartJoinsTheStore) {
    TallyHarness h;
    h.loadText(
        ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
        ".CANDIDATE D, \"Dee\"\n" +
        ballotLines(1, 8, "A") + ballotLines(9, 14, "B") + "15) C = D, B\n16) D, B\n17) C, A\n");
    Election& e = h.election();
    ASSERT_EQ(h.count().tally(), 1);
    int stored = 0;
    const Ballot* promoted = nullptr;
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = b->nextInStore)
        if (std::string(b->id(e.ballots.rankingsView())) == "15") {
            ++stored;
            if (b->isPromoted()) promoted = b;
        }
    EXPECT_EQ(stored, 2);
    ASSERT_NE(promoted, nullptr);
    EXPECT_FALSE(promoted->isPart());
    EXPECT_EQ(promoted->parent, nullptr);
    EXPECT_EQ(promoted->holder, h.cand("B").index);
    EXPECT_EQ(promoted->value, 0.5L);
    EXPECT_EQ(h.cand("B").votes, 8.0L);
    EXPECT_EQ(h.pileValue(h.cand("B")), 8.0L);
    EXPECT_NE(h.report("transfer.out").find("15: Cal -> Bea \n"), std::string::npos);
    EXPECT_EQ(h.report("transfer.out").find("15: Dee -> Bea"), std::string::npos);
}

}  // namespace
