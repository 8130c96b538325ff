// .DECIMALS and .COMPLY-WITH SCOTLAND: surplus values cut to a number of places, on elections
// small enough to count by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tally/CountResult.h"
#include "tally/Decimals.h"
#include "tally/TallyHarness.h"

namespace {

TEST(DecimalCut, CutsTowardZeroAndTakesFiguresNearAMultipleAsIt) {
    struct Case {
        const char* name;
        int places;
        long double x;
        const char* want;
    } cases[] = {
        // 0.29 is held a trace below 0.29: a plain cut would make it 0.28.
        {"a decimal held below itself", 2, 29.0L / 100.0L, "0.29"},
        {"cut, not rounded", 2, 0.2999L, "0.29"},
        {"a third", 5, 1.0L / 3.0L, "0.33333"},
        {"two thirds", 5, 2.0L / 3.0L, "0.66666"},
        {"a trace below zero", 5, -1e-12L, "0.00000"},
        {"a negative figure toward zero", 2, -1.239L, "-1.23"},
        {"whole places", 0, 2.99L, "2"},
        {"nine places", 9, 0.1234567891L, "0.123456789"},
        {"sums of tenths", 1, 0.1L + 0.1L + 0.1L, "0.3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(DecimalCut(k.places).text(k.x), k.want);
    }
    EXPECT_EQ(DecimalCut(kNoDecimals).cut(1.0L / 3.0L), 1.0L / 3.0L);
}

TEST(DecimalCut, ProductsOfWholeUnitsAreCutExactly) {
    struct Case {
        const char* name;
        int places;
        long double value, numerator, denominator;
        const char* want;
    } cases[] = {
        // A surplus of 29 of 100 votes: every ballot of value 1 passes on 0.29 exactly.
        {"29 of 100", 2, 1.0L, 29.0L, 100.0L, "0.29"},
        {"8 of 34 to five places", 5, 1.0L, 8.0L, 34.0L, "0.23529"},
        // A ballot already worth 0.23529 (held inexactly) in a surplus of 1.00019 of 27.00019.
        {"a second transfer", 5, 0.23529L, 1.00019L, 27.00019L, "0.00871"},
        // 0.7 x 0.3 / 0.21 is 1 exactly; held in binary the product falls a trace short.
        {"an exact 1", 1, 0.7L, 0.3L, 0.21L, "1.0"},
        // A third of a ballot is no whole number of units: the 80-bit product is cut.
        {"not whole units", 5, 1.0L / 3.0L, 1.0L, 2.0L, "0.16666"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(DecimalCut(k.places).text(
                      DecimalCut(k.places).cutProduct(k.value, k.numerator, k.denominator)),
                  k.want);
    }
}

// 30 ballots, 2 seats: threshold 30 / 3 + 1 = 11. Ann 14 (surplus 3, factor 3/14 = 0.2142857...),
// her 14 ballots all "A, B"; Bea 8, Cal 5, Dee 3. Round 2 passes Ann's surplus on to Bea at 14
// times the factor cut to the places; what the cut takes off stays with Ann.
//   none: Bea 8 + 3 = 11, Ann 11 (Bea elected by the threshold in round 2);
//   5 places, 0.21428: Bea 8 + 2.99992 = 10.99992, Ann 11.00008;
//   2 places, 0.21: Bea 8 + 2.94 = 10.94, Ann 11.06;
//   0 places, 0: Bea 8, Ann 14 (the ballots move on worth nothing).
// Short of the threshold, Bea is elected once Cal and Dee (8 together, fewer than Bea) are
// defeated as certain to lose and the rest fill the seats.
const char* kAnnsSurplus =
    ".ELECT 2\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
    ".CANDIDATE D, \"Dee\"\n";

TEST(Decimals, SurplusValuesAreCutAndTheCutStaysWithTheWinner) {
    const std::string ballots = ballotLines(1, 14, "A, B") + ballotLines(15, 22, "B") +
                                ballotLines(23, 27, "C") + ballotLines(28, 30, "D");
    struct Case {
        const char* name;
        const char* rules;
        long double ann, bea;    // after round 2
        ResultReason beaReason;  // how Bea won
        const char* beaRow;      // her row of round 2 in election.out
        const char* summary;     // the rules summary's line, or "" for none
    } cases[] = {
        {"no cut", "", 11.0L, 11.0L, ResultReason::kThreshold,
         "  Bea                            +3.0000        11.0000   ELECTED -- 2nd round\n", ""},
        {"five places", ".DECIMALS 5\n", 11.00008L, 10.99992L, ResultReason::kRestElected,
         "  Bea                           +2.99992       10.99992   CONTINUING\n",
         "             Decimals:  Surplus transfer values cut to 5 places\n"},
        {"two places", ".DECIMALS 2\n", 11.06L, 10.94L, ResultReason::kRestElected,
         "  Bea                              +2.94          10.94   CONTINUING\n",
         "             Decimals:  Surplus transfer values cut to 2 places\n"},
        {"none", ".DECIMALS 0\n", 14.0L, 8.0L, ResultReason::kRestElected,
         "  Bea                                  0              8   CONTINUING\n",
         "             Decimals:  Surplus transfer values cut to 0 places\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(std::string(k.rules) + kAnnsSurplus + ballots);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(h.count().tally(), 1);
        const CountResult& r = h.count().result();
        ASSERT_GE(r.rounds.size(), 2u);
        EXPECT_NEAR(static_cast<double>(r.rounds[1].candidates[0].total),
                    static_cast<double>(k.ann), 1e-12);
        EXPECT_NEAR(static_cast<double>(r.rounds[1].candidates[1].total),
                    static_cast<double>(k.bea), 1e-12);
        EXPECT_EQ(r.candidates[1].reason, k.beaReason);
        EXPECT_EQ(r.candidates[1].status, ResultStatus::kElected);
        // No vote is lost: the winner keeps what the cut takes off.
        EXPECT_NEAR(static_cast<double>(h.allVotes()), 30.0, 1e-12);
        const std::string out = h.report("election.out");
        const std::size_t round2 = out.find("ROUND 2");
        ASSERT_NE(round2, std::string::npos);
        EXPECT_NE(out.find(k.beaRow, round2), std::string::npos) << out.substr(round2, 800);
        if (k.summary[0] != '\0')
            EXPECT_NE(out.find(k.summary), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("Decimals"), std::string::npos);
    }
}

// 210 ballots, 2 seats: threshold 210 / 3 + 1 = 71. Ann's 100 ballots ("A, B") pass on her
// surplus of 29 at 0.29 each, exactly: Bea 60 + 29 = 89, Ann 71, both elected.
TEST(Decimals, ATransferValueThatIsADecimalIsPassedOnWhole) {
    TallyHarness h;
    h.loadText(std::string(".DECIMALS 2\n") + kAnnsSurplus + ballotLines(1, 100, "A, B") +
               ballotLines(101, 160, "B") + ballotLines(161, 210, "C"));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(h.count().tally(), 1);
    const CountResult& r = h.count().result();
    ASSERT_EQ(r.rounds.size(), 2u);
    EXPECT_NEAR(static_cast<double>(r.rounds[1].candidates[0].total), 71.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(r.rounds[1].candidates[1].total), 89.0, 1e-12);
    EXPECT_NE(
        h.report("election.out").find("  Ann                             -29.00          71.00"),
        std::string::npos);
}

TEST(Decimals, AWholeNumberFromZeroToNineIsRequired) {
    for (const char* line : {".DECIMALS\n", ".DECIMALS 10\n", ".DECIMALS -1\n", ".DECIMALS 2.5\n",
                             ".DECIMALS FIVE\n"}) {
        SCOPED_TRACE(line);
        TallyHarness h;
        h.write("election.in", std::string(line) + kAnnsSurplus + "1) A\n");
        EXPECT_EQ(h.load(), kLoadBadWord);
    }
}

// A Scottish ward in miniature: 100 ballots, 3 seats, quota 100 / 4 + 1 = 26.
// Stage 1: Ann 34, Bea 27, Cal 20, Dee 11, Eve 8; Ann and Bea elected.
// Stage 2: Ann's surplus, the larger (8 of 34: 0.23529 a ballot): 20 ballots to Cal (4.7058),
//   14 to Dee (3.29406); Ann keeps 34 - 7.99986 = 26.00014. Cal 24.7058, Dee 14.29406.
// Stage 3: Bea's surplus (1 of 27: 0.03703 a ballot), 27 ballots to Eve: 0.99981; Bea keeps
//   26.00019, Eve 8.99981. Cal, Dee and Eve are all short of the quota.
//   One candidate is defeated at a time: Eve alone (by default, Dee and Eve, 23.29387 together
//   and below Cal, would be defeated as a batch).
// Stage 4: Eve's 8 ballots go to Cal (32.7058, elected), the 27 parts of Bea's ballots worth
//   0.03703 each are exhausted (0.99981). The seats are filled: Dee is defeated, and Cal's
//   surplus is not passed on.
const char* kWard =
    ".COMPLY-WITH SCOTLAND\n.ELECT 3\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n"
    ".CANDIDATE C, \"Cal\"\n.CANDIDATE D, \"Dee\"\n.CANDIDATE E, \"Eve\"\n";

std::string wardBallots() {
    return ballotLines(1, 20, "A, C") + ballotLines(21, 34, "A, D") + ballotLines(35, 61, "B, E") +
           ballotLines(62, 81, "C") + ballotLines(82, 92, "D") + ballotLines(93, 100, "E, C");
}

TEST(Scotland, AWardIsCountedStageByStage) {
    TallyHarness h;
    h.loadText(std::string(kWard) + wardBallots());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(h.count().tally(), 1);
    const CountResult& r = h.count().result();
    ASSERT_EQ(r.rounds.size(), 4u);
    struct Stage {
        long double ann, bea, cal, dee, eve, exhausted;
    } want[] = {
        {34, 27, 20, 11, 8, 0},
        {26.00014L, 27, 24.7058L, 14.29406L, 8, 0},
        {26.00014L, 26.00019L, 24.7058L, 14.29406L, 8.99981L, 0},
        {26.00014L, 26.00019L, 32.7058L, 14.29406L, 0, 0.99981L},
    };
    for (std::size_t s = 0; s < 4; ++s) {
        SCOPED_TRACE("stage " + std::to_string(s + 1));
        const ResultRound& round = r.rounds[s];
        const long double got[] = {round.candidates[0].total, round.candidates[1].total,
                                   round.candidates[2].total, round.candidates[3].total,
                                   round.candidates[4].total, round.exhausted};
        const long double expected[] = {want[s].ann, want[s].bea, want[s].cal,
                                        want[s].dee, want[s].eve, want[s].exhausted};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(static_cast<double>(got[i]), static_cast<double>(expected[i]), 1e-9) << i;
    }
    EXPECT_EQ(r.rounds[2].decided.candidates, std::vector<int>{4});  // Eve alone
    std::vector<std::string> winners;
    for (int w : r.winners) winners.push_back(r.candidates[static_cast<std::size_t>(w)].code);
    EXPECT_EQ(winners, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(r.candidates[3].reason, ResultReason::kRestDefeated);
    EXPECT_EQ(r.outcome, CountOutcome::kCompleted);
}

TEST(Scotland, TheRulesSummaryNamesEveryRuleInForce) {
    TallyHarness h;
    h.loadText(std::string(kWard) + wardBallots());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(h.count().tally(), 1);
    const std::string out = h.report("election.out");
    const std::string rules = out.substr(out.find("ELECTION RULES:"));
    for (
        const char* line : {
            "           Quota Type:  Droop\n",
            "    Surplus Transfers:  Fractional; From one winner at a time; From all ballots\n",
            "   Duplicate Rankings:  Fully Accepted (fractional)\n",
            "                 Ties:  by Previous Stages method, then by Human\n",
            "               Preset:  Scottish local government STV\n",
            "    Batch Elimination:  Off (one candidate at a time)\n",
            "        Surplus Order:  Largest first; equal ones by the earlier stages, then by the tie methods\n",
            "           Count Ends:  When the last seat is filled; no surplus passed on after\n",
            "             Decimals:  Surplus transfer values cut to 5 places\n",
            "Quota to win is 26 votes.",
        }) {
        EXPECT_NE(rules.find(line), std::string::npos) << line << rules.substr(0, 1200);
    }
    // A later directive overrides the preset, and the summary says so.
    TallyHarness batch;
    batch.loadText(std::string(kWard) + ".BATCH-ELIMINATION ON\n.DECIMALS 4\n" + wardBallots());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(batch.count().tally(), 1);
    const std::string overridden = batch.report("election.out");
    EXPECT_NE(overridden.find("    Batch Elimination:  On\n"), std::string::npos);
    EXPECT_NE(overridden.find("             Decimals:  Surplus transfer values cut to 4 places\n"),
              std::string::npos);
    const CountResult& r = batch.count().result();
    ASSERT_GE(r.rounds.size(), 3u);
    EXPECT_EQ(r.rounds[2].decided.candidates, (std::vector<int>{3, 4}));  // Dee and Eve at once
}

}  // namespace
