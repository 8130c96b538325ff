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

// Ballots in places of a store of their own, out of its list: piles hold ballots by the
// number their store gives them, so even the pile operations on their own go through one.
struct LooseBallots {
    explicit LooseBallots(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) numbers.push_back(store.newRecord(Ballot{}));
    }
    Ballot& operator[](std::size_t i) { return *store.at(numbers[i]); }
    BallotNumber number(std::size_t i) const { return numbers[i]; }
    // Which of them a number is; -1 for none.
    int indexOf(BallotNumber n) const {
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] == n) return static_cast<int>(i);
        return -1;
    }
    std::vector<BallotNumber> numbersOf(const std::vector<std::size_t>& which) const {
        std::vector<BallotNumber> out;
        for (std::size_t i : which) out.push_back(numbers[i]);
        return out;
    }
    void add(std::size_t i, Candidate& c) { addBallot((*this)[i], numbers[i], c); }
    void remove(std::size_t i, long double factor, Candidate& c) {
        removeBallot((*this)[i], numbers[i], factor, c);
    }

    BallotStore store;
    std::vector<BallotNumber> numbers;
};

// The ballots a pile holds, in order, without its empty slots.
std::vector<BallotNumber> live(const Candidate& c) {
    std::vector<BallotNumber> out;
    for (BallotNumber b : c.pile)
        if (b != 0) out.push_back(b);
    return out;
}

TEST(Pile, AddAndRemoveKeepReceiptOrderAndVotes) {
    Candidate c;
    LooseBallots b(3);
    b[0].value = 1.0L;
    b[1].value = 2.0L;
    b[2].value = 0.5L;
    for (std::size_t i = 0; i < 3; ++i) b.add(i, c);
    EXPECT_EQ(c.votes, 3.5L);
    EXPECT_EQ(c.pileFront(), b.number(0));
    EXPECT_EQ(c.pileBack(), b.number(2));

    b.remove(1, 0.25L, c);  // from the middle: the value is scaled, the pile closes up
    EXPECT_EQ(b[1].value, 0.5L);
    EXPECT_EQ(c.votes, 3.0L);
    EXPECT_EQ(live(c), b.numbersOf({0, 2}));
    b.remove(1, 1.0L, c);  // no longer in the pile: only the votes change
    EXPECT_EQ(c.votes, 2.5L);
    EXPECT_EQ(live(c), b.numbersOf({0, 2}));

    b.remove(0, 1.0L, c);  // the head
    EXPECT_EQ(c.pileFront(), b.number(2));
    b.remove(2, 1.0L, c);  // the last one
    EXPECT_EQ(c.pileFront(), 0u);
    EXPECT_EQ(c.pileBack(), 0u);
    EXPECT_TRUE(c.pile.empty());
    EXPECT_EQ(c.votes, 1.0L);  // what stayed behind of the ballot passed on at a quarter
}

// A ballot that is not the one its slot holds is not taken out, though its pileSlot points
// there: the slot's number decides, not the record.
TEST(Pile, RemovingAnotherBallotOfTheSameSlotLeavesThePile) {
    Candidate c, d;
    LooseBallots b(2);
    b.add(0, c);
    b.add(1, d);  // both stand in slot 0, of different piles
    b.remove(1, 1.0L, c);
    EXPECT_EQ(live(c), b.numbersOf({0}));
    EXPECT_EQ(live(d), b.numbersOf({1}));
}

// Taking the last ballot shortens the pile past the empty slots before it, so the last slot
// always holds a ballot; a ballot added later goes after the ones still there.
TEST(Pile, TakingTheLastBallotDropsTheEmptySlotsBeforeIt) {
    Candidate c;
    LooseBallots b(5);
    for (std::size_t i = 0; i < 5; ++i) b.add(i, c);
    b.remove(2, 1.0L, c);
    b.remove(3, 1.0L, c);
    EXPECT_EQ(c.pile.size(), 5u);
    b.remove(4, 1.0L, c);
    EXPECT_EQ(c.pile.size(), 2u);
    b.add(3, c);
    EXPECT_EQ(live(c), b.numbersOf({0, 1, 3}));
    EXPECT_EQ(c.pileBack(), b.number(3));
}

// A pile of several chunks: every slot keeps its ballot in order of receipt as the pile grows
// and shrinks across chunk edges, emptied slots included, and a copy holds the same slots.
TEST(Pile, SlotsKeepTheirBallotsAcrossChunks) {
    const std::size_t n = 3 * Pile::kChunk + 5;
    LooseBallots b(n);
    Candidate c;
    for (std::size_t i = 0; i < n; ++i) b.add(i, c);
    ASSERT_EQ(c.pile.size(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(c.pile[i], b.number(i)) << i;
    EXPECT_EQ(b[Pile::kChunk + 1].pileSlot, Pile::kChunk + 1);

    // Empty the slots from the second chunk's first one on, then take the last ballot: the
    // pile shrinks to the last ballot before them, across two chunk edges.
    for (std::size_t i = Pile::kChunk; i + 1 < n; ++i) b.remove(i, 1.0L, c);
    EXPECT_EQ(c.pile.size(), n);
    b.remove(n - 1, 1.0L, c);
    ASSERT_EQ(c.pile.size(), Pile::kChunk);
    EXPECT_EQ(c.pileBack(), b.number(Pile::kChunk - 1));

    // Growing again reuses the slots past the end, and the iteration sees them in order.
    for (std::size_t i = Pile::kChunk; i < n; ++i) b.add(i, c);
    EXPECT_EQ(live(c), b.numbers);
    const Pile copy = c.pile;
    std::vector<BallotNumber> copied;
    for (BallotNumber x : copy) copied.push_back(x);
    EXPECT_EQ(copied, b.numbers);

    for (std::size_t i = 0; i < n; ++i) b.remove(i, 1.0L, c);
    EXPECT_TRUE(c.pile.empty());
    EXPECT_EQ(c.votes, 0.0L);
    b.add(7, c);  // an emptied pile starts again at its first slot
    EXPECT_EQ(b[7].pileSlot, 0u);
    EXPECT_EQ(live(c), b.numbersOf({7}));
}

// A pile grown to some slots, cut back from its end to fewer and grown again: every slot and
// the last one hold what was put there, whichever chunk edges the cut and the growth cross
// (an append goes to the chunk of the slot after the last, which the cut leaves behind), and
// a pile moved or copied grows on in its own slots.
struct RegrowCase {
    const char* name;
    std::size_t grown;
    std::size_t cutTo;
    std::size_t added;
};

class PileRegrows : public ::testing::TestWithParam<RegrowCase> {};

TEST_P(PileRegrows, SlotsAndTheLastOneHoldWhatWasPut) {
    const RegrowCase& r = GetParam();
    Pile pile;
    std::vector<BallotNumber> want;
    BallotNumber next = 1;
    auto put = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            pile.push_back(next);
            want.push_back(next++);
        }
    };
    auto check = [&](const Pile& p, const char* when) {
        ASSERT_EQ(p.size(), want.size()) << when;
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(p[i], want[i]) << when << " " << i;
        if (!want.empty()) {
            EXPECT_EQ(p.back(), want.back()) << when;
        }
        std::vector<BallotNumber> walked(p.begin(), p.end());
        EXPECT_EQ(walked, want) << when;
    };
    put(r.grown);
    while (want.size() > r.cutTo) {
        pile.pop_back();
        want.pop_back();
        if (!want.empty()) {
            ASSERT_EQ(pile.back(), want.back()) << want.size();
        }
    }
    check(pile, "cut");
    put(r.added);
    check(pile, "grown again");

    Pile moved = std::move(pile);
    check(moved, "moved");
    EXPECT_TRUE(pile.empty());
    pile.push_back(7);  // the pile moved from starts again on slots of its own
    EXPECT_EQ(pile.size(), 1u);
    EXPECT_EQ(pile.back(), 7u);
    check(moved, "moved, after the other grew");

    Pile copy = moved;
    copy.push_back(next);
    moved.push_back(next);
    want.push_back(next++);
    check(copy, "copy grown");
    check(moved, "original grown");
}

constexpr std::size_t K = Pile::kChunk;
INSTANTIATE_TEST_SUITE_P(
    Pile, PileRegrows,
    ::testing::Values(RegrowCase{"within_one_chunk", 10, 4, 3},
                      RegrowCase{"to_a_chunk_edge", 2 * K + 3, K, K + 1},
                      RegrowCase{"past_an_edge_from_above", 2 * K + 3, K + 3, 2 * K},
                      RegrowCase{"below_an_edge", 2 * K + 3, K - 1, 2},
                      RegrowCase{"over_three_edges", 3 * K + 5, 2, 4 * K},
                      RegrowCase{"to_one_slot", K + 1, 1, K},
                      RegrowCase{"to_nothing", 2 * K + 1, 0, K + 2},
                      RegrowCase{"a_full_chunk_cut_by_one", K, K - 1, 2}),
    [](const ::testing::TestParamInfo<RegrowCase>& info) { return info.param.name; });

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
    LooseBallots b(static_cast<std::size_t>(w.ballots));
    for (std::size_t i = 0; i < b.numbers.size(); ++i) b.add(i, c);
    for (int i : w.emptiedFirst) b.remove(static_cast<std::size_t>(i), 1.0L, c);
    auto has = [](const std::vector<int>& v, int i) {
        for (int x : v)
            if (x == i) return true;
        return false;
    };
    std::vector<int> visited;
    auto visit = [&](Ballot& x, BallotNumber number) {
        const int i = b.indexOf(number);
        EXPECT_EQ(&x, b.store.at(number));  // the ballot visited is the number's
        visited.push_back(i);
        // A ballot handed back once stays put when visited again.
        const bool again = std::count(visited.begin(), visited.end(), i) > 1;
        if (has(w.takeOut, i) || (has(w.handBack, i) && !again)) removeBallot(x, number, 1.0L, c);
        if (has(w.handBack, i) && !again) addBallot(x, number, c);
        return w.stopAfter == 0 || static_cast<int>(visited.size()) < w.stopAfter;
    };
    // The ballots have no rankings: the view of no blocks reads them.
    if (w.backward)
        walkPileBackward(b.store, c, RankingsView(), visit);
    else
        walkPileForward(b.store, c, RankingsView(), visit);
    EXPECT_EQ(visited, w.visited);
    std::vector<int> left;
    for (BallotNumber x : live(c)) left.push_back(b.indexOf(x));
    EXPECT_EQ(left, w.left);
    if (!c.pile.empty()) {
        EXPECT_NE(c.pile.back(), 0u);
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
    LooseBallots b(1);
    BallotStore& store = b.store;
    const BallotNumber p = b.number(0);
    Ballot& parent = b[0];
    parent.value = 1.0L;
    store.allocateParts(parent, 3);
    const BallotNumber px = store.addPart(p, 3, x);
    const BallotNumber py = store.addPart(p, 3, y);
    const BallotNumber pz = store.addPart(p, 3, z);
    ASSERT_EQ(store.partsCount(parent), 3);
    EXPECT_EQ(store.recordsOut(), 4u);  // the parent and its parts
    EXPECT_TRUE(store.at(px)->isPart());
    EXPECT_EQ(store.at(px)->link, p);
    EXPECT_EQ(store.at(py)->holder, 5);
    EXPECT_EQ(store.partsCount(*store.at(px)), 0);  // a part holds its parent, not parts
    EXPECT_NEAR(
        static_cast<double>(store.at(px)->value + store.at(py)->value + store.at(pz)->value), 1.0,
        1e-15);
    EXPECT_EQ(x.votes, store.at(px)->value);
    EXPECT_EQ(x.pileFront(), px);

    // The first part leaves: the last listed takes its place, and its place is given back.
    removeBallot(*store.at(px), px, 1.0L, x);
    store.detachPart(parent, px, false);
    ASSERT_EQ(store.partsCount(parent), 2);
    EXPECT_EQ(store.part(parent, 0), pz);
    EXPECT_EQ(store.part(parent, 1), py);
    EXPECT_EQ(store.recordsOut(), 3u);
    // A place given back is the next one handed out; the parts still listed keep theirs.
    const BallotNumber again = store.newRecord(Ballot{});
    EXPECT_EQ(again, px);
    EXPECT_FALSE(store.at(again)->isPart());
    EXPECT_EQ(store.at(pz)->link, p);
    EXPECT_EQ(z.pileFront(), pz);

    // Split again over two: the parts list is the parent's own, made anew.
    removeBallot(*store.at(pz), pz, 1.0L, z);
    removeBallot(*store.at(py), py, 1.0L, y);
    store.detachPart(parent, pz, false);
    store.detachPart(parent, py, false);
    EXPECT_EQ(store.partsCount(parent), 0);
    EXPECT_EQ(store.recordsOut(), 2u);  // the parent and the ballot made again
    store.allocateParts(parent, 2);
    const BallotNumber q = store.addPart(p, 2, x);
    EXPECT_EQ(store.partsCount(parent), 1);
    EXPECT_EQ(store.part(parent, 0), q);
    EXPECT_TRUE(q == py || q == pz);  // a place given back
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
    BallotStore& store = e.ballots;
    Ballot* b1 = store.first();
    const BallotNumber n1 = BallotStore::numberOf(b1);
    ASSERT_EQ(store.at(n1), b1);
    int k =
        b1->findCurrentChoice(store.rankingsView(), e.candidates, h.count().choiceBuffer.data());
    ASSERT_EQ(k, 2);
    store.allocateParts(*b1, 2);
    const BallotNumber partA = store.addPart(n1, 2, h.cand("A"));
    const BallotNumber partB = store.addPart(n1, 2, h.cand("B"));
    for (Ballot* b = store.next(b1); b != nullptr; b = store.next(b))
        addBallot(*b, BallotStore::numberOf(b), h.cand("C"));
    const long double before = h.allVotes();

    e.candidates.setStatus(h.cand("B"), DEFEATED, 1, REASON_LOWEST, 0);
    h.count().transferFractional(*store.at(partB), partB, h.cand("B"), 1.0L);
    EXPECT_EQ(h.cand("A").votes, 1.0L);
    EXPECT_EQ(h.cand("B").votes, 0.0L);
    EXPECT_EQ(h.pileSize(h.cand("A")), 1);
    EXPECT_EQ(h.cand("A").pileFront(), partA);
    EXPECT_EQ(store.at(partA)->value, 1.0L);  // both halves on Ann's part
    EXPECT_EQ(store.partsCount(*b1), 1);
    EXPECT_EQ(store.recordsOut(), 1u);  // Bea's part was given back
    EXPECT_EQ(h.allVotes(), before);

    // Ann out too: her part is the last, so the ballot itself moves on to Cal, whole.
    e.candidates.setStatus(h.cand("A"), DEFEATED, 2, REASON_LOWEST, 0);
    h.count().transferFractional(*store.at(partA), partA, h.cand("A"), 1.0L);
    EXPECT_EQ(store.partsCount(*b1), 0);
    EXPECT_EQ(store.recordsOut(), 0u);
    EXPECT_EQ(h.cand("C").votes, 3.0L);
    EXPECT_EQ(h.cand("C").pileBack(), n1);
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
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
        long double parts = 0;
        for (int i = 0; i < e.ballots.partsCount(*b); ++i)
            parts += e.ballots.at(e.ballots.part(*b, i))->value;
        EXPECT_LE(parts, b->value + kEps) << b->id(e.ballots.rankingsView()).str();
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
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
        if (b->id(e.ballots.rankingsView()).str() == "15") {
            ++stored;
            if (b->isPromoted()) promoted = b;
        }
    EXPECT_EQ(stored, 2);
    ASSERT_NE(promoted, nullptr);
    EXPECT_FALSE(promoted->isPart());
    EXPECT_EQ(promoted->link, 0u);  // no parent, and no parts of its own
    EXPECT_EQ(promoted->holder, h.cand("B").index);
    EXPECT_EQ(promoted->value, 0.5L);
    EXPECT_EQ(h.cand("B").votes, 8.0L);
    EXPECT_EQ(h.pileValue(h.cand("B")), 8.0L);
    EXPECT_NE(h.report("transfer.out").find("15: Cal -> Bea \n"), std::string::npos);
    EXPECT_EQ(h.report("transfer.out").find("15: Dee -> Bea"), std::string::npos);
}

}  // namespace
