// The election-file reader: continuation lines and line numbers, comments against directives,
// line ends and long lines, nested files, wildcards, files that include themselves, the format
// check and the cancelled dialog, each through a small election file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "election/LoadHarness.h"

namespace {

const std::string kAb = ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n";

std::string rankingsOf(Election& e, const Ballot& b) {
    std::string text = b.asText(e.candidates);
    return text.substr(text.find(") ") + 2);
}

TEST(Reader, ContinuationLinesCountAsOneLine) {
    LoadHarness h;
    // Physical lines 3 and 4 are one logical line, so physical line 7 is line #6.
    h.write("election.in", kAb + "1) A, \\\n    B\n2) B\n3) A\n4) Z\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "ERROR on reading a line:  file \"election.in\", line #6\n"
              "  line contents: \"4) Z\"\n"
              "   error type: did not recognize a word or term:  \"Z\"\n"
              "(Finished reading file \"election.in\".)\n");
    ASSERT_NE(h.election().ballots.first(), nullptr);
    EXPECT_EQ(rankingsOf(h.election(), *h.election().ballots.first()), "A, B\n");
}

TEST(Reader, AnErrorInAJoinedLineQuotesTheWholeLine) {
    LoadHarness h;
    h.write("election.in", kAb + "1) A\n  2) B, \\\n\t Q, \\\n A\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "ERROR on reading a line:  file \"election.in\", line #4\n"
              "  line contents: \"2) B,  Q,  A\"\n"
              "   error type: did not recognize a word or term:  \"Q\"\n"
              "(Finished reading file \"election.in\".)\n");
}

TEST(Reader, ABackslashOnTheLastLineLeavesATrailingBlank) {
    LoadHarness h;
    h.write("election.in", kAb + "1) A, B\\");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().ballots.validCount, 1);
    EXPECT_EQ(rankingsOf(h.election(), *h.election().ballots.first()), "A, B\n");
}

TEST(Reader, CommentsAndDirectives) {
    LoadHarness h;
    h.write("election.in", kAb +
                               "#.ELECT 3\n"
                               "   # a note; .ELECT 4\n"
                               "#\n"
                               "\n"
                               "   \t\n"
                               "\t .ELECT 2\n"
                               "1) A\n");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().rules.numToElect, 2);
    EXPECT_EQ(h.election().ballots.validCount, 1);
}

TEST(Reader, IdsOf30And31Characters) {
    const std::string id30(30, '7');
    {
        LoadHarness h;
        h.write("election.in", kAb + id30 + ") A\n");
        EXPECT_EQ(h.load(), kLoadOk);
        EXPECT_STREQ(h.election().ballots.first()->id, id30.c_str());
    }
    LoadHarness h;
    h.write("election.in", kAb + "1) B\n" + id30 + "8) A\n2) A\n");
    EXPECT_EQ(h.load(), kLoadIdTooLong);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "ERROR on reading a line:  file \"election.in\", line #4\n"
              "  line contents: \"" + id30 + "8) A\"\n"
              "   error type: a prelim. info field was too long (max 10 chars)\n"
              "(Finished reading file \"election.in\".)\n");
    EXPECT_EQ(h.election().ballots.validCount, 1);  // what came before the bad line stays
}

// Line ends of other systems, and a last line without a line end, read like LF lines.
TEST(Reader, CrLfAndAMissingLastLineEndReadLikeLf) {
    const std::string body[] = {".TITLE Town Vote", ".CANDIDATE A, \"Ann\"", ".CANDIDATE B, \"Ben\"",
                                "1) A, B \\", "   = A", "2) B"};
    std::string lf, crlf;
    for (const std::string& line : body) {
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    crlf.erase(crlf.size() - 2);  // no line end after the last line
    std::string reports[2];
    for (int i = 0; i < 2; ++i) {
        LoadHarness h;
        h.write("election.in", i == 0 ? lf : crlf);
        ASSERT_EQ(h.load(), kLoadOk);
        Election& e = h.election();
        EXPECT_STREQ(e.titles.at(0).text(), "Town Vote");
        EXPECT_STREQ(e.candidates.get(5).name.text(), "Ben");
        EXPECT_EQ(e.ballots.validCount, 2);
        EXPECT_EQ(rankingsOf(e, *e.ballots.first()), "A, B = A\n");
        EXPECT_EQ(rankingsOf(e, *e.ballots.last()), "B\n");
        reports[i] = h.report("election.out");
    }
    EXPECT_EQ(reports[0], reports[1]);
}

// A long physical line is read whole: its tail is never read as a line of its own.
TEST(Reader, LinesLongerThan499CharactersAreReadWhole) {
    std::string rankings = "A";
    while (rankings.size() < 600) rankings += ", B, A";
    std::string comment = "# " + std::string(520, '-') + "9) A, B";
    std::string title = ".TITLE " + std::string(510, 'T') + "7) B";
    LoadHarness h;
    h.write("election.in", kAb + comment + "\n" + title + "\n1) " + rankings + "\n2) B\n");
    ASSERT_EQ(h.load(), kLoadOk);
    Election& e = h.election();
    EXPECT_EQ(e.ballots.validCount, 2);
    EXPECT_EQ(e.ballots.invalidCount, 0);
    EXPECT_EQ(rankingsOf(e, *e.ballots.first()), rankings + "\n");
    EXPECT_EQ(e.titles.count(), 1);
    EXPECT_EQ(std::string(e.titles.at(0).text()), std::string(510, 'T') + "7) B");
}

TEST(Reader, AFailingLineInAnIncludedFileIsReportedTwice) {
    LoadHarness h;
    h.write("election.in", kAb + ".INCLUDE more.in\n1) A\n");
    h.write("more.in", "5) A\n6) Q, A\n7) B\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "(Reading file \"more.in\"...)\n"
              "ERROR on reading a line:  file \"more.in\", line #2\n"
              "  line contents: \"6) Q, A\"\n"
              "   error type: did not recognize a word or term:  \"Q\"\n"
              "(Finished reading file \"more.in\".)\n"
              "ERROR on reading a line:  file \"election.in\", line #3\n"
              "  line contents: \".INCLUDE more.in\"\n"
              "   error type: did not recognize a word or term:  \"more.in\"\n"
              "(Finished reading file \"election.in\".)\n");
    EXPECT_EQ(h.election().ballots.validCount, 1);
}

// After a failed load the report is complete on disk at once, not only when the election goes.
TEST(Reader, AFailedLoadLeavesItsReportReadable) {
    LoadHarness h;
    h.write("election.in", kAb + "1) Q\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    std::string onDisk = golden::readFile(h.folder() / "loadrep.out");
    EXPECT_NE(onDisk.find("   error type: did not recognize a word or term:  \"Q\"\n(Finished reading file"),
              std::string::npos)
        << onDisk;
}

TEST(Reader, AMissingIncludedFile) {
    LoadHarness h;
    h.write("election.in", kAb + ".USE gone.in\n1) A\n");
    EXPECT_EQ(h.load(), kLoadOpenFailed);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "Failed to open file \"gone.in\".  File is probably missing.\n"
              "ERROR on reading a line:  file \"election.in\", line #3\n"
              "  line contents: \".USE gone.in\"\n"
              "   error type: could not open a file\n"
              "(Finished reading file \"election.in\".)\n");
}

TEST(Reader, AWildcardIsAnnouncedAndNotRead) {
    LoadHarness h;
    h.write("election.in", kAb + ".INCLUDE b?.in\n1) A\n");
    h.write("b1.in", "2) B\n");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().ballots.validCount, 1);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "(Processing wildcard files \"b?.in\"...)\n"
              "(End of processing wildcard files \"b?.in\"...)\n"
              "(Finished reading file \"election.in\".)\n"
              "\nBallot Verification Successful.\n");
}

// A file that reaches itself is refused at once instead of being read without end.
TEST(Reader, AFileThatIncludesItselfIsRefused) {
    struct Case {
        const char* name;
        const char* directive;  // in election.in
        const char* other;      // other.in
    } cases[] = {
        {"Directly", ".INCLUDE election.in\n", ""},
        {"ThroughAnotherFile", ".INCLUDE other.in\n", "2) B\n.USE ./election.in\n"},
        {"ThroughATestElection", ".TEST other.in\n", ".CANDIDATE A, \"Ann\"\n1) A\n.TEST election.in\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("election.in", kAb + "1) A\n" + c.directive + "3) A\n");
        h.write("other.in", c.other);
        EXPECT_NE(h.load(), kLoadOk);
        std::string report = h.report();
        EXPECT_NE(report.find("it is already being read (it includes itself)"), std::string::npos) << report;
        EXPECT_NE(report.find("   error type: a file includes itself, directly or through other files\n"),
                  std::string::npos) << report;
        EXPECT_NE(report.find("ERROR on reading a line:  file \"election.in\", line #4\n"), std::string::npos)
            << report;
        EXPECT_EQ(report.find("line #5"), std::string::npos) << "reading went on: " << report;
        EXPECT_EQ(h.election().loadOk, 0);
    }
}

// The same file may be included twice one after the other: only nesting is refused.
TEST(Reader, AFileMayBeIncludedTwiceInTurn) {
    LoadHarness h;
    h.write("election.in", kAb + ".INCLUDE more.in\n.INCLUDE more.in\n");
    h.write("more.in", "1) A\n");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().ballots.validCount, 2);
}

// Relative paths in any nested file start from the folder of the election file, not from the
// folder the program runs in nor from the nested file's own folder; they are quoted as written.
TEST(Reader, RelativePathsStartFromTheElectionFilesFolder) {
    LoadHarness h;
    std::filesystem::create_directories(h.folder() / "precincts");
    h.write("election.in", kAb + ".INCLUDE precincts/north.in\n");
    h.write("precincts/north.in", "1) A\n.INCLUDE south.in\n");
    h.write("south.in", "2) B\n");
    ASSERT_NE(std::filesystem::current_path(), h.folder());
    EXPECT_EQ(h.load(), kLoadOk) << h.report();
    EXPECT_EQ(h.election().ballots.validCount, 2);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "(Reading file \"precincts/north.in\"...)\n"
              "(Reading file \"south.in\"...)\n"
              "(Finished reading file \"south.in\".)\n"
              "(Finished reading file \"precincts/north.in\".)\n"
              "(Finished reading file \"election.in\".)\n"
              "\nBallot Verification Successful.\n");
}

TEST(Reader, AFormatWithoutRankingsFailsAfterReading) {
    LoadHarness h;
    h.write("election.in", kAb + ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE\n1, 1, A\n");
    EXPECT_EQ(h.load(), kLoadFailed);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "(Finished reading file \"election.in\".)\n"
              "Error: Bad \".BALLOT-FORMAT-FIELDS\" command.  You must specify\n"
              "where the rankings are if you use this command.\n");
}

TEST(Reader, ACancelledDialogLeavesAnEmptyReport) {
    LoadHarness h;
    h.write("loadrep.out", "from an earlier load\n");
    h.write("election.in", kAb + "1) A\n");
    EXPECT_EQ(h.loadCancelled(), kLoadCancelled);
    EXPECT_EQ(h.report(), "");
    EXPECT_EQ(h.election().ballots.validCount, 0);
}

TEST(Reader, VacancyRecountReadsOnlyThatCandidatesFinalPile) {
    LoadHarness h;
    h.write("election.in", kAb +
                               ".CAMBRIDGE-VACANCY-RECOUNT B\n"
                               "1) A, B\n"
                               ".FINAL-PILE A\n"
                               "2) A\n"
                               ".FINAL-PILE B\n"
                               "3) B, A\n"
                               "4) A, B\n"
                               ".FINAL-PILE A\n"
                               "5) Q\n");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().ballots.validCount, 2);
    EXPECT_STREQ(h.election().ballots.first()->id, "3");
    EXPECT_STREQ(h.election().ballots.last()->id, "4");
}

}  // namespace
