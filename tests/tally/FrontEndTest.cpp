// What a front end does with the engine, through the election's and the count's headers only:
// load a file, count it, read the result; and the count's state starts from the loaded
// contest, not from anything left in the election.
#include <gtest/gtest.h>

#include <string>

#include "election/Election.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"
#include "tally/Count.h"

namespace {

// Two seats, threshold 4: Ann is elected in the first count, her surplus of 2 goes to Ben,
// who reaches 4; Cy is defeated; Dee is excluded by the file.
constexpr const char* kContest =
    ".ELECT 2\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n.CANDIDATE C, \"Cy\"\n"
    ".CANDIDATE D, \"Dee\"\n.EXCLUDE-CANDIDATE D\n"
    "1) A, B\n2) A, B\n3) A, B\n4) A, B\n5) A, B\n6) A, B\n7) B\n8) B\n9) C\n10) C\n11) C\n";

TEST(FrontEnd, LoadsCountsAndReadsTheResult) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in", kContest);
    ScriptedOperations ops;
    Context context(ops, dir.path());
    Election election(context);
    ASSERT_EQ(election.load((dir.path() / "election.in").string()), kLoadOk);
    ASSERT_EQ(election.verify(), 1);
    Count count(election);
    EXPECT_EQ(count.numContinuing, 3);  // Dee is excluded
    EXPECT_EQ(count.result().outcome, CountOutcome::kNotCounted);
    EXPECT_FALSE(election.tallyDone);
    EXPECT_EQ(count.tally(), 1);
    EXPECT_TRUE(election.tallyDone);
    const CountResult& result = count.result();
    EXPECT_EQ(result.outcome, CountOutcome::kCompleted);
    ASSERT_EQ(result.winners.size(), 2u);
    EXPECT_EQ(result.candidates[static_cast<std::size_t>(result.winners[0])].name, "Ann");
    EXPECT_EQ(result.candidates[static_cast<std::size_t>(result.winners[1])].name, "Ben");
    EXPECT_EQ(count.numElected, 2);
    EXPECT_EQ(count.numElected + count.numContinuing + count.numDefeated, 3);
    EXPECT_EQ(count.lastRound != nullptr ? count.lastRound->roundNumber : 0,
              static_cast<int>(result.rounds.size()));
    ops.expectAllUsed();
}

}  // namespace
