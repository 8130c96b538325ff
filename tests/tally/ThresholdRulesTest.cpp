// The threshold rules that need more than a share of the votes (.THRESHOLD DROOP FRACTIONAL,
// .THRESHOLD CONTINUING-MAJORITY) and the one-seat count that goes on until two remain
// (.CONTINUE-UNTIL-TWO), on elections small enough to count by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "election/Directives.h"
#include "foundation/Format.h"
#include "foundation/Operations.h"
#include "tally/CountResult.h"
#include "tally/TallyHarness.h"
#include "tally/Threshold.h"
#include "tally/VoteCompare.h"

namespace {

// A vote value to 4 decimals without trailing zeros: "6", "5.5"; a pile emptied to a rounding
// error under 0 shows as 0, as in the reports.
std::string shown(long double v) {
    std::string s = format("%.4Lf", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Each round of the count in one line: the totals, the threshold the decision used, and who
// was elected (+) and defeated (-) in it.
std::string dump(const CountResult& r) {
    std::string out;
    for (const ResultRound& round : r.rounds) {
        out += format("%d:", round.number);
        for (std::size_t i = 0; i < round.candidates.size(); ++i)
            out += " " + r.candidates[i].code + shown(round.candidates[i].total);
        out += " x" + shown(round.exhausted) + " t" + shown(round.threshold);
        for (const Decision& d : round.elected)
            out += " +" + r.candidates[static_cast<std::size_t>(d.candidate)].code;
        for (const Decision& d : round.defeated)
            out += " -" + r.candidates[static_cast<std::size_t>(d.candidate)].code;
        out += "\n";
    }
    return out;
}

// The threshold of an election of the given seats and votes under the directives given, one
// a line; formula receives the rule that produced it.
long double thresholdOf(const char* rules, int seats, long double votes,
                        ThresholdFormula& formula) {
    SilentOperations ops;
    Context context(ops);
    Election e(context);
    e.rules.numToElect = static_cast<std::int16_t>(seats);
    e.ballots.totalValue = votes;
    for (const char* line = rules; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        String text(std::string(line, end).c_str());
        String word;
        EXPECT_EQ(handleDirective(text, word, e), kLoadOk) << std::string(line, end);
        line = end + 1;
    }
    return computeThreshold(e, &formula);
}

const char* kFour =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n.CANDIDATE D, \"Dee\"\n";

// Ann 6, Bea 3, Cal 2 (one ballot on to Ann, one to Bea), Dee 1 (no further choice): 12 votes,
// and 11 once Dee's ballot is exhausted.
const std::string kExhausting = std::string(kFour) + ballotLines(1, 6, "A") +
                                ballotLines(7, 9, "B") + "10) C, A\n11) C, B\n12) D\n";
// Ann 7 of 13, Bea 3, Cal 2 (one on to Bea), Dee 1 (on to Ann): the whole Droop threshold of 7
// elects Ann in the first count.
const std::string kFirstCount = std::string(kFour) + ballotLines(1, 6, "A") + "7) A, B\n" +
                                ballotLines(8, 9, "B") + "10) B, A\n11) C, B\n12) C\n13) D, A\n";
// Two seats of 12 votes: Ann 7 (each on to Bea), Bea 2, Cal 3. V / (S + 1) = 4.
const std::string kTwoSeats =
    ".ELECT 2\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n" +
    ballotLines(1, 7, "A, B") + ballotLines(8, 9, "B") + ballotLines(10, 12, "C");
// Two seats of 12 votes, V / (S + 1) = 4: Ann 6 (each on to Bea), Cal 2, Dee 4.
const std::string kSurplusTie = ".ELECT 2\n.TIES CANDIDATE-ORDER\n" + std::string(kFour) +
                                ballotLines(1, 6, "A, B") + ballotLines(7, 8, "C") +
                                ballotLines(9, 12, "D");
// One seat, Ann, Bea and Cal, and the write-in Wes: Ann 6, Bea 2, Cal 1, Wes 2 (on to Bea).
const std::string kWriteIn =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
    ".UNDECLARED-WRITE-IN W, \"Wes\"\n" +
    ballotLines(1, 6, "A") + ballotLines(7, 8, "B") + "9) C\n" + ballotLines(10, 11, "W, B");
// Ann 1 1/3, Bea 2 1/3, Cal 1/3, Dee 0: 4 votes, one ballot split in thirds.
const std::string kThirds = std::string(kFour) + "1) A\n2) B\n3) B\n4) A = B = C\n";

TEST(ThresholdRules, CountsAsWorkedByHand) {
    struct Case {
        const char* name;
        const char* rules;
        const std::string& ballots;
        const char* want;
    } cases[] = {
        // Round 1: more than 12 / 2 = 6 wins: nobody; Dee lowest. Round 2: Dee's ballot is
        // exhausted, more than 11 / 2 = 5.5 wins: Ann with 6; the rest are defeated.
        {"continuing majority", ".THRESHOLD CONTINUING-MAJORITY\n", kExhausting,
         "1: A6 B3 C2 D1 x0 t6 -D\n"
         "2: A6 B3 C2 D0 x1 t5.5 +A -B -C\n"},
        // The whole Droop threshold stays 7. In round 2 Bea and Cal hold 5 together, less than
        // Ann's 6, and are defeated as a batch; Cal's ballots go one to Ann, one past Bea to
        // nobody, and Ann wins on 7 in round 3.
        {"whole Droop, the same ballots", "", kExhausting,
         "1: A6 B3 C2 D1 x0 t7 -D\n"
         "2: A6 B3 C2 D0 x1 t7 -B -C\n"
         "3: A7 B0 C0 D0 x5 t7 +A\n"},
        // Whole ballots: the next whole vote above half, 7 and then 6, which Ann holds.
        {"continuing majority, whole ballots", ".SURPLUS RANDOM\n.THRESHOLD CONTINUING-MAJORITY\n",
         kExhausting,
         "1: A6 B3 C2 D1 x0 t7 -D\n"
         "2: A6 B3 C2 D0 x1 t6 +A -B -C\n"},
        // Ann wins in round 2 as above; Bea and Cal are both left, so Cal, the lower, goes. In
        // round 3 Cal's ballots go one to Ann, who still takes ballots, one to Bea: the two
        // that remain hold 7 and 4 of the 11 still in the count, and Bea is defeated.
        {"continuing majority until two", ".THRESHOLD CONTINUING-MAJORITY\n.CONTINUE-UNTIL-TWO\n",
         kExhausting,
         "1: A6 B3 C2 D1 x0 t6 -D\n"
         "2: A6 B3 C2 D0 x1 t5.5 +A -C\n"
         "3: A7 B4 C0 D0 x1 t5.5 -B\n"},
        // Ann wins in the first count with 7; the count ends there.
        {"whole Droop, one winner", "", kFirstCount, "1: A7 B3 C2 D1 x0 t7 +A -B -C -D\n"},
        // Until two: Dee goes (round 1), and his ballot reaches Ann (8); then Cal goes, one
        // ballot to Bea and one exhausted: Ann 8, Bea 4.
        {"whole Droop until two", ".CONTINUE-UNTIL-TWO\n", kFirstCount,
         "1: A7 B3 C2 D1 x0 t7 +A -D\n"
         "2: A8 B3 C2 D0 x0 t7 -C\n"
         "3: A8 B4 C0 D0 x1 t7 -B\n"},
        // Whole ballots move the same way; the winner's ballots stay with her.
        {"whole ballots until two", ".SURPLUS RANDOM\n.CONTINUE-UNTIL-TWO\n", kFirstCount,
         "1: A7 B3 C2 D1 x0 t7 +A -D\n"
         "2: A8 B3 C2 D0 x0 t7 -C\n"
         "3: A8 B4 C0 D0 x1 t7 -B\n"},
        // More than 4 wins. Ann's surplus, her 3 votes above the share, moves at 3/7 of each
        // of her 7 ballots, to Bea: 5, which is more than 4.
        {"fractional Droop", ".THRESHOLD DROOP FRACTIONAL\n", kTwoSeats,
         "1: A7 B2 C3 x0 t4 +A\n"
         "2: A4 B5 C3 x0 t4 +B -C\n"},
        // Ann's surplus is her 2 votes above the share, 1/3 of each ballot: Bea 2, level with
        // Cal, and together they hold 4, no fewer than Dee (who with 4 has not reached more
        // than 4), so no batch. Cal, listed later, loses the tie; then Bea is lowest, and Dee
        // takes the last seat as the one left.
        {"fractional Droop, a tie the surplus makes", ".THRESHOLD DROOP FRACTIONAL\n", kSurplusTie,
         "1: A6 B0 C2 D4 x0 t4 +A\n"
         "2: A4 B2 C2 D4 x0 t4 -C\n"
         "3: A4 B2 C0 D4 x2 t4 -B\n"
         "4: A4 B0 C0 D4 x4 t4 +D\n"},
        // Ann wins in round 1 on more than 11 / 2; the write-in Wes is defeated there. The
        // count goes on, so round 2 passes on his ballots, to Bea (4), before Cal, the lowest,
        // is defeated; round 3 leaves Ann 6 and Bea 4 of 10, and Bea is defeated.
        {"continuing majority until two, a write-in",
         ".THRESHOLD CONTINUING-MAJORITY\n.CONTINUE-UNTIL-TWO\n", kWriteIn,
         "1: A6 B2 C1 W2 x0 t5.5 +A -W\n"
         "2: A6 B4 C1 W0 x0 t5.5 -C\n"
         "3: A6 B4 C0 W0 x1 t5 -B\n"},
        // Whole ballots: 4 votes in the count, so 3 wins, not 2 (which Bea's 2 1/3 would
        // reach), though the thirds add up to a little under 4. Dee goes, then Cal, whose
        // third of a ballot has no further choice; of the 3 2/3 left, 2 wins: Bea.
        {"continuing majority, whole ballots, thirds",
         ".SURPLUS RANDOM\n.THRESHOLD CONTINUING-MAJORITY\n.BATCH-ELIMINATION OFF\n", kThirds,
         "1: A1.3333 B2.3333 C0.3333 D0 x0 t3 -D\n"
         "2: A1.3333 B2.3333 C0.3333 D0 x0 t3 -C\n"
         "3: A1.3333 B2.3333 C0 D0 x0.3333 t2 +B -A\n"},
        // The whole Droop threshold, 5: Ann's surplus of 2 leaves Bea at 4; Cal (3) goes, and
        // Bea is elected as the last one left for the last seat.
        {"whole Droop, two seats", "", kTwoSeats,
         "1: A7 B2 C3 x0 t5 +A\n"
         "2: A5 B4 C3 x0 t5 -C\n"
         "3: A5 B4 C0 x3 t5 +B\n"},
        // With whole ballots the least whole vote above 4 is 5: the whole Droop count again.
        {"fractional Droop, whole ballots", ".SURPLUS RANDOM\n.THRESHOLD DROOP FRACTIONAL\n",
         kTwoSeats,
         "1: A7 B2 C3 x0 t5 +A\n"
         "2: A5 B4 C3 x0 t5 -C\n"
         "3: A5 B4 C0 x3 t5 +B\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TallyHarness h;
        h.loadText(std::string(c.rules) + c.ballots);
        EXPECT_EQ(h.count().tally(), 1);
        EXPECT_EQ(dump(h.count().result()), c.want);
        EXPECT_EQ(h.count().result().outcome, CountOutcome::kCompleted);
    }
}

// The thresholds that need more than a share: a total equal to the share, up to the rounding of
// the arithmetic, never reaches them; anything the count tells apart above it does.
TEST(ThresholdRules, MoreThanTheShareAndNoMore) {
    struct Case {
        const char* name;
        const char* rules;
        int seats;
        long double votes;
        long double share;
        ThresholdFormula formula;
    } cases[] = {
        {"fractional Droop", ".THRESHOLD DROOP FRACTIONAL\n", 2, 100, 100.0L / 3,
         ThresholdFormula::kDroopFractional},
        {"fractional Droop, one seat", ".THRESHOLD DROOP FRACTIONAL\n", 1, 100, 50,
         ThresholdFormula::kDroopFractional},
        {"continuing majority", ".THRESHOLD CONTINUING-MAJORITY\n", 1, 100, 50,
         ThresholdFormula::kContinuingMajority},
        {"fractional Droop after Hare", ".THRESHOLD HARE\n.THRESHOLD DROOP FRACTIONAL\n", 3, 100,
         25, ThresholdFormula::kDroopFractional},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThresholdFormula formula = ThresholdFormula::kDroopWhole;
        const long double t = thresholdOf(c.rules, c.seats, c.votes, formula);
        EXPECT_EQ(formula, c.formula) << formulaName(formula);
        const VoteCompare votes(c.votes);
        EXPECT_FALSE(votes.atLeast(c.share, t));
        EXPECT_FALSE(votes.atLeast(c.share + votes.tolerance() / 2, t));
        EXPECT_TRUE(votes.atLeast(c.share + 1e-9L, t));
        EXPECT_TRUE(votes.greater(c.share + 1e-9L, c.share)) << "the count tells them apart";
    }
}

// Under .DECIMALS d the values a surplus passes on are whole units of the d-th place, so the
// fractional Droop threshold is the least such figure above v / (s + 1), whichever order the
// two directives come in.
TEST(ThresholdRules, FractionalDroopTakesTheUnitOfTheDecimals) {
    struct Case {
        const char* rules;
        int seats;
        long double votes;
        long double threshold;  // as worked by hand
        long double below;      // the figure of the places just under it
    } cases[] = {
        {".THRESHOLD DROOP FRACTIONAL\n.DECIMALS 2\n", 2, 100, 33.34L, 33.33L},
        {".DECIMALS 2\n.THRESHOLD DROOP FRACTIONAL\n", 2, 100, 33.34L, 33.33L},
        {".THRESHOLD DROOP FRACTIONAL\n.DECIMALS 2\n", 3, 100, 25.01L, 25.00L},
        {".THRESHOLD DROOP FRACTIONAL\n.DECIMALS 5\n", 2, 1000, 333.33334L, 333.33333L},
        {".THRESHOLD DROOP FRACTIONAL\n.DECIMALS 0\n", 2, 100, 34, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        ThresholdFormula formula = ThresholdFormula::kDroopWhole;
        const long double t = thresholdOf(c.rules, c.seats, c.votes, formula);
        EXPECT_EQ(formula, ThresholdFormula::kDroopFractional) << formulaName(formula);
        const VoteCompare votes(c.votes);
        EXPECT_TRUE(votes.equal(t, c.threshold)) << format("%.12Lf", t);
        EXPECT_TRUE(votes.atLeast(c.threshold, t));
        EXPECT_FALSE(votes.atLeast(c.below, t));
    }
}

// Every preset names its own threshold: a threshold rule given before it ends.
TEST(ThresholdRules, APresetEndsAnEarlierThresholdRule) {
    for (const char* rule : {".THRESHOLD DROOP FRACTIONAL\n", ".THRESHOLD CONTINUING-MAJORITY\n"})
        for (const char* preset : {"CAMBRIDGE", "NEW-YORK-CITY", "SCOTLAND"}) {
            const std::string rules = std::string(rule) + ".COMPLY-WITH " + preset + "\n";
            SCOPED_TRACE(rules);
            ThresholdFormula formula = ThresholdFormula::kDroopWhole;
            (void)thresholdOf(rules.c_str(), 1, 100, formula);
            EXPECT_NE(formula, ThresholdFormula::kDroopFractional) << formulaName(formula);
            EXPECT_NE(formula, ThresholdFormula::kContinuingMajority) << formulaName(formula);
        }
}

TEST(ThresholdRules, WholeBallotsNeedTheNextWholeVote) {
    SilentOperations ops;
    Context context(ops);
    Election e(context);
    e.rules.surplusFractional = 0;
    e.ballots.totalValue = 10;
    EXPECT_EQ(continuingMajorityThreshold(e, 10), 6);
    EXPECT_EQ(continuingMajorityThreshold(e, 9), 5);
    EXPECT_EQ(thresholdAbove(e, 100.0L / 3), 34);
    EXPECT_EQ(smallestVoteUnit(e), 1);
}

// A threshold recomputed every round: the results keep the first round's figure as the
// count's, and the audit file lists every round's with the votes it is more than half of.
TEST(ThresholdRules, ResultsFilesReadAThresholdOfEveryRound) {
    TallyHarness h;
    h.loadText(".THRESHOLD CONTINUING-MAJORITY\n" + kExhausting);
    EXPECT_EQ(h.count().tally(), 1);
    const std::string audit = h.report("audit.json");
    EXPECT_NE(audit.find("\"formula\": \"continuing-majority\""), std::string::npos) << audit;
    EXPECT_NE(audit.find("\"perRound\": [\n    {\"round\": 1, \"value\": 6.0000000000"),
              std::string::npos)
        << audit;
    EXPECT_NE(audit.find("\"continuingVotes\": 12},\n    {\"round\": 2, \"value\": 5.5000000000"),
              std::string::npos)
        << audit;
    EXPECT_NE(audit.find("\"continuingVotes\": 11}\n  ]},"), std::string::npos) << audit;
    const std::string results = h.report("results.json");
    EXPECT_NE(results.find("\"threshold\": 6.0000000000"), std::string::npos) << results;
    const std::string page = h.report("results.html");
    EXPECT_NE(page.find("more than half of the continuing votes, each round"), std::string::npos);

    TallyHarness fixed;
    fixed.loadText(kExhausting);
    EXPECT_EQ(fixed.count().tally(), 1);
    EXPECT_EQ(fixed.report("audit.json").find("perRound"), std::string::npos);
}

// The one-seat rules refuse an election of several seats, at whichever line brings the two
// together, naming the word.
TEST(ThresholdRules, OneSeatRulesRefuseSeveralSeats) {
    struct Case {
        const char* name;
        const char* lines;
        const char* want;  // the line's account in loadrep.out
    } cases[] = {
        {"rule after the seats", ".ELECT 2\n.THRESHOLD CONTINUING-MAJORITY\n",
         "ERROR on reading a line:  file \"election.in\", line #2\n"
         "  line contents: \".THRESHOLD CONTINUING-MAJORITY\"\n"
         "   error type: a rule of one seat (.THRESHOLD CONTINUING-MAJORITY, .CONTINUE-UNTIL-TWO) met more than one seat:  \"CONTINUING-MAJORITY\"\n"},
        {"seats after the rule", ".CONTINUE-UNTIL-TWO\n.ELECT 3\n",
         "ERROR on reading a line:  file \"election.in\", line #2\n"
         "  line contents: \".ELECT 3\"\n"
         "   error type: a rule of one seat (.THRESHOLD CONTINUING-MAJORITY, .CONTINUE-UNTIL-TWO) met more than one seat:  \"3\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("election.in", std::string(c.lines) + kFour + "1) A\n");
        EXPECT_EQ(h.load(), kLoadOneSeatRule);
        EXPECT_EQ(h.report(), std::string("(Reading file \"election.in\"...)\n") + c.want +
                                  "(Finished reading file \"election.in\".)\n");
    }
}

}  // namespace
