// The first count: invalid ballots go to the invalid pile whatever they ranked before the
// fault, and the votes of the first count are those of the valid ballots.
#include <gtest/gtest.h>

#include "tally/TallyHarness.h"

namespace {

TEST(FirstCount, InvalidBallotCountsForNobody) {
    struct Case {
        const char* name;
        const char* rules;
        const char* line;
    } cases[] = {
        {"blank choice", "", "3) A, , B\n"},
        {"unresolved tie, New York City", ".COMPLY-WITH NEW-YORK-CITY\n", "3) A = B, C\n"},
        {"equal rankings, no duplicates", ".VALID-BALLOTS NO-DUPLICATES\n", "3) C, A = B\n"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        std::string ballots = std::string("1) A\n2) B\n") + k.line;
        std::string text = std::string(k.rules) +
                           ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n" +
                           ballots;
        if (std::string(k.rules).find("NEW-YORK") != std::string::npos)
            text += ".START-VERIFICATION\n" + ballots;
        h.loadText(text);
        Election& e = h.election();
        ASSERT_GE(e.ballots.invalidCount, 1);
        h.count().choiceBuffer.assign(16, 0);
        e.tallyDone = 0;
        (void)h.count().countFirstPreferences();
        EXPECT_EQ(h.cand("A").votes, 1);
        EXPECT_EQ(h.cand("B").votes, 1);
        EXPECT_EQ(h.cand("C").votes, 0);
        EXPECT_EQ(e.candidates.get(CAND_INVALID).votes, 1);
        EXPECT_EQ(h.pileSize(e.candidates.get(CAND_INVALID)), 1);
    }
}

}  // namespace
