// The writers of a loaded election as a BLT file or an election file: a write they refuse
// names why and leaves the target as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "election/LoadHarness.h"
#include "election/formats/BallotFormats.h"

namespace {

const std::string kBltNames = "0\n\"Ann Archer\"\n\"Ben Baker\"\n\"Cleo Cruz\"\n\"Town council\"\n";

struct RefusalCase {
    const char* name;
    std::string blt;  // the ballot file the election reads
    bool counted;     // counted before the write
    bool toBlt;       // writeBlt, else writeElectionFile
    std::string want;
};

TEST(BallotFileWriters, ARefusedWriteLeavesTheTargetAsItWas) {
    const std::string plain = "3 1\n1 1 2 0\n1 2 0\n1 1 0\n" + kBltNames;
    const std::string counted =
        "the election has been counted: its ballots no longer hold their loaded values";
    const RefusalCase cases[] = {
        {"CountedAsBlt", plain, true, true, counted},
        {"CountedAsElectionFile", plain, true, false, counted},
        {"ValueWithAFraction", "3 1\n1 1 0\n2.5 2 0\n" + kBltNames, false, false,
         "the ballot \"2\" has the value 2.5, which a ballot line cannot hold (a whole number "
         "from 0 to 32767)"},
        {"ValueTooLarge", "3 1\n40000 1 0\n" + kBltNames, false, false,
         "the ballot \"1\" has the value 40000, which a ballot line cannot hold (a whole number "
         "from 0 to 32767)"},
        {"IdWithAComma", "3 1\n(A,1) 1 0\n1 2 0\n" + kBltNames, false, false,
         "the ballot ID \"A,1\" cannot be written in a ballot line"},
    };
    for (const RefusalCase& c : cases) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", over a file" : ", no file"));
            LoadHarness h;
            h.write("c.blt", c.blt);
            h.write("election.in", ".BALLOTS-FROM BLT \"c.blt\"\n");
            ASSERT_EQ(h.load(), kLoadOk);
            if (c.counted) (void)h.count().tally();
            const std::filesystem::path target = h.path("written");
            if (existing) golden::writeFile(target, "the file as it was\n");
            std::string error;
            EXPECT_FALSE(c.toBlt ? writeBlt(h.election(), target.string(), error)
                                 : writeElectionFile(h.election(), target.string(), error));
            EXPECT_EQ(error, c.want);
            if (existing)
                EXPECT_EQ(golden::readFile(target), "the file as it was\n");
            else
                EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
}

// A ballot line of value 0 has no BLT form: its line would begin as the line that ends the
// ballots. The refusal names the ballot and leaves the target as it was.
TEST(BallotFileWriters, ABallotOfNoValueIsNoBltLine) {
    LoadHarness h;
    h.write("election.in",
            ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n"
            ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
            "x1, 2, A, B\nx2, 0, B\n");
    ASSERT_EQ(h.load(), kLoadOk) << h.report();
    const std::filesystem::path target = h.path("written.blt");
    golden::writeFile(target, "the file as it was\n");
    std::string error;
    EXPECT_FALSE(writeBlt(h.election(), target.string(), error));
    EXPECT_EQ(
        error,
        "the ballot \"x2\" has the value 0, which a BLT file cannot hold (a weight more than 0)");
    EXPECT_EQ(golden::readFile(target), "the file as it was\n");
}

// A target that cannot be opened is named in the error; nothing else is written.
TEST(BallotFileWriters, ATargetThatCannotBeOpenedIsNamed) {
    for (bool toBlt : {true, false}) {
        SCOPED_TRACE(toBlt ? "BLT" : "election file");
        LoadHarness h;
        h.write("c.blt", "3 1\n1 1 0\n" + kBltNames);
        h.write("election.in", ".BALLOTS-FROM BLT \"c.blt\"\n");
        ASSERT_EQ(h.load(), kLoadOk);
        const std::string target = h.path("no-such-folder/written").string();
        std::string error;
        EXPECT_FALSE(toBlt ? writeBlt(h.election(), target, error)
                           : writeElectionFile(h.election(), target, error));
        EXPECT_EQ(error, "cannot write \"" + target + "\"");
    }
}

}  // namespace
