// The end-of-round decision on an election built in memory: which surplus goes first, the
// early-drop note, batch cutoffs and the early drop, and the previous-round tie-break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "election/Election.h"
#include "reports/ReportsHarness.h"
#include "support/ScriptedOperations.h"
#include "tally/Count.h"
#include "tally/RoundRecord.h"

namespace {

// An election of candidates A, B, C, D (indices 4-7) counting round `round`, with the given
// totals; every candidate continuing.
class Decision : public ::testing::Test {
protected:
    void SetUp() override {
        h_.addCandidates();
        e().candidates.get(CAND_EXHAUSTED).name.assign("EXHAUSTED BALLOTS");
        count().numContinuing = 4;
        count().choiceBuffer.assign(16, 0);
    }
    void TearDown() override { ops_.expectAllUsed(); }
    Election& e() { return h_.election(); }
    Count& count() { return count_; }
    Candidate& c(int i) { return e().candidates.get(4 + i); }
    void setVotes(std::vector<long double> v) {
        for (std::size_t i = 0; i < v.size(); ++i) c(static_cast<int>(i)).votes = v[i];
    }
    // Closed rounds 1 .. totals.size(), each row's total as given (A, B, C, D).
    void addRounds(const std::vector<std::vector<long double>>& totals) {
        for (std::size_t r = 0; r < totals.size(); ++r) {
            auto* rec = new RoundRecord;
            rec->roundNumber = static_cast<std::int16_t>(r + 1);
            rec->candidateCount = static_cast<std::int16_t>(e().candidates.count());
            rec->rows.resize(static_cast<std::size_t>(rec->candidateCount));
            for (std::size_t i = 0; i < totals[r].size(); ++i)
                rec->rows[4 + i].total = totals[r][i];
            rec->prev = count().lastRound;
            if (count().lastRound != nullptr) count().lastRound->next = rec;
            if (count().firstRound == nullptr) count().firstRound = rec;
            count().lastRound = rec;
        }
    }
    // Every candidate continuing again and nobody elected or defeated: the start of the next
    // case of a table.
    void restart() {
        for (int i = 0; i < 4; ++i) {
            e().candidates.setStatus(c(i), CONTINUING, 0, REASON_NONE, 0);
            c(i).flags = 0;
        }
        count().numElected = 0;
        count().numDefeated = 0;
        count().numContinuing = 4;
    }
    void elect(int i, std::int16_t round) {
        e().candidates.setStatus(c(i), ELECTED, round, REASON_THRESHOLD, 0);
        ++count().numElected;
        --count().numContinuing;
    }
    std::vector<std::string> actionCodes(Candidate* action) {
        std::vector<std::string> out;
        for (Candidate* x = action; x != nullptr; x = x->nextInAction)
            out.emplace_back(x->code.view());
        return out;
    }

    ScriptedOperations ops_;
    ReportsHarness h_{ops_};
    Count count_{h_.election()};
};

TEST_F(Decision, EarlierWinnerGoesFirstWhateverItsVotes) {
    e().rules.numToElect = 3;
    e().threshold = 10;
    addRounds({{11, 5, 3, 2}});
    elect(0, 1);
    setVotes({11, 20, 3, 2});
    Candidate* action = count().decideNextAction();
    EXPECT_EQ(actionCodes(action), std::vector<std::string>{"A"});
    EXPECT_EQ(c(1).status, ELECTED);
    EXPECT_EQ(c(1).statusRound, 2);
}

TEST_F(Decision, SameRoundWinnersByVotesThenIndex) {
    struct Case {
        const char* name;
        std::vector<long double> votes;
        bool simultaneous;
        std::vector<std::string> want;
    } cases[] = {
        {"more votes first", {15, 17, 3, 2}, false, {"B"}},
        {"equal votes, lower index", {15, 15, 3, 2}, false, {"A"}},
        {"simultaneous, index order", {15, 17, 3, 2}, true, {"A", "B"}},
        {"exactly the threshold has no surplus", {10, 12, 3, 2}, false, {"B"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restart();
        e().rules.numToElect = 3;
        e().rules.simultaneousWinners = k.simultaneous;
        e().threshold = 10;
        setVotes(k.votes);
        EXPECT_EQ(actionCodes(count().decideNextAction()), k.want);
        EXPECT_EQ(count().numElected, 2);
    }
    EXPECT_TRUE(c(0).transferred());  // elected with exactly the threshold
}

TEST_F(Decision, EarlyDropNoteWhenTooFewReachTheLimit) {
    ASSERT_TRUE(e().electionOut.open("wt"));
    e().rules.initialDrop = 50;
    e().rules.numToElect = 2;
    setVotes({60, 50, 30, 0});
    count().checkInitialDrop();  // two at 50 or more: enough for two seats
    EXPECT_EQ(e().rules.initialDrop, 50);
    e().rules.numToElect = 3;
    count().checkInitialDrop();
    EXPECT_EQ(e().rules.initialDrop, 0);
    e().electionOut.close();
    EXPECT_EQ(
        h_.report("election.out"),
        "\n\nNot enough candidates have enough votes; the\nearly drop of candidates with less than 50 votes\n"
        "is therefore not in force for this contest.\n\n");
}

TEST_F(Decision, BatchCutoffNeedsAStrictExcess) {
    e().threshold = 100;
    e().rules.numToElect = 1;
    setVotes({5, 6, 7, 40});
    ASSERT_EQ(count().findBatchCutoff(), &c(3));
    EXPECT_EQ(c(3).lowerCount, 3);
    EXPECT_EQ(c(3).lowerSum, 18);
    Candidate* action = count().defeatBatch();
    EXPECT_EQ(actionCodes(action), (std::vector<std::string>{"A", "B", "C"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c(i).reason, REASON_BATCH);
    EXPECT_EQ(c(3).status, CONTINUING);
    count().writeActionText(action);
    EXPECT_STREQ(count().actionText.text(),
                 "Defeated multiple lower candidates -- transferring all votes.");

    // 11 is no more than the 5 + 6 below it: no cutoff, nobody defeated.
    restart();
    setVotes({5, 6, 11, 11});
    EXPECT_EQ(count().findBatchCutoff(), nullptr);
    EXPECT_EQ(count().defeatBatch(), nullptr);
}

// The cutoff is the candidate with the most votes that the candidates below it together cannot
// reach; "below" takes the tolerance of equal totals, which the election's total sets (2^44
// votes make it 1). Whole and fractional totals of the same shape are counted alike.
TEST_F(Decision, BatchCutoffTable) {
    struct Case {
        const char* name;
        std::vector<long double> votes;
        long double totalVotes;
        int want;  // the cutoff, or -1 for none
        int wantCount;
        long double wantSum;
    };
    const Case cases[] = {
        {"whole", {5, 6, 7, 40}, 0, 3, 3, 18},
        {"fractional", {5.5L, 6.25L, 7, 40}, 0, 3, 3, 18.75L},
        {"an equal total is not below", {6, 6, 6, 40}, 0, 3, 3, 18},
        {"whole, no excess", {5, 6, 11, 11}, 0, -1, 0, 0},
        {"fractional, the first of two equal", {5, 6, 11.5L, 11.5L}, 0, 2, 2, 11},
        {"no tolerance", {5, 6, 12, 13}, 0, 2, 2, 11},
        {"within the tolerance is not below", {5, 6, 12, 13}, 0x1p44L, 3, 2, 11},
        {"fractional, within the tolerance", {5, 6, 11.75L, 12.5L}, 0x1p44L, 3, 2, 11},
        {"the order of the candidates does not matter", {40, 7, 6, 5}, 0, 0, 3, 18},
    };
    e().threshold = 1000;
    e().rules.numToElect = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restart();
        e().ballots.totalValue = k.totalVotes;
        setVotes(k.votes);
        Candidate* cutoff = count().findBatchCutoff();
        if (k.want < 0) {
            EXPECT_EQ(cutoff, nullptr);
            continue;
        }
        ASSERT_EQ(cutoff, &c(k.want));
        EXPECT_EQ(cutoff->lowerCount, k.wantCount);
        EXPECT_EQ(cutoff->lowerSum, k.wantSum);
    }
}

// One count searches for a cutoff round after round, the totals and statuses changing in
// between (the order of the votes reversed, ties, a candidate defeated or elected, a round of
// fractional totals): every candidate's count and sum below are those of the continuing
// candidates more than the tolerance below it, whatever the search before left.
TEST_F(Decision, BatchCutoffRoundAfterRound) {
    constexpr CandStatus C = CONTINUING;
    struct Step {
        const char* name;
        std::vector<long double> votes;
        std::vector<CandStatus> status;
        long double totalVotes;
        int want;  // the cutoff, or -1 for none
    };
    const Step steps[] = {
        {"falling", {40, 7, 6, 5}, {C, C, C, C}, 0, 0},
        {"rising", {5, 6, 7, 40}, {C, C, C, C}, 0, 3},
        {"three equal", {6, 6, 6, 40}, {C, C, C, C}, 0, 3},
        {"a defeated one holds nothing", {0, 9, 6, 40}, {DEFEATED, C, C, C}, 0, 3},
        {"no excess", {12, 5, 6, 11}, {C, C, C, C}, 0, -1},
        {"fractional", {5.5L, 6.25L, 7, 40}, {C, C, C, C}, 0, 3},
        {"a winner above the rest", {30, 2, 3, 4}, {ELECTED, C, C, C}, 0, 0},
        {"within the tolerance", {13, 12, 6, 5}, {C, C, C, C}, 0x1p44L, 0},
        {"mixed again", {7, 40, 5, 6}, {C, C, C, C}, 0, 1},
    };
    e().threshold = 1000;
    e().rules.numToElect = 1;
    for (const Step& k : steps) {
        SCOPED_TRACE(k.name);
        e().ballots.totalValue = k.totalVotes;
        setVotes(k.votes);
        count().numContinuing = 0;
        count().numElected = 0;
        for (int i = 0; i < 4; ++i) {
            e().candidates.setStatus(c(i), k.status[static_cast<std::size_t>(i)], 1, REASON_NONE,
                                     0);
            if (c(i).status == CONTINUING) ++count().numContinuing;
            if (c(i).status == ELECTED) ++count().numElected;
        }
        Candidate* cutoff = count().findBatchCutoff();
        EXPECT_EQ(cutoff, k.want < 0 ? nullptr : &c(k.want));
        const long double tolerance = k.totalVotes * 0x1p-44L;
        for (int i = 0; i < 4; ++i) {
            int below = 0;
            long double sum = 0;
            for (int j = 0; j < 4; ++j) {
                if (c(j).status == CONTINUING && c(j).votes < c(i).votes - tolerance) {
                    ++below;
                    sum += c(j).votes;
                }
            }
            EXPECT_EQ(c(i).lowerCount, below) << c(i).code.text();
            EXPECT_EQ(c(i).lowerSum, sum) << c(i).code.text();
        }
    }
}

TEST_F(Decision, EarlyDropDefeatsEveryoneUnderTheLimit) {
    e().threshold = 100;
    e().rules.batchElimination = 0;
    e().rules.initialDrop = 50;
    e().rules.numToElect = 1;
    e().candidates.setStatus(c(3), EXCLUDED, 0, REASON_EXCLUDED, 0);
    count().numContinuing = 3;
    setVotes({10, 10, 60, 0});
    EXPECT_EQ(actionCodes(count().defeatBatch()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(c(0).reason, REASON_EARLY_DROP);
    EXPECT_EQ(c(1).reason, REASON_EARLY_DROP);
    EXPECT_EQ(c(2).status, CONTINUING);
}

TEST_F(Decision, EarlyDropKeepsTheTiedReasonWhereItReachedTheSeats) {
    e().threshold = 100;
    e().rules.batchElimination = 0;
    e().rules.initialDrop = 50;
    e().rules.numToElect = 2;
    e().candidates.setStatus(c(3), EXCLUDED, 0, REASON_EXCLUDED, 0);
    count().numContinuing = 3;
    setVotes({10, 10, 60, 0});
    EXPECT_EQ(actionCodes(count().defeatBatch()), std::vector<std::string>{"A"});
    EXPECT_EQ(c(0).reason, REASON_EARLY_DROP_TIED);
    EXPECT_EQ(c(1).status, CONTINUING);
}

TEST_F(Decision, PreviousRoundGoesBackThroughSeveralRounds) {
    // Tied at 10 now, equal in rounds 3 and 2, apart only in round 1.
    addRounds({{1, 3, 0, 0}, {4, 4, 0, 0}, {5, 5, 0, 0}});
    setVotes({10, 10, 20, 20});
    EXPECT_EQ(count().tieByPreviousRound({&c(0), &c(1)}), c(0).index);
    EXPECT_EQ(
        std::string(count().tieText.text()),
        "PREVIOUS ROUND TIEBREAKING METHOD\r\n"
        "------------------------------------------------------------------\r\n\r\n"
        "It is now Round #4.\r\n"
        "In Round #3, Ann Archer had 5.0000 votes.\r\nBen Baker had 5.0000 votes.\r\n"
        "In Round #2, Ann Archer had 4.0000 votes.\r\nBen Baker had 4.0000 votes.\r\n"
        "In Round #1, Ann Archer had 1.0000 votes.\r\nBen Baker had 3.0000 votes.\r\n"
        "\r\nThus, by this method, Ann Archer\r\nwould be eliminated, because of all the tied\r\n"
        "candidates s/he had the fewest votes in the\r\nmost recent rounds.");
}

TEST_F(Decision, PreviousRoundDropsThoseAboveTheMinimum) {
    // Round 2 keeps A and C (B is above them, and C takes B's place); round 1 picks C.
    addRounds({{3, 1, 2, 0}, {4, 5, 4, 0}});
    setVotes({10, 10, 10, 20});
    EXPECT_EQ(count().tieByPreviousRound({&c(0), &c(1), &c(2)}), c(2).index);
    const std::string text = count().tieText.text();
    EXPECT_NE(
        text.find(
            "In Round #1, Ann Archer had 3.0000 votes.\r\nCleo Cruz had 2.0000 votes.\r\n\r\n"),
        std::string::npos)
        << text;
}

// The method fails when no earlier total is below the tied total.
class PreviousRoundFails : public Decision {
protected:
    void expectFailure(const std::vector<std::vector<long double>>& rounds, long double now) {
        addRounds(rounds);
        setVotes({now, now, 20, 20});
        EXPECT_EQ(count().tieByPreviousRound({&c(0), &c(1)}), -1);
        const std::string text = count().tieText.text();
        const std::string tail =
            "\r\n\r\nThis method failed to arrive at a candidate to eliminate.";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
};

TEST_F(PreviousRoundFails, InTheFirstRound) { expectFailure({}, 3); }
TEST_F(PreviousRoundFails, WhenEqualAllAlong) { expectFailure({{3, 3, 0, 0}}, 3); }
TEST_F(PreviousRoundFails, AtZeroVotes) { expectFailure({{0, 0, 0, 0}}, 0); }
// Still tied when the rounds run out: no round had one candidate alone at the fewest.
TEST_F(PreviousRoundFails, WhenTiedBackToTheFirstRound) {
    expectFailure({{1, 1, 0, 0}, {2, 2, 5, 0}}, 4);
}
// Equal totals of 0 in an earlier round are a tie like any other.
TEST_F(PreviousRoundFails, WhenTiedAtZeroEarlier) { expectFailure({{0, 0, 4, 0}}, 1); }

// Totals equal in exact arithmetic that 80-bit reals hold a last bit apart (7 ballots passed
// on at 3/7 make 3 + 2^-62) compare equal in every comparison of the decision.
class ExactTies : public Decision {
protected:
    static constexpr long double kNoise = 0x1p-62L;  // the last bit of a total of 3
    void SetUp() override {
        Decision::SetUp();
        e().ballots.totalValue = 10;
    }
};

TEST_F(ExactTies, LowestGoesToTheTieMethods) {
    e().threshold = 4;
    e().rules.numToElect = 2;
    addRounds({{3, 0, 7, 0}});
    setVotes({3, 3 + kNoise, 4, 0});
    e().candidates.setStatus(c(2), ELECTED, 1, REASON_THRESHOLD, 0);
    e().candidates.setStatus(c(3), EXCLUDED, 0, REASON_EXCLUDED, 0);
    count().numElected = 1;
    count().numContinuing = 2;
    Candidate* loser = count().findLowest(false);
    ASSERT_EQ(loser, &c(1)) << "the previous round (A 3, B 0) defeats B";
    EXPECT_EQ(loser->reason, REASON_TIE_LOST);
}

TEST_F(ExactTies, PreviousRoundSeesTheTieAndGoesBackFurther) {
    addRounds({{1, 2, 0, 0}, {3 + kNoise, 3, 0, 0}});
    setVotes({5, 5, 9, 9});
    EXPECT_EQ(count().tieByPreviousRound({&c(0), &c(1)}), c(0).index);
    EXPECT_NE(std::string(count().tieText.text()).find("In Round #1, "), std::string::npos);
}

TEST_F(ExactTies, ThresholdAndSurplus) {
    struct Case {
        const char* name;
        long double votes;
        bool elected;
        bool surplus;
    } cases[] = {
        {"a last bit below the threshold reaches it", 4 - 2 * kNoise, true, false},
        {"a last bit above it has no surplus", 4 + 2 * kNoise, true, false},
        {"a real surplus", 4.5L, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restart();
        e().rules.numToElect = 3;
        e().threshold = 4;
        setVotes({k.votes, 1, 2, 3});
        Candidate* action = count().decideNextAction();
        EXPECT_EQ(c(0).status == ELECTED, k.elected);
        EXPECT_EQ(action == &c(0), k.surplus);
        EXPECT_EQ(c(0).transferred(), !k.surplus);
    }
}

TEST_F(ExactTies, BatchCutoffNeedsAnExactExcess) {
    e().threshold = 100;
    e().rules.numToElect = 1;
    // C and D hold 5 (a last bit over) against 2 + 3 below them: no excess, no cutoff.
    setVotes({2, 3, 5 + 4 * kNoise, 5 + 4 * kNoise});
    EXPECT_EQ(count().findBatchCutoff(), nullptr);
    setVotes({2, 3, 5.5L, 5.5L});
    EXPECT_EQ(count().findBatchCutoff(), &c(2));
}

// A tie the earlier rounds leave unbroken goes to the next method of .TIES: the operator when
// one is present, a lot when none is (the election of a .TEST line).
TEST_F(Decision, UnbrokenTieGoesToTheNextMethod) {
    e().threshold = 100;
    e().rules.numToElect = 1;
    addRounds({{3, 3, 2, 0}});
    setVotes({4, 4, 0, 0});
    e().candidates.setStatus(c(2), DEFEATED, 1, REASON_LOWEST, 0);
    e().candidates.setStatus(c(3), EXCLUDED, 0, REASON_EXCLUDED, 0);
    count().numContinuing = 2;

    ops_.answerTie(1);
    std::vector<Candidate*> tied = {&c(0), &c(1)};
    EXPECT_EQ(count().breakTie(tied), &c(1));
    ASSERT_EQ(ops_.selections().size(), 1u);
    EXPECT_NE(ops_.selections()[0].infoText.find(
                  "In Round #1, Ann Archer had 3.0000 votes.\r\n"
                  "Ben Baker had 3.0000 votes.\r\n\r\n"
                  "This method failed to arrive at a candidate to eliminate."),
              std::string::npos)
        << ops_.selections()[0].infoText;

    e().rules.operatorAbsent = 1;
    Candidate* drawn = count().breakTie(tied);  // no dialog: the scripted toolkit would fail on one
    EXPECT_TRUE(drawn == &c(0) || drawn == &c(1));
    EXPECT_EQ(ops_.selections().size(), 1u);
    EXPECT_NE(std::string(count().tieText.text()).find("This method failed"), std::string::npos);
}

TEST_F(Decision, OperatorBreaksTheTieOrStopsTheCount) {
    e().threshold = 100;
    e().rules.numToElect = 1;
    setVotes({2, 2, 7, 9});
    ops_.answerTie(1);
    Candidate* loser = count().findLowest(false);
    ASSERT_EQ(loser, &c(1));
    EXPECT_EQ(loser->reason, REASON_TIE_LOST);
    ASSERT_EQ(ops_.selections().size(), 1u);
    EXPECT_NE(ops_.selections()[0].infoText.find("This method failed"), std::string::npos);

    setVotes({2, 0, 2, 9});
    ops_.stopAtTie();
    EXPECT_EQ(count().findLowest(false), nullptr);
    EXPECT_TRUE(count().stopRequested);
    EXPECT_EQ(c(0).status, CONTINUING);
    EXPECT_EQ(c(2).status, CONTINUING);
}

}  // namespace
