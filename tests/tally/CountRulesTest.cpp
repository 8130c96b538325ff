// Count rules set by directives of their own, on elections small enough to count by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tally/CountResult.h"
#include "tally/TallyHarness.h"

namespace {

// Ann 7, Bea 6, Cal 1.5, Dee 1.5, Eve 1 (ballot 15 split between Cal and Dee): Cal, Dee and Eve
// hold 4 together, fewer than Bea's 6, so a batch can defeat all three in the first decision.
// Under the Cambridge preset ballot 15 skips its tied ranking and goes to Bea (7), Cal, Dee and
// Eve holding 1 each.
const char* kBatchBallots =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n.CANDIDATE D, \"Dee\"\n"
    ".CANDIDATE E, \"Eve\"\n"
    "1) A\n2) A, B\n3) A\n4) A\n5) A\n6) A, C\n7) A\n8) B\n9) B, A\n10) B\n11) B\n12) B\n13) B\n"
    "14) C, A\n15) C = D, B\n16) D, B\n17) E, D, A\n";

TEST(BatchElimination, TheDirectiveOverridesThePresetThatCameBefore) {
    struct Case {
        const char* name;
        const char* rules;
        std::vector<std::string> defeatedInRound1;  // codes, in candidate order
        ResultReason reason;
        const char* summary;  // the rules summary's line, or "" for none
    } cases[] = {
        {"default", "", {"C", "D", "E"}, ResultReason::kBatch, ""},
        {"off",
         ".BATCH-ELIMINATION OFF\n",
         {"E"},
         ResultReason::kLowest,
         "    Batch Elimination:  Off\n"},
        {"on",
         ".BATCH-ELIMINATION on\n",
         {"C", "D", "E"},
         ResultReason::kBatch,
         "    Batch Elimination:  On\n"},
        {"on after Cambridge",
         ".COMPLY-WITH CAMBRIDGE\n.INITIAL-DROP LESS-THAN 0\n.BATCH-ELIMINATION ON\n",
         {"C", "D", "E"},
         ResultReason::kBatch,
         "    Batch Elimination:  On\n"},
        // A preset after the directive sets the rule again: Cambridge defeats one at a time,
        // Cal, Dee and Eve tied at 1 (a lot: the last of the three, Eve, with the fixed clock).
        {"Cambridge after on",
         ".BATCH-ELIMINATION ON\n.COMPLY-WITH CAMBRIDGE\n.INITIAL-DROP LESS-THAN 0\n"
         ".TIES BY-LOT-COMPUTER\n",
         {"E"},
         ResultReason::kTieLost,
         "    Batch Elimination:  Off\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(std::string(k.rules) + kBatchBallots);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        (void)h.count().tally();
        const CountResult& r = h.count().result();
        std::vector<std::string> defeated;
        for (std::size_t i = 0; i < r.candidates.size(); ++i) {
            const CandidateRound& c = r.rounds.front().candidates[i];
            if (c.status == ResultStatus::kDefeated && c.statusRound == 1) {
                defeated.push_back(r.candidates[i].code);
                EXPECT_EQ(c.reason, k.reason) << r.candidates[i].code;
            }
        }
        EXPECT_EQ(defeated, k.defeatedInRound1);
        const std::string out = h.report("election.out");
        if (k.summary[0] != '\0')
            EXPECT_NE(out.find(k.summary), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("Batch Elimination"), std::string::npos) << out;
    }
}

TEST(BatchElimination, AWordOtherThanOnOrOffFailsTheLoad) {
    for (const char* line :
         {".BATCH-ELIMINATION\n", ".BATCH-ELIMINATION YES\n", ".BATCH-ELIMINATION 1\n"}) {
        SCOPED_TRACE(line);
        TallyHarness h;
        h.write("election.in", std::string(line) + kBatchBallots);
        EXPECT_NE(h.load(), kLoadOk);
    }
}

}  // namespace
