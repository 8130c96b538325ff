// The two programs meet only through files: a precinct export converted by dolvex, included
// in an election file that defines the two-letter candidate codes, loads and counts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/Golden.h"

namespace fs = std::filesystem;

TEST(ConverterToTabulator, AConvertedDistrictFileLoadsAndCounts) {
    golden::TempDir dir;
    const fs::path fixture =
        fs::path(QUORVANE_TEST_DATA) / "converter" / "data" / "precinct-export.txt";
    const std::string command = "cd '" + dir.path().string() + "' && '" + DOLVEX + "' '" +
                                fixture.string() + "' . > dolvex.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Contest 1015: "0101) AB, CD, EF", "0103) EF, GH, AB", "0101) EF, AB, CD".
    ASSERT_EQ(golden::readFile(dir.path() / "DIST01.blt"),
              "0101) AB, CD, EF\n0103) EF, GH, AB\n0101) EF, AB, CD\n");
    golden::writeFile(dir.path() / "election.in",
                      ".TITLE District 1\n"
                      ".CANDIDATE AB, \"Ann Bell\"\n.CANDIDATE CD, \"Cal Dorn\"\n"
                      ".CANDIDATE EF, \"Eve Fox\"\n.CANDIDATE GH, \"Gus Hale\"\n"
                      ".INCLUDE DIST01.blt\n");
    golden::RunResult run = golden::runConsole(dir.path(), "election.in");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.console.find("Election load successful."), std::string::npos) << run.console;
    const std::string results = golden::readFile(dir.path() / "election.out");
    EXPECT_NE(results.find("3 valid ballots."), std::string::npos);
    EXPECT_NE(results.find(
                  "  Eve Fox                        +2.0000         2.0000   ELECTED -- 1st round"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("ELECTION COUNT SUCCESSFULLY COMPLETED"), std::string::npos);
}
