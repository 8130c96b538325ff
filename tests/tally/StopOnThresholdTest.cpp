// Electing a candidate the moment the threshold is met while ballots move: which rules put it
// in force, the directive that turns it on or off, and the words of the rules summary.
#include <gtest/gtest.h>

#include <string>

#include "tally/CountResult.h"
#include "tally/TallyHarness.h"

namespace {

// Ann 4, Bea 4, Cal 3, one seat: the threshold is 6 (11 / 2 + 1, cut). Cal is defeated first
// and each of his ballots ranks Bea, then Ann. Stopping on the threshold, Bea is elected by
// the second of them and the third goes on to Ann: Bea 6, Ann 5. Without it all three reach
// Bea: Bea 7, Ann 4.
const char* kBallots =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
    "1) A\n2) A\n3) A\n4) A\n5) B\n6) B\n7) B\n8) B\n9) C, B, A\n10) C, B, A\n11) C, B, A\n";

TEST(StopOnThreshold, TheRulesInForceDecideAndTheSummarySaysSo) {
    struct Case {
        const char* name;
        const char* rules;
        long double ann, bea;  // at the end of the second round
        const char* surplusLine;
    } cases[] = {
        {"default", "", 4, 7,
         "    Surplus Transfers:  Fractional; From one winner at a time; From all ballots\n"},
        {"on under fractional transfer", ".STOP-ON-THRESHOLD ON\n", 5, 6,
         "    Surplus Transfers:  Fractional; From one winner at a time; From all ballots; Stop on threshold being met\n"},
        {"Cambridge, then fractional", ".COMPLY-WITH CAMBRIDGE\n.SURPLUS FRACTIONAL\n", 5, 6,
         "    Surplus Transfers:  Fractional; From one winner at a time; From all ballots; Stop on quota being met\n"},
        {"Cambridge, fractional, then off",
         ".COMPLY-WITH CAMBRIDGE\n.SURPLUS FRACTIONAL\n.stop-on-threshold off\n", 4, 7,
         "    Surplus Transfers:  Fractional; From one winner at a time; From all ballots\n"},
        {"Cambridge", ".COMPLY-WITH CAMBRIDGE\n", 5, 6,
         "    Surplus Transfers:  Random; Every nth (Cambridge style); Avoid exhausted ballots; Stop on quota being met\n"},
        {"Cambridge, then off", ".COMPLY-WITH CAMBRIDGE\n.STOP-ON-THRESHOLD OFF\n", 4, 7,
         "    Surplus Transfers:  Random; Every nth (Cambridge style); Avoid exhausted ballots\n"},
        // The preset, read after the directive, sets the rule again.
        {"off, then Cambridge", ".STOP-ON-THRESHOLD OFF\n.COMPLY-WITH CAMBRIDGE\n", 5, 6,
         "    Surplus Transfers:  Random; Every nth (Cambridge style); Avoid exhausted ballots; Stop on quota being met\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        // No early drop: under Cambridge it would defeat all three at once.
        h.loadText(std::string(k.rules) + ".INITIAL-DROP LESS-THAN 0\n" + kBallots);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        (void)h.count().tally();
        const CountResult& r = h.count().result();
        ASSERT_GE(r.rounds.size(), 2u);
        EXPECT_EQ(r.rounds[1].candidates[0].total, k.ann);
        EXPECT_EQ(r.rounds[1].candidates[1].total, k.bea);
        EXPECT_EQ(r.candidates[1].status, ResultStatus::kElected);
        EXPECT_EQ(r.candidates[0].status, ResultStatus::kDefeated);
        const std::string out = h.report("election.out");
        EXPECT_NE(out.find(k.surplusLine), std::string::npos) << out;
        // The count result's rules in words, which audit.json and the results page show, say
        // the same.
        bool found = false;
        for (const RuleText& rule : r.rules)
            if (rule.label == "Surplus Transfers")
                found = "    Surplus Transfers:  " + rule.text + "\n" == k.surplusLine;
        EXPECT_TRUE(found);
    }
}

TEST(StopOnThreshold, AWordOtherThanOnOrOffFailsTheLoad) {
    struct Case {
        const char* line;
        const char* reported;  // in loadrep.out
    } cases[] = {
        {".STOP-ON-THRESHOLD\n", "did not recognize a word or term:  \"\""},
        {".STOP-ON-THRESHOLD YES\n", "did not recognize a word or term:  \"YES\""},
        {".STOP-ON-THRESHOLD 1\n", "did not recognize a word or term:  \"1\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        TallyHarness h;
        h.write("election.in", std::string(k.line) + kBallots);
        EXPECT_EQ(h.load(), kLoadBadWord);
        EXPECT_NE(h.report().find(k.reported), std::string::npos) << h.report();
    }
}

}  // namespace
