// .SURPLUS-ORDER and .END-WHEN-FILLED on elections small enough to count by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tally/CountResult.h"
#include "tally/TallyHarness.h"

namespace {

const char* kSixCandidates =
    ".ELECT 4\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
    ".CANDIDATE D, \"Dee\"\n.CANDIDATE E, \"Eve\"\n.CANDIDATE F, \"Fay\"\n";

// 50 ballots, 4 seats: threshold 50 / 5 + 1 = 11.
// Round 1: Ann 14 and Bea 12 are elected; Ann's surplus of 3 is the larger and goes first.
// Round 2: Ann's 14 ballots pass on at 3/14 to Cal: 10 + 3 = 13, elected with a surplus of 2.
// Now Bea's surplus of 1 (elected in round 1) and Cal's of 2 (round 2) wait: in order of
// election Bea's goes in round 3 and Cal's in round 4; the largest first turns them round.
std::string olderSmallerSurplus() {
    return std::string(kSixCandidates) + ballotLines(1, 14, "A, C") + ballotLines(15, 26, "B, F") +
           ballotLines(27, 36, "C, E") + ballotLines(37, 42, "D") + ballotLines(43, 47, "E") +
           ballotLines(48, 50, "F");
}

// Round 1: Ann 22 is elected (surplus 11, factor 1/2); Cal 9, Dee 10, Eve 5, Fay 4.
// Round 2: 6 of Ann's ballots give Cal 3 and 4 give Dee 2: both reach 12 and are elected in the
// same round with equal surpluses of 1 (12 of Ann's ballots rank nobody else: 6 exhausted).
// In order of election the lower index, Cal, goes first; the largest first looks back at
// round 1, where Dee had 10 and Cal 9, so Dee's goes first.
std::string equalSurplusesUnequalBefore() {
    return std::string(kSixCandidates) + ballotLines(1, 6, "A, C") + ballotLines(7, 10, "A, D") +
           ballotLines(11, 22, "A") + ballotLines(23, 31, "C, F") + ballotLines(32, 41, "D, E") +
           ballotLines(42, 46, "E") + ballotLines(47, 50, "F");
}

// As above, but Cal and Dee both hold 10 in round 1 and get 2 each from Ann: equal in every
// round, so the tie methods decide whose surplus waits. Eve 5 and Fay 3 then get 10/12 each
// from Dee's and Cal's surpluses: Bea (no votes) and Fay are defeated together in round 4,
// and Eve fills the last seat.
std::string equalSurplusesEverywhere() {
    return std::string(kSixCandidates) + ballotLines(1, 4, "A, C") + ballotLines(5, 8, "A, D") +
           ballotLines(9, 22, "A") + ballotLines(23, 32, "C, F") + ballotLines(33, 42, "D, E") +
           ballotLines(43, 47, "E") + ballotLines(48, 50, "F");
}

// The codes of the candidates whose surplus or ballots each round from round 2 on passed on.
std::vector<std::string> passedOn(const CountResult& r) {
    std::vector<std::string> codes;
    for (std::size_t k = 1; k < r.rounds.size(); ++k) {
        std::string round;
        for (int p : r.rounds[k].carriedOut.candidates)
            round += r.candidates[static_cast<std::size_t>(p)].code;
        codes.push_back(round);
    }
    return codes;
}

TEST(SurplusOrder, PassesSurplusesInOrderOfElectionOrLargestFirst) {
    struct Case {
        const char* name;
        std::string rules;
        std::string ballots;
        std::vector<std::string> passed;  // round 2 on
        const char* summary;              // the rules summary's line, or "" for none
    } cases[] = {
        // Then (both orders) Fay, 3 + 1, is defeated and her ballots exhausted in round 5;
        // Dee 6 against Eve 5 + 10 x 2/13 = 6.54: Dee is defeated and her ballots exhausted in
        // round 6, and Eve fills the last seat.
        {"older smaller surplus, default",
         "",
         olderSmallerSurplus(),
         {"A", "B", "C", "F", "D"},
         ""},
        {"older smaller surplus, in order of election",
         ".SURPLUS-ORDER ELECTION\n",
         olderSmallerSurplus(),
         {"A", "B", "C", "F", "D"},
         "        Surplus Order:  In order of election\n"},
        {"older smaller surplus, largest first",
         ".SURPLUS-ORDER largest\n",
         olderSmallerSurplus(),
         {"A", "C", "B", "F", "D"},
         "        Surplus Order:  Largest first; equal ones by the earlier rounds, then by the tie methods\n"},
        // Cal's surplus (factor 1/12) gives Fay 9/12, Dee's gives Eve 10/12: either way Bea,
        // who has no votes, and Fay, 4.75 against Eve's 5.83, are defeated together in round
        // 4, and Eve fills the last seat.
        {"equal surpluses, in order of election",
         ".SURPLUS-ORDER ELECTION\n",
         equalSurplusesUnequalBefore(),
         {"A", "C", "D", "BF"},
         "        Surplus Order:  In order of election\n"},
        {"equal surpluses, largest first by round 1",
         ".SURPLUS-ORDER LARGEST\n",
         equalSurplusesUnequalBefore(),
         {"A", "D", "C", "BF"},
         "        Surplus Order:  Largest first; equal ones by the earlier rounds, then by the tie methods\n"},
        // Equal in every round: the candidate listed later (Dee) waits.
        {"equal everywhere, candidate order",
         ".SURPLUS-ORDER LARGEST\n.TIES CANDIDATE-ORDER\n",
         equalSurplusesEverywhere(),
         {"A", "C", "D", "BF"},
         "        Surplus Order:  Largest first; equal ones by the earlier rounds, then by the tie methods\n"},
        // .TIE-ORDER lists Cal after Dee: Cal waits.
        {"equal everywhere, given order",
         ".SURPLUS-ORDER LARGEST\n.TIES GIVEN-ORDER\n",
         equalSurplusesEverywhere() + ".TIE-ORDER D C\n",
         {"A", "D", "C", "BF"},
         "        Surplus Order:  Largest first; equal ones by the earlier rounds, then by the tie methods\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(k.rules + k.ballots);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(h.count().tally(), 1);
        const CountResult& r = h.count().result();
        EXPECT_EQ(passedOn(r), k.passed);
        EXPECT_EQ(r.outcome, CountOutcome::kCompleted);
        const std::string out = h.report("election.out");
        if (k.summary[0] != '\0')
            EXPECT_NE(out.find(k.summary), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("Surplus Order"), std::string::npos) << out;
    }
}

TEST(SurplusOrder, AnOperatorChoosesTheSurplusThatWaitsAndTheResultSaysSo) {
    TallyHarness h;
    h.loadText(std::string(".SURPLUS-ORDER LARGEST\n") + equalSurplusesEverywhere());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    h.ops().answerTie(0);  // Cal, the first of the tied, waits
    ASSERT_EQ(h.count().tally(), 1);
    ASSERT_EQ(h.ops().selections().size(), 1u);
    EXPECT_NE(h.ops().selections()[0].prompt.find("whose surplus will wait"), std::string::npos);
    const CountResult& r = h.count().result();
    EXPECT_EQ(passedOn(r), (std::vector<std::string>{"A", "D", "C", "BF"}));
    ASSERT_EQ(r.rounds[1].ties.size(), 1u);
    const Tie& tie = r.rounds[1].ties[0];
    EXPECT_TRUE(tie.forSurplusOrder);
    EXPECT_FALSE(tie.forSeats);
    EXPECT_EQ(r.candidates[static_cast<std::size_t>(tie.chosen)].code, "C");
    // Nobody is defeated by it.
    EXPECT_TRUE(r.rounds[1].defeated.empty());
    EXPECT_NE(h.report("audit.json").find("\"surplusWaits\""), std::string::npos);
}

TEST(SurplusOrder, AWordOtherThanElectionOrLargestFailsTheLoad) {
    for (const char* line :
         {".SURPLUS-ORDER\n", ".SURPLUS-ORDER SMALLEST\n", ".SURPLUS-ORDER 1\n"}) {
        SCOPED_TRACE(line);
        TallyHarness h;
        h.write("election.in", std::string(line) + olderSmallerSurplus());
        EXPECT_EQ(h.load(), kLoadBadWord);
    }
}

// Cambridge rules, 2 seats, 30 ballots: quota 30 / 3 + 1 = 11.
// Count 1: Ann 12 and Bea 11 are elected and fill both seats; Cal 4, Dee 3.
// Without .END-WHEN-FILLED the Cambridge count goes on: count 2 passes Ann's surplus of one
// ballot (every 12th: ballot 12, to Cal, 5); Dee (3) is defeated, count 3 passes her ballots;
// Cal is defeated and count 4 passes his. With it, Cal and Dee are defeated in count 1, as the
// rest once the seats are filled, and nothing more is passed on.
const char* kFilledInCountOne =
    ".COMPLY-WITH CAMBRIDGE\n.INITIAL-DROP LESS-THAN 0\n.ELECT 2\n"
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n.CANDIDATE D, \"Dee\"\n";

TEST(EndWhenFilled, NoSurplusIsPassedOnOnceTheSeatsAreFilled) {
    const std::string ballots = ballotLines(1, 12, "A, C") + ballotLines(13, 23, "B") +
                                ballotLines(24, 27, "C") + ballotLines(28, 30, "D");
    struct Case {
        const char* name;
        std::string before;  // before the Cambridge rules
        std::string after;   // after them
        std::size_t rounds;
        ResultReason calReason;
        bool summary;
    } cases[] = {
        {"Cambridge counts on", "", "", 4, ResultReason::kLowest, false},
        {"ends when filled", "", ".END-WHEN-FILLED\n", 1, ResultReason::kRestDefeated, true},
        {"ON", "", ".END-WHEN-FILLED ON\n", 1, ResultReason::kRestDefeated, true},
        {"turned off again", "", ".END-WHEN-FILLED\n.END-WHEN-FILLED OFF\n", 4,
         ResultReason::kLowest, false},
        // The preset leaves the rule as it found it.
        {"given before the preset", ".END-WHEN-FILLED\n", "", 1, ResultReason::kRestDefeated, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(k.before + kFilledInCountOne + k.after + ballots);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(h.count().tally(), 1);
        const CountResult& r = h.count().result();
        EXPECT_EQ(r.rounds.size(), k.rounds);
        EXPECT_EQ(r.outcome, CountOutcome::kCompleted);
        EXPECT_EQ(r.candidates[2].reason, k.calReason);
        EXPECT_EQ(r.candidates[0].status, ResultStatus::kElected);
        EXPECT_EQ(r.candidates[1].status, ResultStatus::kElected);
        EXPECT_EQ(r.candidates[3].status, ResultStatus::kDefeated);
        const bool shown =
            h.report("election.out")
                .find(
                    "           Count Ends:  When the last seat is filled; no surplus passed on after\n") !=
            std::string::npos;
        EXPECT_EQ(shown, k.summary);
    }
}

TEST(EndWhenFilled, AWordOtherThanOnOrOffFailsTheLoad) {
    for (const char* line : {".END-WHEN-FILLED YES\n", ".END-WHEN-FILLED ON OFF\n"}) {
        SCOPED_TRACE(line);
        TallyHarness h;
        h.write("election.in", std::string(kFilledInCountOne) + line + "1) A\n");
        EXPECT_EQ(h.load(), kLoadBadWord);
    }
}

}  // namespace
