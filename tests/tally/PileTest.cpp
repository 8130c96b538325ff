// The pile and part operations on their own, and votes conserved by every transfer of whole
// counts with split ballots, in fractional and whole-ballot counts.
#include <gtest/gtest.h>

#include <cmath>

#include "election/Ballot.h"
#include "election/Candidate.h"
#include "tally/TallyHarness.h"

namespace {

constexpr long double kEps = 1e-15L;

TEST(Pile, AddAndRemoveKeepReceiptOrderAndVotes) {
    Candidate c;
    Ballot b[3];
    b[0].value = 1.0L;
    b[1].value = 2.0L;
    b[2].value = 0.5L;
    for (Ballot& x : b) addBallot(x, c);
    EXPECT_EQ(c.votes, 3.5L);
    EXPECT_EQ(c.pileHead, &b[0]);
    EXPECT_EQ(c.pileTail, &b[2]);

    removeBallot(b[1], 0.25L, c);  // from the middle: the value is scaled, the pile closes up
    EXPECT_EQ(b[1].value, 0.5L);
    EXPECT_EQ(c.votes, 3.0L);
    EXPECT_EQ(b[0].pileNext, &b[2]);
    EXPECT_EQ(b[2].pilePrev, &b[0]);
    EXPECT_EQ(b[1].pileNext, nullptr);

    removeBallot(b[0], 1.0L, c);  // the head
    EXPECT_EQ(c.pileHead, &b[2]);
    removeBallot(b[2], 1.0L, c);  // the last one
    EXPECT_EQ(c.pileHead, nullptr);
    EXPECT_EQ(c.pileTail, nullptr);
    EXPECT_EQ(c.votes, 1.5L);  // what stayed behind of the ballot passed on at a quarter
}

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
    EXPECT_EQ(x.pileHead, px);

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
    int k = b1->findCurrentChoice(e.candidates, h.count().choiceBuffer.data());
    ASSERT_EQ(k, 2);
    allocateParts(*b1, 2);
    Ballot* partA = addPart(*b1, 2, h.cand("A"));
    Ballot* partB = addPart(*b1, 2, h.cand("B"));
    (void)partA;
    for (Ballot* b = b1->nextInStore; b != nullptr; b = b->nextInStore) addBallot(*b, h.cand("C"));
    const long double before = h.allVotes();

    h.cand("B").setStatus(DEFEATED, 1, REASON_LOWEST, 0);
    h.count().transferFractional(*partB, h.cand("B"), 1.0L);
    EXPECT_EQ(h.cand("A").votes, 1.0L);
    EXPECT_EQ(h.cand("B").votes, 0.0L);
    EXPECT_EQ(h.pileSize(h.cand("A")), 1);
    EXPECT_EQ(h.cand("A").pileHead->value, 1.0L);  // both halves on Ann's part
    EXPECT_EQ(b1->partsCount, 1);
    EXPECT_EQ(h.allVotes(), before);

    // Ann out too: her part is the last, so the ballot itself moves on to Cal, whole.
    h.cand("A").setStatus(DEFEATED, 2, REASON_LOWEST, 0);
    h.count().transferFractional(*h.cand("A").pileHead, h.cand("A"), 1.0L);
    EXPECT_EQ(b1->partsCount, 0);
    EXPECT_EQ(h.cand("C").votes, 3.0L);
    EXPECT_EQ(h.cand("C").pileTail, b1);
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
        EXPECT_LE(parts, b->value + kEps) << b->id;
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
        if (std::string(b->id) == "15") {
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
