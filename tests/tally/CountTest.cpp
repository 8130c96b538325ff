// Whole counts of small elections: never more elected than seats, whatever the threshold rule;
// a count that ends in the round whose winners fill the seats; every valid vote in a row of
// every round.
#include <gtest/gtest.h>

#include <string>

#include "election/KeywordCodes.h"
#include "foundation/Format.h"
#include "tally/TallyHarness.h"

namespace {

int countWithStatus(Election& e, CandStatus status) {
    int n = 0;
    for (int i = 4; i < e.candidates.count(); ++i)
        if (e.candidates.get(i).status == status) ++n;
    return n;
}

std::string candidateLines(const char* codes) {
    std::string out;
    for (const char* c = codes; *c != '\0'; ++c)
        out += std::string(".CANDIDATE ") + *c + ", \"" + *c + "\"\n";
    return out;
}

TEST(Count, NeverMoreElectedThanSeats) {
    // 11 votes, 4 seats: the whole Hare threshold is 2. In the first count five candidates
    // have 2; after A's surplus (6 votes, 4 over) three reach 2 with two seats open.
    const std::string firstCount = candidateLines("ABCDEF") + ballotLines(1, 2, "A") +
                                   ballotLines(3, 4, "B") + ballotLines(5, 6, "C") +
                                   ballotLines(7, 8, "D") + ballotLines(9, 10, "E") + "11) F\n";
    const std::string afterTransfer = candidateLines("ABCDE") + ballotLines(1, 2, "A, C") +
                                      ballotLines(3, 4, "A, D") + ballotLines(5, 6, "A, E") +
                                      ballotLines(7, 8, "B") + "9) C\n10) D\n11) E\n";
    struct Case {
        const char* name;
        const char* rules;
        const std::string& ballots;
    } cases[] = {
        {"whole Hare, first count", ".THRESHOLD HARE\n", firstCount},
        {"fractional Hare, first count", ".THRESHOLD HARE FRACTIONAL\n", firstCount},
        {"whole Droop, first count", ".THRESHOLD DROOP\n", firstCount},
        {"fractional Droop, first count", ".THRESHOLD DROOP FRACTIONAL\n", firstCount},
        {"whole ballots, Hare, first count", ".SURPLUS RANDOM\n.THRESHOLD HARE\n", firstCount},
        {"whole ballots, Droop, first count", ".SURPLUS RANDOM\n.THRESHOLD DROOP\n", firstCount},
        {"whole Hare, after a surplus", ".THRESHOLD HARE\n", afterTransfer},
        {"simultaneous surpluses, whole Hare",
         ".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS\n.THRESHOLD HARE\n", afterTransfer},
        {"whole ballots, Hare, after a surplus", ".SURPLUS RANDOM\n.THRESHOLD HARE\n",
         afterTransfer},
        {"elected on receipt, Hare", ".SURPLUS RANDOM STOP-ON-THRESHOLD\n.THRESHOLD HARE\n",
         afterTransfer},
        {"Cambridge, Hare", ".COMPLY-WITH CAMBRIDGE\n.THRESHOLD HARE\n.INITIAL-DROP OFF\n",
         firstCount},
        {"Cambridge, Hare, after a surplus",
         ".COMPLY-WITH CAMBRIDGE\n.THRESHOLD HARE\n.INITIAL-DROP OFF\n", afterTransfer},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(std::string(k.rules) + ".TIES BY-LOT-COMPUTER\n.ELECT 4\n" + k.ballots);
        Election& e = h.election();
        EXPECT_EQ(h.count().tally(), 1);
        EXPECT_EQ(h.count().numElected, 4);
        EXPECT_EQ(countWithStatus(e, ELECTED), 4);
        EXPECT_EQ(countWithStatus(e, CONTINUING), 0) << "every candidate ends elected or defeated";
        EXPECT_NE(h.report("election.out").find("\nELECTION COUNT SUCCESSFULLY COMPLETED\n"),
                  std::string::npos);
    }
}

TEST(Count, TieForTheLastSeatGoesToTheTieMethods) {
    // Whole Hare threshold of 1 vote for 2 seats: all three reach it in the first count. The
    // previous-round method has no earlier round, so the operator names the one left out.
    TallyHarness h;
    h.loadText(".THRESHOLD HARE\n.ELECT 2\n" + candidateLines("ABC") + "1) A\n2) B\n3) C\n");
    h.ops().answerTie(1);
    EXPECT_EQ(h.count().tally(), 1);
    EXPECT_EQ(h.cand("A").status, ELECTED);
    EXPECT_EQ(h.cand("B").status, DEFEATED);
    EXPECT_EQ(h.cand("C").status, ELECTED);
    ASSERT_EQ(h.ops().selections().size(), 1u);
    EXPECT_EQ(h.ops().selections()[0].candidates.size(), 3u);
    const std::string out = h.report("election.out");
    EXPECT_NE(
        out.find(
            "\n  -- The rest of the candidates are DEFEATED because we have\n     now filled all the seats."),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("ROUND 2"), std::string::npos) << out;
}

TEST(Count, EndsInTheRoundWhoseWinnersFillTheSeats) {
    // Threshold 4: A and D are elected in the first count and fill both seats; B and C are
    // defeated in the same round, and no second round moves C's ballot.
    TallyHarness h;
    h.loadText(".ELECT 2\n" + candidateLines("ABCD") + ballotLines(1, 4, "A") + "5) C\n" +
               ballotLines(6, 9, "D"));
    EXPECT_EQ(h.count().tally(), 1);
    EXPECT_EQ(h.cand("B").reason, REASON_REST_DEFEATED);
    EXPECT_EQ(h.cand("C").reason, REASON_REST_DEFEATED);
    EXPECT_EQ(h.cand("C").statusRound, 1);
    const std::string out = h.report("election.out");
    EXPECT_EQ(out.find("ROUND 2"), std::string::npos) << out;
    EXPECT_EQ(out.find("mathematically certain"), std::string::npos) << out;
}

TEST(Count, EndsWhenASurplusWinnerFillsTheLastSeat) {
    // Threshold 4 for 2 seats; A (6) and D (4) fill them in the first count. A's surplus
    // could elect nobody any more, so it is not passed on.
    TallyHarness h;
    h.loadText(".ELECT 2\n" + candidateLines("ABCD") + ballotLines(1, 6, "A, B") + "7) C\n" +
               ballotLines(8, 11, "D"));
    EXPECT_EQ(h.count().tally(), 1);
    EXPECT_EQ(h.count().lastRound->roundNumber, 1);
    EXPECT_EQ(h.cand("B").status, DEFEATED);
    EXPECT_EQ(h.cand("B").reason, REASON_REST_DEFEATED);
}

TEST(Count, EveryValidVoteIsInARowOfEveryRound) {
    // Ballots whose every choice is an excluded candidate count toward the threshold, so they
    // are shown as exhausted from the first count: the rows and the exhausted ballots add up
    // to the valid votes in every round, and so do TOTALS and the tabular report's figure.
    struct Case {
        const char* name;
        const char* rules;
        const char* ballots;
        int valid;
    } cases[] = {
        {"excluded only", "", "1) A\n2) A\n3) B\n4) C\n5) C\n6) D, A\n", 6},
        {"excluded tied", "", "1) A\n2) A\n3) B\n4) C = D\n5) B, A\n", 5},
        {"whole ballots", ".SURPLUS RANDOM\n", "1) A\n2) A\n3) B\n4) C\n5) C\n6) D, A\n", 6},
        {"Cambridge, tied group skipped", ".COMPLY-WITH CAMBRIDGE\n",
         "1) A\n2) A\n3) B\n4) A = B, C\n5) C\n6) D, B\n", 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(std::string(k.rules) + ".TIES BY-LOT-COMPUTER\n" + candidateLines("ABCD") +
                   ".EXCLUDE-CANDIDATE C\n.EXCLUDE-CANDIDATE D\n" + k.ballots);
        Election& e = h.election();
        ASSERT_EQ(e.ballots.validCount, k.valid);
        EXPECT_EQ(h.count().tally(), 1);
        int rounds = 0;
        for (const RoundRecord* r = h.count().firstRound; r != nullptr; r = r->next, ++rounds) {
            SCOPED_TRACE(r->roundNumber);
            long double shown = r->rows[CAND_EXHAUSTED].total;
            for (int i = 4; i < r->candidateCount; ++i) shown += r->rows[i].total;
            EXPECT_NEAR(static_cast<double>(shown), k.valid, 1e-9);
        }
        const std::string out = h.report("election.out");
        const std::string totals = e.rules.surplusFractional ? format("%13.4f", double(k.valid))
                                                             : format("%13.0f", double(k.valid));
        int lines = 0;
        for (std::size_t at = out.find("  TOTALS:"); at != std::string::npos;
             at = out.find("  TOTALS:", at + 1), ++lines)
            EXPECT_EQ(out.substr(at + 2 + 23 + 2 + 13 + 2, 13), totals) << out.substr(at, 60);
        EXPECT_EQ(lines, rounds);
        EXPECT_NE(h.report("tabrpt.out").find(format("Total Votes Cast: %16d", k.valid)),
                  std::string::npos);
    }
}

}  // namespace
