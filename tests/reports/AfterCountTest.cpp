// After the count, end to end through talmorex-console: a report that cannot be written is
// named to the operator after the command's message, and a Cambridge count's finpiles.out,
// edited as it instructs, loads as a vacancy recount and elects the expected candidate.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Golden.h"

namespace fs = std::filesystem;

namespace {

const std::string kWarning =
    " could not be written.\n Check that the folder can be written and the disk is not full.\n";

std::string cambridgeElection() {
    return golden::readFile(fs::path(QUORVANE_TEST_DATA) / "golden" / "after-finpiles-cambridge" /
                            "election.in");
}

TEST(AfterCount, AReportThatCannotBeWrittenIsNamedAfterTheCommandsMessage) {
    struct Case {
        const char* blocked;  // made a folder, so the report cannot be opened as a file
        const char* args;
        const char* after;  // the message the warning follows
    };
    const Case cases[] = {
        {"tabrpt.out", "",
         "Election tally successful.\n See the file \"election.out\"\n for the results.\n"},
        {"finpiles.out", "",
         "Election tally successful.\n See the file \"election.out\"\n for the results.\n"},
        {"transfer.out", "",
         "Election tally successful.\n See the file \"election.out\"\n for the results.\n"},
        {"ballot.out", "--randomize", "Ballot randomization successful.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        golden::TempDir dir;
        golden::writeFile(dir.path() / "election.in", cambridgeElection());
        fs::create_directory(dir.path() / c.blocked);
        golden::RunResult run =
            golden::runConsole(dir.path(), std::string(c.args) + " election.in");
        const std::string warning = std::string("The report file \"") + c.blocked + "\"" + kWarning;
        EXPECT_NE(run.console.find(std::string(c.after) + warning), std::string::npos)
            << run.console;
        // The count itself went on: the other reports are complete.
        EXPECT_NE(golden::readFile(dir.path() / "election.out")
                      .find("ELECTION COUNT SUCCESSFULLY COMPLETED"),
                  std::string::npos);
        if (std::string(c.blocked) != "tabrpt.out") {
            EXPECT_NE(golden::readFile(dir.path() / "tabrpt.out").find("Section 1 of 1"),
                      std::string::npos);
        }
    }
}

TEST(AfterCount, ACountWhoseReportsAreWrittenNamesNoReport) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in", cambridgeElection());
    golden::RunResult run = golden::runConsole(dir.path(), "--randomize election.in");
    EXPECT_EQ(run.console.find("could not be written"), std::string::npos) << run.console;
}

// The two seats went to A and C. A vacates: only A's final pile (ballots 1, 2, 4, 5, 7, 8
// and 10) is counted, with A, C and E excluded. B holds 1, 4 and 7, D holds 5 and 10, and
// 2 and 8 have no one left (A, C; A). The quota of the 7 ballots is 7 / 2 + 1 = 4 (whole):
// no one reaches it, D is defeated with 2, 5 and 10 rank no one after D, and B, the only
// candidate left, is elected.
TEST(AfterCount, VacancyRecountOfAFinalPilesFile) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in", cambridgeElection());
    ASSERT_EQ(golden::runConsole(dir.path(), "election.in").exitCode, 0);
    std::string piles = golden::readFile(dir.path() / "finpiles.out");

    // The edit the file asks for: the recount line without its "#", naming A.
    const std::string marked = "#.CAMBRIDGE-VACANCY-RECOUNT candidate-code\n";
    const std::size_t at = piles.find(marked);
    ASSERT_NE(at, std::string::npos);
    piles.replace(at, marked.size(), ".CAMBRIDGE-VACANCY-RECOUNT A\n");
    golden::writeFile(dir.path() / "recount.in", piles);

    golden::RunResult run = golden::runConsole(dir.path(), "recount.in");
    EXPECT_EQ(run.exitCode, 0) << golden::readFile(dir.path() / "loadrep.out");
    EXPECT_NE(run.console.find("Election load successful."), std::string::npos) << run.console;
    const std::string results = golden::readFile(dir.path() / "election.out");
    EXPECT_NE(results.find("7 valid ballots.\nElecting 1 candidate.\nQuota to win is 4 votes."),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("COUNT 2 -- Dov Dunn has been DEFEATED -- transferring all votes"),
              std::string::npos);
    EXPECT_NE(results.find(
                  "Bea Birch                            0              3   ELECTED -- 2nd count"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("ELECTION COUNT SUCCESSFULLY COMPLETED"), std::string::npos);
    // The recount's own final piles: B holds its three ballots, the rest are exhausted.
    const std::string again = golden::readFile(dir.path() / "finpiles.out");
    EXPECT_NE(again.find(".FINAL-PILE B\n1) A, B\n4) A, B\n7) A, B\n\n\n"), std::string::npos)
        << again;
    EXPECT_NE(again.find(".FINAL-PILE CAND_EXHAUSTED\n2) A, C\n8) A\n5) A, D\n10) A, D\n\n\n"),
              std::string::npos)
        << again;
}

}  // namespace
