// Ballot files are read through the election's read function, as the election file is: a
// read that fails anywhere in a ballot file, even after its last byte, fails the load with
// the file named, never a count of the ballots read before it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "election/FailingRead.h"
#include "election/LoadHarness.h"

namespace {

std::string manyBallots(const char* line, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += line;
    return text;
}

TEST(BallotFileRead, AFailedReadIsALoadErrorNamingTheFile) {
    const std::string blt =
        "3 1\n" + manyBallots("1 1 2 0\n", 300) + "0\n\"Ann\"\n\"Ben\"\n\"Cy\"\n";
    const std::string csv = "ID,Rank 1,Rank 2\n" + manyBallots("7,Ann,Ben\n", 300);
    const std::string candidates = ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n";
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string election;
        std::size_t failAfter;  // bytes of the ballot file read before the failure
    } cases[] = {
        {"BLT, at its start", "c.blt", blt, ".BALLOTS-FROM BLT \"c.blt\"\n", 0},
        {"BLT, part way through the ballots", "c.blt", blt, ".BALLOTS-FROM BLT \"c.blt\"\n",
         blt.size() / 2},
        {"BLT, after its last byte", "c.blt", blt, ".BALLOTS-FROM BLT \"c.blt\"\n", blt.size()},
        {"CSV, part way through the records", "c.csv", csv,
         candidates + ".BALLOTS-FROM CSV \"c.csv\"\n", csv.size() / 2},
        {"CSV, after its last byte", "c.csv", csv, candidates + ".BALLOTS-FROM CSV \"c.csv\"\n",
         csv.size()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoadHarness h;
        h.write(k.file, k.text);
        h.write("election.in", k.election);
        // The same files load whole through the system's read.
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        EXPECT_EQ(h.load("election.in", failingAfter(h.path(k.file), k.failAfter)),
                  kLoadBadBallotFile);
        const std::string report = h.report();
        EXPECT_NE(report.find(std::string("ERROR in ballot file \"") + k.file + "\", "),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("   error type: the file could not be read to its end\n"),
                  std::string::npos)
            << report;
    }
}

}  // namespace
