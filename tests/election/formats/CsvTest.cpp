// CSV cast vote records read through .BALLOTS-FROM CSV: IDs and rank columns, skipped ranks,
// overvote and write-in marks, the layout options (weights, delimiters), quoting, and bad rows.
#include <gtest/gtest.h>

#include <string>

#include "election/LoadHarness.h"
#include "election/formats/FormatsHarness.h"

namespace {

// The candidates come first in an election file because the CSV reader refuses to run without
// them. A cell may give either the code or the name: "b" and "ann archer" both find their
// candidate.
const std::string kCandidates =
    ".CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n.CANDIDATE C, \"Cleo Cruz\"\n";

// One row of a table, shared by two tests that read want differently: RowsBecomeBallots compares
// it with the whole text of the stored ballots, BadRowsAreReportedWithTheirLine with the start of
// the report after its opening line.
struct Case {
    const char* name;
    // Starts with a space when not empty, since it is appended directly to the closing quote of
    // the file name.
    std::string options;  // after the file name
    std::string csv;
    std::string want;  // the stored ballots, or the error lines of the load report
};

// Blank cells at the end of a row are harmless, but a blank before a later ranking is a skipped
// rank: "1,Ann Archer,,Ben Baker" keeps A, drops Ben Baker and is marked invalid. An overvote
// instead ends the ballot without a mark, so "1,A,overvote,B" stores a valid A. A row left with no
// ranking at all is stored as invalid, not dropped.
TEST(Csv, RowsBecomeBallots) {
    // A weight of 1 shows no value in the expected text, as storedBallots() prints the value just
    // where it differs from 1; hence row 2 of WeightColumn is plain "2) C". In
    // WeightColumnAfterTheRanks, RANKS 2 stops the ranks at R2, which keeps the W column out of
    // them, and the option's "w" finds the header "W".
    const Case cases[] = {
        {"NamesInRankOrder", "",
         "ID,Rank 1,Rank 2,Rank 3\n7,Ann Archer,Ben Baker,\n8,Cleo Cruz,,\n", "7) A, B\n8) C\n"},
        {"NamesAndCodesIgnoreCase", "", "ID,R1,R2\n1,ann archer,b\n", "1) A, B\n"},
        {"SkippedRankInvalidates", "", "ID,R1,R2,R3\n1,Ann Archer,,Ben Baker\n2,,Ann Archer,\n",
         "1) A [invalid]\n2)  [invalid]\n"},
        {"EmptyRowIsInvalid", "", "ID,R1,R2\n1,,\n2,B,A\n", "1)  [invalid]\n2) B, A\n"},
        {"OvervoteEndsTheBallot", "", "ID,R1,R2,R3\n1,A,overvote,B\n2,Overvote,A,\n3,B,A,C\n",
         "1) A\n2)  [invalid]\n3) B, A, C\n"},
        {"WriteInIsACandidateOfItsOwn", "", "ID,R1,R2\n1,Write-in,A\n2,B,write-in\n",
         "1) WRITE-IN, A\n2) B, WRITE-IN\n"},
        {"OwnMarks", " BLANK \"undervote\" OVERVOTE \"OV\" WRITE-IN \"UWI\"",
         "ID,R1,R2,R3\n1,A,undervote,\n2,UWI,OV,A\n3,A,undervote,B\n",
         "1) A\n2) WRITE-IN\n3) A [invalid]\n"},
        {"ColumnsByName", " ID-COLUMN \"Ballot\" FIRST-RANK \"Choice 1\" RANKS 2",
         "Precinct,Choice 1,Choice 2,Ballot,Notes\nP1,A,B,x-1,seen\nP2,C,,x-2,\n",
         "x-1) A, B\nx-2) C\n"},
        {"QuotedCells", "", "ID,R1,R2\n\"7,1\",\"Ann Archer\", \"B\" \r\n\"8\"\"\",C,\n",
         "7,1) A, B\n8\") C\n"},
        {"QuotedLineEndInACell", "", "ID,\"Rank\n1\",R2\n1,A,B\n", "1) A, B\n"},
        {"ShortRowsAndBlankLines", "", "ID,R1,R2,R3\n1,A\n\n2,B,C\n", "1) A\n2) B, C\n"},
        {"ByteOrderMark", "", "\xEF\xBB\xBFID,R1\n1,A\n", "1) A\n"},
        {"NoLineFeedAtTheEnd", "", "ID,R1,R2\n1,A,\"B\"", "1) A, B\n"},
        {"WeightColumn", " ID-COLUMN ID WEIGHT-COLUMN \"Weight\"",
         "Weight,ID,R1,R2\n2.5,1,A,B\n1,2,C,\n 0.25 ,3,B,\n12,4,A,\n",
         "1) A, B [value 2.5]\n2) C\n3) B [value 0.25]\n4) A [value 12]\n"},
        {"WeightColumnAfterTheRanks", " RANKS 2 WEIGHT-COLUMN w", "ID,R1,R2,W\n1,B,A,3\n",
         "1) B, A [value 3]\n"},
        {"SemicolonDelimiter", " DELIMITER \";\"", "ID;R1;R2\n\"1;a\";A;B\n2,x; C ;\n",
         "1;a) A, B\n2,x) C\n"},
        {"TabDelimiter", " DELIMITER TAB", "ID\tR1\tR2\n1\tAnn Archer\tBen Baker\n2\t\"C\"\t\n",
         "1) A, B\n2) C\n"},
        {"DelimiterAndWeight", " DELIMITER | WEIGHT-COLUMN W FIRST-RANK R1", "ID|W|R1\n1|2|A\n",
         "1) A [value 2]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness for each case, so that no ballots or report lines carry over from the
        // case before.
        LoadHarness h;
        h.write("cvr.csv", c.csv);
        h.write("election.in", kCandidates + ".BALLOTS-FROM CSV \"cvr.csv\"" + c.options + "\n");
        (void)h.load();
        // The stored text is what decides; the report is printed on a mismatch to show how the
        // load went.
        EXPECT_EQ(storedBallots(h.election()), c.want) << h.report();
    }
}

// The ballot rules act on the rankings of a ballot file as on those of a ballot line.
TEST(Csv, BallotRulesActOnTheRows) {
    // The rules line goes between the candidates and .BALLOTS-FROM, so it is in force when the
    // rows are read.
    const struct {
        const char* name;
        const char* rules;
        const char* want;
    } cases[] = {
        {"SkippedRankingsPassOverOne", ".SKIPPED-RANKINGS 1\n",
         "1) A, B\n2) A\n3) B\n4) B, A, B, C\n"},
        {"UnnamedOvervoteSkipped", ".OVERVOTE SKIP-RANK\n",
         "1) A [invalid]\n2) A [invalid]\n3) B, C\n4) B, A, B, C\n"},
        {"OvervoteExhausts", ".OVERVOTE EXHAUST\n",
         "1) A [invalid]\n2) A [invalid]\n3) B\n4) B, A, B, C\n"},
        {"RepeatedExhausts", ".REPEATED-CANDIDATE EXHAUST\n",
         "1) A [invalid]\n2) A [invalid]\n3) B\n4) B, A\n"},
        {"MaxRankings", ".MAX-RANKINGS 1\n", "1) A\n2) A\n3) B\n4) B\n"},
    };
    // Ballot 1 skips one rank, ballot 2 skips two in a row, ballot 3 has an overvote between two
    // rankings and ballot 4 ranks B twice. With .SKIPPED-RANKINGS 1, ballot 1 passes over its
    // blank and gives "A, B", while ballot 2 ends at its two blanks and gives a valid "A". With
    // .MAX-RANKINGS 1 both are a valid "A", because their blanks come after the one ranking that
    // counts.
    const std::string csv = "ID,R1,R2,R3,R4\n1,A,,B,\n2,A,,,C\n3,B,overvote,C,\n4,B,A,B,C\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("cvr.csv", csv);
        h.write("election.in", kCandidates + c.rules + ".BALLOTS-FROM CSV cvr.csv\n");
        // Invalid ballots do not fail the load: three of these cases expect some and still get
        // kLoadOk.
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        EXPECT_EQ(storedBallots(h.election()), c.want);
    }
}

// Rows 1 and 3 write the mark in different case and must still share one added candidate, which
// makes 4 with the three of kCandidates.
TEST(Csv, TheWriteInCandidateIsAddedOnceAndReported) {
    LoadHarness h;
    h.write("cvr.csv", "ID,R1\n1,write-in\n2,A\n3,Write-In\n");
    h.write("election.in", kCandidates + ".BALLOTS-FROM CSV cvr.csv\n");
    ASSERT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().candidates.realCount(), 4);
    const std::string report = h.report();
    // The expected text stops just before the digest, so the test does not depend on its value.
    // Because the lines are matched as one string, the added candidate must be reported between
    // the opening and the closing line, with nothing else among them.
    EXPECT_NE(report.find("(Reading CSV ballot file \"cvr.csv\"...)\n"
                          "Write-ins the ballot file does not name count for:\n"
                          "    .CANDIDATE WRITE-IN, \"Write-in\"\n"
                          "(Finished reading ballot file \"cvr.csv\": 3 ballots, SHA-256 "),
              std::string::npos)
        << report;
}

// The election file already defines WRITE-IN, so the reader must use that candidate and add none:
// the count is 3 + 1 = 4, not 5.
TEST(Csv, AWriteInCandidateOfTheElectionFileTakesTheWriteIns) {
    LoadHarness h;
    h.write("cvr.csv", "ID,R1\n1,write-in\n");
    h.write("election.in",
            kCandidates + ".WRITE-IN WRITE-IN, \"Others\"\n.BALLOTS-FROM CSV cvr.csv\n");
    ASSERT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().candidates.realCount(), 4);
    EXPECT_EQ(storedBallots(h.election()), "1) WRITE-IN\n");
}

TEST(Csv, BadRowsAreReportedWithTheirLine) {
    // The weight cases separate form from range: "-1" and "1.5.2" are refused as no number, while
    // "0.0" and "1000000000.5" are well formed and fail the limits. The weight of 400 nines is
    // beyond what a double can hold, yet must be reported as too large; its record contents are
    // cut to 200 characters and "...".
    const Case cases[] = {
        {"UnknownName", "", "ID,R1,R2\n1,A,B\n2,A,Zed\n",
         "ERROR in ballot file \"cvr.csv\", line #3:\n  record contents: \"2,A,Zed\"\n   error type: the cell \"Zed\" under \"R2\" names no candidate, and is no blank, overvote or write-in mark\n"},
        {"EmptyId", "", "ID,R1\n,A\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \",A\"\n   error type: the ballot ID is empty\n"},
        {"TooManyCells", "", "ID,R1\n1,A,B\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \"1,A,B\"\n   error type: the row has 3 cells, the header row 2\n"},
        {"UnclosedQuote", "", "ID,R1\n1,\"A\n2,B\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \"1,\"A\n2,B\n\"\n   error type: a quoted cell has no closing double quote\n"},
        {"TextAfterQuote", "", "ID,R1\n1,\"A\"x\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \"1,\"A\"x\"\n   error type: text follows the closing double quote of a cell\n"},
        {"MissingIdColumn", " ID-COLUMN Ballot", "ID,R1\n1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #1:\n  record contents: \"ID,R1\"\n   error type: the header row has no column \"Ballot\" for the ballot IDs\n"},
        {"TooFewRankColumns", " RANKS 3", "ID,R1,R2\n1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #1:\n  record contents: \"ID,R1,R2\"\n   error type: the header row has 2 columns from the first rank on, not 3\n"},
        {"WeightNotANumber", " ID-COLUMN ID WEIGHT-COLUMN W", "W,ID,R1\n1,1,A\n1.5.2,2,A\n",
         "ERROR in ballot file \"cvr.csv\", line #3:\n  record contents: \"1.5.2,2,A\"\n   error type: the weight \"1.5.2\" under \"W\" is no number such as 1 or 2.5\n"},
        {"WeightEmpty", " ID-COLUMN ID WEIGHT-COLUMN W", "W,ID,R1\n,1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \",1,A\"\n   error type: the weight \"\" under \"W\" is no number such as 1 or 2.5\n"},
        {"WeightNegative", " ID-COLUMN ID WEIGHT-COLUMN W", "W,ID,R1\n-1,1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \"-1,1,A\"\n   error type: the weight \"-1\" under \"W\" is no number such as 1 or 2.5\n"},
        {"WeightTooLarge", " ID-COLUMN ID WEIGHT-COLUMN W", "W,ID,R1\n1000000000.5,1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \"1000000000.5,1,A\"\n   error type: a ballot weight must not exceed 1000000000\n"},
        {"WeightZero", " ID-COLUMN ID WEIGHT-COLUMN W", "W,ID,R1\n1,1,A\n0.0,2,B\n",
         "ERROR in ballot file \"cvr.csv\", line #3:\n  record contents: \"0.0,2,B\"\n   error type: a ballot weight must be more than 0\n"},
        {"WeightBeyondADouble", " ID-COLUMN ID WEIGHT-COLUMN W",
         "W,ID,R1\n" + std::string(400, '9') + ",1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \"" +
             std::string(200, '9') +
             "...\"\n   error type: a ballot weight must not exceed 1000000000\n"},
        {"MissingWeightColumn", " WEIGHT-COLUMN W", "ID,R1\n1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #1:\n  record contents: \"ID,R1\"\n   error type: the header row has no column \"W\" for the ballot weights\n"},
        {"WeightAmongTheRanks", " WEIGHT-COLUMN W", "ID,R1,W\n1,A,2\n",
         "ERROR in ballot file \"cvr.csv\", line #1:\n  record contents: \"ID,R1,W\"\n   error type: the weight column is one of the rank columns\n"},
        {"WeightIsTheId", " ID-COLUMN W WEIGHT-COLUMN W", "W,R1\n1,A\n",
         "ERROR in ballot file \"cvr.csv\", line #1:\n  record contents: \"W,R1\"\n   error type: the weight column is the ballot ID column\n"},
        {"OtherDelimiterRowTooLong", " DELIMITER ;", "ID;R1\n1;A;B\n",
         "ERROR in ballot file \"cvr.csv\", line #2:\n  record contents: \"1;A;B\"\n   error type: the row has 3 cells, the header row 2\n"},
        {"Empty", "", "",
         "ERROR in ballot file \"cvr.csv\", the end of the file:\n   error type: the file holds no header row\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("cvr.csv", c.csv);
        h.write("election.in", kCandidates + ".BALLOTS-FROM CSV \"cvr.csv\"" + c.options + "\n");
        // Even one bad row refuses the file as a whole, including where good rows come before it,
        // as in UnknownName.
        EXPECT_EQ(h.load(), kLoadBadBallotFile);
        const std::string head = "(Reading CSV ballot file \"cvr.csv\"...)\n";
        const std::string report = h.report();
        const std::size_t at = report.find(head);
        // Must stop the case here: npos plus the length of head would wrap round to a small
        // offset, and the comparison below would then look at the wrong part of the report.
        ASSERT_NE(at, std::string::npos) << report;
        // Compares as many characters as want has, starting right after the opening line. The
        // error must therefore be the first thing reported, while whatever follows it is left
        // open.
        EXPECT_EQ(report.substr(at + head.size(), c.want.size()), c.want);
    }
}

TEST(Csv, OptionsAndCandidatesAreChecked) {
    struct WordCase {
        std::string lines;
        LoadStatus status;
        // A part of the report, found anywhere in it.
        std::string inReport;
    };
    // The term reported is the word at fault: the option itself when its value is absent
    // ("RANKS"), otherwise the value ("0"). A letter, a digit, a space and a pair of characters
    // are all refused as delimiters. The last case has good words but no candidates, so it fails
    // as a bad ballot file, not as a bad word.
    const WordCase cases[] = {
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv COLOR red\n", kLoadBadWord, "term:  \"COLOR\"\n"},
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv RANKS\n", kLoadBadWord, "term:  \"RANKS\"\n"},
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv RANKS 0\n", kLoadBadWord, "term:  \"0\"\n"},
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv DELIMITER x\n", kLoadBadWord, "term:  \"x\"\n"},
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv DELIMITER 7\n", kLoadBadWord, "term:  \"7\"\n"},
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv DELIMITER \";;\"\n", kLoadBadWord,
         "term:  \";;\"\n"},
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv DELIMITER \" \"\n", kLoadBadWord,
         "term:  \" \"\n"},
        {kCandidates + ".BALLOTS-FROM CSV cvr.csv WEIGHT-COLUMN\n", kLoadBadWord,
         "term:  \"WEIGHT-COLUMN\"\n"},
        {".BALLOTS-FROM CSV cvr.csv\n", kLoadBadBallotFile,
         "ERROR in ballot file \"cvr.csv\", its header:\n   error type: a CSV ballot file needs the candidates defined before the .BALLOTS-FROM line\n"},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.lines);
        LoadHarness h;
        // A file that reads well with the default layout, so the failure has to come from the
        // lines of the election file.
        h.write("cvr.csv", "ID,R1\n1,A\n");
        h.write("election.in", c.lines);
        EXPECT_EQ(h.load(), c.status);
        EXPECT_NE(h.report().find(c.inReport), std::string::npos) << h.report();
    }
}

}  // namespace
