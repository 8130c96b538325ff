// Whole-ballot surplus transfers: every n-th ballot (numbering, passes, avoiding exhausted
// ballots), the last ballots received, and passes that cannot reach a surplus larger than the
// pile (ballot values above 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tally/MoveLines.h"
#include "tally/TallyHarness.h"

namespace {

const char* kTwo = ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n";

std::vector<std::string> ids(int from, int to, int step) {
    std::vector<std::string> out;
    for (int i = from; i <= to; i += step) out.push_back(std::to_string(i));
    return out;
}

// Ann holds ballots 1..100 and is elected at a threshold of 80.
class EveryNth : public ::testing::Test {
protected:
    void start(const std::string& ballots, bool avoid) {
        h.loadText(std::string(".SURPLUS RANDOM EVERY-NTH-CAMBRIDGE") +
                   (avoid ? " AVOID-EXHAUSTED-BALLOTS" : "") + "\n" + kTwo + ballots);
        h.placeFirstChoices();
        h.election().threshold = 80;
        h.count().declareElected(h.cand("A"), 1);
        h.openTransferReport();
    }
    TallyHarness h;
};

TEST_F(EveryNth, FirstPassTakesEveryFifthBallot) {
    start(ballotLines(1, 100, "A, B"), true);
    EXPECT_EQ(h.count().transferEveryNth(h.cand("A")), 20);
    EXPECT_EQ(h.movedIds(), ids(5, 100, 5));
    EXPECT_EQ(h.cand("A").votes, 80);
    EXPECT_EQ(h.cand("B").votes, 20);
    EXPECT_EQ(h.pileSize(h.cand("A")), 80);
}

// The passes in turn, each in pile order: only ballots 1 to 4 and 6 would not be exhausted,
// so pass 1 moves none, pass 2 takes ballot 6, passes 3 to 5 none and pass 6, the last, takes
// ballots 1 to 4; the next cycle, without the avoid rule, begins again with pass 1 (ballots
// 5, 10, ...).
TEST_F(EveryNth, TheFirstBallotsComeInTheLastPass) {
    start(ballotLines(1, 4, "A, B") + "5) A\n6) A, B\n" + ballotLines(7, 100, "A"), true);
    EXPECT_EQ(h.count().transferEveryNth(h.cand("A")), 20);
    std::vector<std::string> want = {"6", "1", "2", "3", "4"};
    for (const std::string& id : ids(5, 75, 5)) want.push_back(id);
    EXPECT_EQ(h.movedIds(), want);
    EXPECT_EQ(h.cand("B").votes, 5);
    EXPECT_EQ(h.candidatesExhausted(), 15);
}

TEST_F(EveryNth, ExhaustedBallotIsLeftAndPassTwoGoesOn) {
    start(ballotLines(1, 4, "A, B") + "5) A\n" + ballotLines(6, 100, "A, B"), true);
    EXPECT_EQ(h.count().transferEveryNth(h.cand("A")), 20);
    std::vector<std::string> want = ids(10, 100, 5);
    want.push_back("6");
    EXPECT_EQ(h.movedIds(), want);
    EXPECT_EQ(h.cand("B").votes, 20);
    EXPECT_EQ(h.candidatesExhausted(), 0);
}

TEST_F(EveryNth, WithoutAvoidingTheExhaustedBallotMoves) {
    start(ballotLines(1, 4, "A, B") + "5) A\n" + ballotLines(6, 100, "A, B"), false);
    EXPECT_EQ(h.count().transferEveryNth(h.cand("A")), 20);
    EXPECT_EQ(h.movedIds(), ids(5, 100, 5));
    EXPECT_EQ(h.candidatesExhausted(), 1);
}

// Every ballot of the pile would be exhausted: the first cycle moves none, the next cycle
// takes them without the avoid rule.
TEST_F(EveryNth, SecondCycleDropsTheAvoidRule) {
    start(ballotLines(1, 100, "A"), true);
    EXPECT_EQ(h.count().transferEveryNth(h.cand("A")), 20);
    EXPECT_EQ(h.movedIds(), ids(5, 100, 5));
    EXPECT_EQ(h.candidatesExhausted(), 20);
}

// The order of visits, built pass by pass, against the pile numbered and sorted by pass: the
// first n - 1 ballots in the last pass n + 1, ballot k >= n in pass (k mod n) + 1, each pass
// in pile order. Piles shorter than n, of exactly n, and n of 1 are among the cases.
TEST(EveryNthOrder, IsThePileSortedByPass) {
    const std::size_t sizes[] = {0, 1, 2, 4, 5, 6, 9, 10, 11, 37, 100};
    const long steps[] = {1, 2, 3, 5, 10, 11, 99, 1000000000L};
    for (const std::size_t size : sizes) {
        for (const long n : steps) {
            std::vector<long> pass(size);
            for (std::size_t i = 0; i < size; ++i) {
                const long k = static_cast<long>(i) + 1;
                pass[i] = k < n ? n + 1 : (k % n) + 1;
            }
            std::vector<std::size_t> want(size);
            for (std::size_t i = 0; i < size; ++i) want[i] = i;
            std::stable_sort(want.begin(), want.end(),
                             [&](std::size_t a, std::size_t b) { return pass[a] < pass[b]; });
            EXPECT_EQ(everyNthOrder(size, n), want) << size << " ballots, n = " << n;
        }
    }
}

// Ballots worth 3 votes each: Ann's surplus of 10 is more than her four ballots, so the
// passes end when a whole cycle moves nothing more, and the number moved is reported.
struct HeavyCase {
    const char* name;
    const char* surplus;
    const char* ballots;
    int exhausted;  // votes, 3 a ballot
};

class HeavyBallots : public ::testing::TestWithParam<HeavyCase> {};

TEST_P(HeavyBallots, PassesEndWhenThePileRunsOut) {
    TallyHarness h;
    h.loadText(std::string(".SURPLUS ") + GetParam().surplus + "\n" + kTwo + GetParam().ballots);
    for (Ballot* b = h.election().ballots.first(); b != nullptr; b = h.election().ballots.next(b))
        b->value = 3;
    h.placeFirstChoices();
    h.election().threshold = 2;
    h.count().declareElected(h.cand("A"), 1);
    h.openTransferReport();
    const long double before = h.allVotes();
    EXPECT_EQ(h.count().transferWhole(h.cand("A")), 4);
    EXPECT_EQ(h.movedIds().size(), 4u);
    EXPECT_EQ(h.cand("A").pileFront(), 0u);
    EXPECT_TRUE(h.cand("A").pile.empty());
    EXPECT_EQ(h.cand("A").votes, 0);
    EXPECT_EQ(h.candidatesExhausted(), GetParam().exhausted);
    EXPECT_EQ(h.allVotes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, HeavyBallots,
    ::testing::Values(HeavyCase{"EveryNth", "RANDOM EVERY-NTH-CAMBRIDGE AVOID-EXHAUSTED-BALLOTS",
                                "1) A, B\n2) A\n3) A, B\n4) A\n", 6},
                      HeavyCase{"EveryNthAllOnward", "RANDOM EVERY-NTH-CAMBRIDGE",
                                "1) A, B\n2) A, B\n3) A, B\n4) A, B\n", 0},
                      HeavyCase{"LastReceived", "RANDOM AVOID-EXHAUSTED-BALLOTS",
                                "1) A, B\n2) A\n3) A, B\n4) A\n", 6},
                      HeavyCase{"LastReceivedAllOnward", "RANDOM",
                                "1) A, B\n2) A, B\n3) A, B\n4) A, B\n", 0}),
    [](const ::testing::TestParamInfo<HeavyCase>& info) { return std::string(info.param.name); });

// Last received, avoiding exhausted ballots: the newest ballots go first, the exhausted ones
// are passed over, and the walk goes on to older ballots until the surplus is reached.
TEST(LastReceived, NewestFirstSkippingExhausted) {
    TallyHarness h;
    h.loadText(std::string(".SURPLUS RANDOM AVOID-EXHAUSTED-BALLOTS\n") + kTwo +
               ballotLines(1, 6, "A, B") + ballotLines(7, 10, "A"));
    h.placeFirstChoices();
    h.election().threshold = 5;
    h.count().declareElected(h.cand("A"), 1);
    h.openTransferReport();
    EXPECT_EQ(h.count().transferLastReceived(h.cand("A")), 5);
    EXPECT_EQ(h.movedIds(), (std::vector<std::string>{"6", "5", "4", "3", "2"}));
    EXPECT_EQ(h.candidatesExhausted(), 0);
}

// Not enough ballots with a next choice: the second pass takes the newest ballots left,
// exhausted or not.
TEST(LastReceived, SecondPassTakesEveryBallot) {
    TallyHarness h;
    h.loadText(std::string(".SURPLUS RANDOM AVOID-EXHAUSTED-BALLOTS\n") + kTwo +
               ballotLines(1, 2, "A, B") + ballotLines(3, 10, "A"));
    h.placeFirstChoices();
    h.election().threshold = 6;
    h.count().declareElected(h.cand("A"), 1);
    h.openTransferReport();
    EXPECT_EQ(h.count().transferLastReceived(h.cand("A")), 4);
    EXPECT_EQ(h.movedIds(), (std::vector<std::string>{"2", "1", "10", "9"}));
    EXPECT_EQ(h.candidatesExhausted(), 2);
}

// A defeated candidate's ballots all move on, from the first received, with neither
// selection named as with either.
TEST(WholeBallots, DefeatedCandidatesBallotsAllMove) {
    for (const char* rule :
         {"RANDOM", "RANDOM EVERY-NTH-CAMBRIDGE", "RANDOM AVOID-EXHAUSTED-BALLOTS"}) {
        SCOPED_TRACE(rule);
        TallyHarness h;
        h.loadText(std::string(".SURPLUS ") + rule + "\n" + kTwo + ".CANDIDATE C, \"Cal\"\n" +
                   ballotLines(1, 3, "C, B") + "4) C\n");
        h.placeFirstChoices();
        h.election().threshold = 5;
        h.count().defeatCandidate(h.cand("C"), 1, false, false);
        h.openTransferReport();
        EXPECT_EQ(h.count().transferWhole(h.cand("C")), 4);
        EXPECT_EQ(h.movedIds(), (std::vector<std::string>{"1", "2", "3", "4"}));
        EXPECT_EQ(h.cand("B").votes, 3);
        EXPECT_EQ(h.candidatesExhausted(), 1);
    }
}

// transfer.out's move lines reach the report whole and in order however many blocks they
// fill, a line longer than a block among them, and however the moves fall into the batches
// the lines are made in on the helper thread (one move a batch, a few, the default size).
TEST(WholeBallots, MoveLinesOfManyBlocksArriveWholeAndInOrder) {
    struct Case {
        const char* what;
        std::size_t nameLength;
        int ballots;
        std::size_t batch;
    };
    for (const Case& c : {Case{"many blocks", 40, 4000, MoveLines::kBatch},
                          Case{"a line above a block", 70000, 3, MoveLines::kBatch},
                          Case{"batches of one", 5, 50, 1}, Case{"batches of seven", 40, 4000, 7},
                          Case{"more than one default batch", 3, 2 * 8192 + 5, MoveLines::kBatch},
                          Case{"a line above a block in small batches", 70000, 5, 2}}) {
        SCOPED_TRACE(c.what);
        TallyHarness h;
        const std::string name(c.nameLength, 'n');
        h.loadText(std::string(".SURPLUS RANDOM\n") + kTwo + ".CANDIDATE C, \"" + name + "\"\n" +
                   ballotLines(1, c.ballots, "C, B"));
        h.placeFirstChoices();
        h.election().threshold = c.ballots + 1;
        h.count().defeatCandidate(h.cand("C"), 1, false, false);
        h.openTransferReport();
        h.count().moveLines =
            std::make_unique<MoveLines>(h.election().candidates, h.election().transferOut, c.batch);
        EXPECT_EQ(h.count().transferWhole(h.cand("C")), c.ballots);
        h.election().transferOut.close();
        std::string want;
        for (int i = 1; i <= c.ballots; ++i) want += std::to_string(i) + ": " + name + " -> Bea \n";
        EXPECT_EQ(h.report("transfer.out"), want);
    }
}

// A walk cut short by the surplus, at any point of a batch, leaves exactly the lines of the
// ballots it moved, and the next walk's lines follow them: two elected candidates pass on
// surpluses in turn, the second's moves after the first's, whatever the batch.
TEST(WholeBallots, MoveLinesOfWalksCutShortFollowInOrder) {
    for (const std::size_t batch :
         {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{16}, MoveLines::kBatch}) {
        for (const int surplus : {1, 2, 3, 4, 5, 11}) {
            SCOPED_TRACE(testing::Message() << "batch " << batch << ", surplus " << surplus);
            TallyHarness h;
            h.loadText(std::string(".SURPLUS RANDOM\n") + kTwo + ".CANDIDATE C, \"Cal\"\n" +
                       ballotLines(1, 20, "A, C") + ballotLines(21, 40, "B, C"));
            h.placeFirstChoices();
            h.election().threshold = 20 - surplus;
            h.count().declareElected(h.cand("A"), 1);
            h.count().declareElected(h.cand("B"), 1);
            h.openTransferReport();
            h.count().moveLines = std::make_unique<MoveLines>(h.election().candidates,
                                                              h.election().transferOut, batch);
            EXPECT_EQ(h.count().transferLastReceived(h.cand("A")), surplus);
            EXPECT_EQ(h.count().transferLastReceived(h.cand("B")), surplus);
            h.election().transferOut.close();
            std::string want;
            for (int i = 20; i > 20 - surplus; --i) want += std::to_string(i) + ": Ann -> Cal \n";
            for (int i = 40; i > 40 - surplus; --i) want += std::to_string(i) + ": Bea -> Cal \n";
            EXPECT_EQ(h.report("transfer.out"), want);
        }
    }
}

// Within a count the report's other texts are noted among the move lines, so a walk goes on
// without waiting for its lines: each text still comes after the lines of the moves made
// before it and before those made after it, wherever it falls in a batch.
TEST(WholeBallots, TextsNotedAmongTheMoveLinesKeepTheirPlace) {
    for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                    std::size_t{16}, MoveLines::kBatch}) {
        SCOPED_TRACE(testing::Message() << "batch " << batch);
        TallyHarness h;
        h.loadText(std::string(".SURPLUS RANDOM\n") + kTwo + ".CANDIDATE C, \"Cal\"\n" +
                   ballotLines(1, 20, "A, C") + ballotLines(21, 40, "B, C"));
        h.placeFirstChoices();
        h.election().threshold = 16;
        h.count().declareElected(h.cand("A"), 1);
        h.count().declareElected(h.cand("B"), 1);
        h.openTransferReport();
        Count& count = h.count();
        count.moveLines =
            std::make_unique<MoveLines>(h.election().candidates, h.election().transferOut, batch);
        count.linesFollowOn = true;
        count.writeTransferText("first\n");
        EXPECT_EQ(count.transferLastReceived(h.cand("A")), 4);
        count.writeTransferText("between\n");
        count.writeTransferText("and more\n");
        EXPECT_EQ(count.transferLastReceived(h.cand("B")), 4);
        count.writeTransferText("last\n");
        count.writeMoveLines();
        h.election().transferOut.close();
        std::string want = "first\n";
        for (int i = 20; i > 16; --i) want += std::to_string(i) + ": Ann -> Cal \n";
        want += "between\nand more\n";
        for (int i = 40; i > 36; --i) want += std::to_string(i) + ": Bea -> Cal \n";
        want += "last\n";
        EXPECT_EQ(h.report("transfer.out"), want);
    }
}

}  // namespace
