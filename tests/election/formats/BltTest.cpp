// BLT ballot files read through .BALLOTS-FROM: what each kind of ballot line becomes, the
// candidates, seats and title the file brings, the load report with the file's digest, bad
// records, and the round trip election file -> BLT -> election file.
#include <gtest/gtest.h>

#include <string>

#include "election/LoadHarness.h"
#include "election/formats/BallotFormats.h"
#include "election/formats/FormatsHarness.h"

namespace {

// Feeds small BLT files through a .BALLOTS-FROM directive and checks what the load leaves behind.
// Each scenario writes its files into its own LoadHarness, loads election.in, then compares the
// stored ballots, the election's rules and candidates, or the text of the report. The tables of
// cases hold ballot lines or whole files next to the result they must give, so a new rule of the
// format is usually one more row. The last test chains three elections, where the text written out
// from one is the input of the next, and there each write must come before the count.
const std::string kNames = "0\n\"Ann Archer\"\n\"Ben Baker\"\n\"Cleo Cruz\"\n\"Town council\"\n";

// One row is one small ballot file. The expected text has a line for each stored ballot: its ID,
// then its ranks parted by commas, with "=" between candidates who share a rank, and a note in
// brackets for an invalid ballot or a value other than 1.
struct Case {
    const char* name;
    std::string ballots;  // ballot lines of a BLT file of 3 candidates and 1 seat
    std::string want;     // the stored ballots
};

TEST(Blt, BallotLines) {
    // A ballot without an ID in parentheses is known by its place among the ballots, not by its
    // line: in IdInParentheses the second ballot is "2" although the first is "A-17", and in
    // BlankLinesAndCarriageReturns the blank line takes no number. A "-" matters only when a
    // candidate follows it: "1 1 - 2 0" keeps candidate 1 and turns invalid, while "1 2 - - 0" is
    // a valid vote for 2.
    const Case cases[] = {
        {"Plain", "1 1 2 3 0\n", "1) 1, 2, 3\n"},
        {"WeightIsTheValue", "3 2 0\n2.5 1 0\n", "1) 2 [value 3]\n2) 1 [value 2.5]\n"},
        {"EqualRankingsShareARank", "1 1=2 3 0\n1 3 = 1 0\n", "1) 1 = 2, 3\n2) 3 = 1\n"},
        {"SkippedRankingInvalidatesTheBallot", "1 1 - 2 0\n", "1) 1 [invalid]\n"},
        {"LeadingSkipInvalidatesTheBallot", "1 - 2 0\n", "1)  [invalid]\n"},
        {"TrailingSkipsAreUnusedRanks", "1 2 - - 0\n", "1) 2\n"},
        {"EmptyBallotIsInvalid", "1 0\n", "1)  [invalid]\n"},
        {"RepeatedCandidateIsKept", "1 1 2 1 0\n", "1) 1, 2, 1\n"},
        {"IdInParentheses", "(A-17) 1 3 0\n1 2 0\n", "A-17) 3\n2) 2\n"},
        {"BlankLinesAndCarriageReturns", "1 1 0\r\n\r\n  1 2 0  \r\n", "1) 1\n2) 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        // The names text starts with the "0" line that ends the ballots, so the rows hold ballot
        // lines alone and the parts join into a complete file.
        h.write("c.blt", "3 1\n" + c.ballots + kNames);
        h.write("election.in", ".BALLOTS-FROM BLT \"c.blt\"\n");
        // Invalid ballots alone hold no votes: the load then fails in its checks.
        (void)h.load();
        EXPECT_EQ(storedBallots(h.election()), c.want);
    }
}

// The rules in force read a ballot file's ballots as they read ballot lines.
// The last line may end without a line feed; reading never runs past the file's end.
TEST(Blt, NoLineFeedAtTheEnd) {
    LoadHarness h;
    // The text stops right at the closing quote of the third name, so this file also has no title,
    // and the load must accept that too.
    h.write("c.blt", "3 1\n1 1 0\n0\n\"A\"\n\"B\"\n\"C\"");
    h.write("election.in", ".BALLOTS-FROM BLT \"c.blt\"\n");
    ASSERT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(storedBallots(h.election()), "1) 1\n");
    LoadHarness bad;
    // The file ends inside its header, straight after the last digit of the seats. 1721 is a seat
    // count within the allowed range, so the load has to fail for what is absent after it, not for
    // the number.
    bad.write("c.blt", "3 1721");
    bad.write("election.in", ".BALLOTS-FROM BLT \"c.blt\"\n");
    EXPECT_EQ(bad.load(), kLoadBadBallotFile);
}

TEST(Blt, TheElectionsRulesApply) {
    // The same two ballots are read under different rules, so a difference between rows comes from
    // the directive in front of .BALLOTS-FROM alone.
    struct RuleCase {
        const char* rules;
        const char* want;
        int position;  // of the first ballot after the load
    };
    // A position counts single candidates, not ranks, from 0. In "1 = 2, 3" candidates 1 and 2
    // stand at 0 and 1, so skipping the tied first choice leaves the ballot at position 2, on
    // candidate 3. The stored rankings stay whole in that case; only the position moves.
    const RuleCase cases[] = {
        {"", "1) 1 = 2, 3\n2) 3, 1\n", 0},
        {".VALID-BALLOTS NO-DUPLICATES\n", "1) 1 = 2, 3 [invalid]\n2) 3, 1\n", 0},
        {".COMPLY-WITH NEW-YORK-CITY\n", "1) 1 = 2, 3 [invalid]\n2) 3, 1\n", 0},
        {".COMPLY-WITH CAMBRIDGE\n", "1) 1 = 2, 3\n2) 3, 1\n",
         2},  // the tied first choice is skipped
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.rules);
        LoadHarness h;
        h.write("c.blt", "3 1\n1 1=2 3 0\n1 3 1 0\n" + kNames);
        h.write("election.in", std::string(c.rules) + ".BALLOTS-FROM BLT \"c.blt\"\n");
        (void)h.load();
        EXPECT_EQ(storedBallots(h.election()), c.want);
        // This has to stop the test when no ballot was stored, because the next line reads through
        // the pointer.
        ASSERT_NE(h.election().ballots.first(), nullptr);
        EXPECT_EQ(h.election().ballots.first()->position, c.position);
    }
}

TEST(Blt, TheFileBringsCandidatesSeatsTitleAndWithdrawals) {
    LoadHarness h;
    // The "-2" line withdraws the file's second candidate. Ben Baker still counts among the three
    // real candidates and stays on both ballots; the withdrawal shows only in his status and in
    // the number of excluded candidates.
    h.write("c.blt", "3 2\n-2\n1 1 2 0\n1 2 3 0\n" + kNames);
    h.write("election.in", ".BALLOTS-FROM BLT \"c.blt\"\n");
    ASSERT_EQ(h.load(), kLoadOk);
    Election& e = h.election();
    EXPECT_EQ(e.rules.numToElect, 2);
    ASSERT_EQ(e.titles.count(), 1);
    EXPECT_EQ(e.titles.at(0).view(), "Town council");
    ASSERT_EQ(e.candidates.realCount(), 3);
    EXPECT_EQ(e.candidates.get(5).name.view(), "Ben Baker");
    EXPECT_EQ(e.candidates.get(5).status, EXCLUDED);
    // The digest in the report below depends on each byte of the file, so a change to this test's
    // BLT text or to the shared names needs a newly computed digest.
    EXPECT_EQ(e.numExcluded, 1);
    // sha256sum of the BLT file above.
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "(Reading BLT ballot file \"c.blt\"...)\n"
              "Candidates taken from the ballot file:\n"
              "    .CANDIDATE 1, \"Ann Archer\"\n"
              "    .CANDIDATE 2, \"Ben Baker\"\n"
              "    .CANDIDATE 3, \"Cleo Cruz\"\n"
              "(Finished reading ballot file \"c.blt\": 2 ballots, SHA-256 "
              "97a4c1f6137f135b0083e85051a3ae71e4c301133259a4d3ede3e03591c9e5df)\n"
              "(Finished reading file \"election.in\".)\n"
              "\nBallot Verification Successful.\n");
}

// The election file's own .ELECT and .TITLE must win whether they stand before or after the
// directive. When they come first, the ballot file must not overwrite them; when they come last,
// they must replace what it brought, and the title must not become a second one.
TEST(Blt, TheElectionFileOverridesSeatsAndTitleAndNamesTheCandidates) {
    for (const char* order : {"before", "after"}) {
        SCOPED_TRACE(order);
        LoadHarness h;
        h.write("c.blt", "3 2\n1 1 2 0\n1 3 0\n" + kNames);
        const std::string own = ".ELECT 1\n.TITLE Our count\n";
        // The candidates are listed in another order than in the ballot file, so that matching by
        // place would be noticed. The line "1 1 2 0" means Ann and Ben, which gives "A, B"; taken
        // by place it would give "C, A".
        const std::string candidates =
            ".CANDIDATE C, \"Cleo Cruz\"\n.CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n";
        const std::string directive = ".BALLOTS-FROM BLT \"c.blt\"\n";
        h.write("election.in", std::string(order) == "before" ? own + candidates + directive
                                                              : candidates + directive + own);
        ASSERT_EQ(h.load(), kLoadOk);
        EXPECT_EQ(h.election().rules.numToElect, 1);
        ASSERT_EQ(h.election().titles.count(), 1);
        EXPECT_EQ(h.election().titles.at(0).view(), "Our count");
        // The file's candidates are the election's, matched by name.
        EXPECT_EQ(storedBallots(h.election()), "1) A, B\n2) C\n");
        EXPECT_EQ(h.report().find("Candidates taken"), std::string::npos);
    }
}

// The error is compared as the beginning of what follows the two reading lines, so a row may stop
// early, as NulByte does just before the zero byte.
struct BadCase {
    const char* name;
    std::string blt;
    std::string error;  // the lines after "(Reading BLT ballot file ...)"
};

TEST(Blt, BadRecordsAreReportedWithTheirPlace) {
    const BadCase cases[] = {
        {"NoHeader", "",
         "ERROR in ballot file \"c.blt\", the end of the file:\n   error type: the file holds no line of candidates and seats\n"},
        {"BadHeader", "3\n",
         "ERROR in ballot file \"c.blt\", line #1:\n  record contents: \"3\"\n   error type: the first line must give the number of candidates and of seats\n"},
        {"NoSeats", "3 0\n0\n" + kNames.substr(2),
         "ERROR in ballot file \"c.blt\", line #1:\n  record contents: \"3 0\"\n   error type: the number of seats must be from 1 to 32767\n"},
        {"CandidateOutOfRange", "3 1\n1 1 0\n\n1 4 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #4:\n  record contents: \"1 4 0\"\n   error type: candidate number 4 is not one of the 3 candidates\n"},
        {"NoEndingZero", "3 1\n1 1 2\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"1 1 2\"\n   error type: a ballot line must end with 0\n"},
        {"TextAfterTheZero", "3 1\n1 1 0 2\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"1 1 0 2\"\n   error type: there is text after the 0 that ends the ballot\n"},
        {"DanglingEquals", "3 1\n1 1= 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"1 1= 0\"\n   error type: \"=\" must stand between two candidates\n"},
        {"NegativeWeight", "3 1\n1 1 0\n-1 1 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #3:\n  record contents: \"-1 1 0\"\n   error type: a ballot line must start with its weight, a number such as 1 or 2.5\n"},
        {"BadWeight", "3 1\n1 1 0\nx 1 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #3:\n  record contents: \"x 1 0\"\n   error type: a ballot line must start with its weight, a number such as 1 or 2.5\n"},
        {"NoWeight", "3 1\n1 1 0\n0 2 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #3:\n  record contents: \"0 2 0\"\n   error type: a ballot weight must be more than 0 (a line \"0\" alone ends the ballots)\n"},
        {"NoWeightAsADecimal", "3 1\n(b1) 0.000 1 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"(b1) 0.000 1 0\"\n   error type: a ballot weight must be more than 0 (a line \"0\" alone ends the ballots)\n"},
        {"WeightBeyondADouble", "3 1\n" + std::string(400, '9') + " 1 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"" + std::string(200, '9') +
             "...\"\n   error type: a ballot weight must not exceed 1000000000\n"},
        {"WeightBelowADouble", "3 1\n0." + std::string(400, '0') + "1 1 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"0." +
             std::string(198, '0') +
             "...\"\n   error type: a ballot weight must be more than 0 (a line \"0\" alone ends the ballots)\n"},
        {"BadWithdrawn", "3 1\n-4\n1 1 0\n" + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"-4\"\n   error type: a withdrawn candidate must be a number from -1 to -3\n"},
        {"NoEndOfBallots", "3 1\n1 1 0\n",
         "ERROR in ballot file \"c.blt\", the end of the file:\n   error type: the file ends before the 0 line that ends the ballots\n"},
        {"MissingNames", "3 1\n1 1 0\n0\n\"Ann\"\n",
         "ERROR in ballot file \"c.blt\", the end of the file:\n   error type: the file names 1 of its 3 candidates\n"},
        {"UnclosedName", "3 1\n1 1 0\n0\n\"Ann\n",
         "ERROR in ballot file \"c.blt\", line #4:\n  record contents: \"\"Ann\"\n   error type: a name has no closing double quote\n"},
        {"TextAfterTheTitle", "3 1\n1 1 0\n" + kNames + "\"more\"\n",
         "ERROR in ballot file \"c.blt\", line #8:\n  record contents: \"\"more\"\"\n   error type: there is text after the title\n"},
        {"ControlCharacterInAName", "3 1\n1 1 0\n0\n\"A\"\n\"B\x01\"\n\"C\"\n",
         "ERROR in ballot file \"c.blt\", line #5:\n  record contents: \"\"B\x01\"\"\n   error type: a name or the title holds a control character\n"},
        {"NulByte", std::string("3 1\n1 1\0 0\n", 11) + kNames,
         "ERROR in ballot file \"c.blt\", line #2:\n  record contents: \"1 1"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("c.blt", c.blt);
        h.write("election.in", ".TITLE t\n.BALLOTS-FROM BLT \"c.blt\"\n");
        EXPECT_EQ(h.load(), kLoadBadBallotFile);
        const std::string head =
            "(Reading file \"election.in\"...)\n(Reading BLT ballot file \"c.blt\"...)\n";
        const std::string tail =
            "ERROR on reading a line:  file \"election.in\", line #2\n"
            "  line contents: \".BALLOTS-FROM BLT \"c.blt\"\"\n"
            "   error type: a ballot file could not be read (the error above says where)\n"
            "(Finished reading file \"election.in\".)\n";
        const std::string report = h.report();
        EXPECT_EQ(report.substr(0, head.size() + c.error.size()), head + c.error);
        // Taking the smaller size keeps the subtraction from wrapping below zero: a report shorter
        // than the expected ending is then compared whole and fails as a mismatch, where substr
        // would otherwise throw.
        EXPECT_EQ(report.substr(report.size() - std::min(report.size(), tail.size())), tail);
    }
}

TEST(Blt, DirectiveWords) {
    // A null word means that the report is not searched for an unrecognized word. An empty word is
    // different: it expects the message with nothing between its quotes.
    struct WordCase {
        const char* line;
        LoadStatus status;
        const char* word;
    };
    // When the file name is left out, the word named is the last one present, "BLT". A name with
    // no closing quote is reported with its opening quote. A ballot file that does not exist gives
    // the open failure, not the status of a bad ballot file. The last row shows that case does not
    // matter and that the name may go without quotes.
    const WordCase cases[] = {
        {".BALLOTS-FROM", kLoadBadWord, ""},
        {".BALLOTS-FROM XML \"c.blt\"", kLoadBadWord, "XML"},
        {".BALLOTS-FROM BLT", kLoadBadWord, "BLT"},
        {".BALLOTS-FROM BLT \"c.blt\" extra", kLoadBadWord, "extra"},
        {".BALLOTS-FROM BLT \"c.blt", kLoadBadWord, "\"c.blt"},
        {".BALLOTS-FROM BLT \"missing.blt\"", kLoadOpenFailed, nullptr},
        {".ballots-from blt c.blt", kLoadOk, nullptr},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.line);
        LoadHarness h;
        h.write("c.blt", "3 1\n1 1 0\n" + kNames);
        h.write("election.in", std::string(c.line) + "\n");
        EXPECT_EQ(h.load(), c.status);
        if (c.word != nullptr) {
            EXPECT_NE(h.report().find("   error type: did not recognize a word or term:  \"" +
                                      std::string(c.word) + "\"\n"),
                      std::string::npos)
                << h.report();
        }
    }
}

// An election with ties, ballot values, an excluded candidate and an invalid ballot, counted
// from its own file, from the BLT written from it, and from the election file written from
// that BLT: every round of election.out is the same.
TEST(Blt, RoundTripCountsTheSame) {
    // Ballot 6 is the invalid one, through the empty rank between A and B. Ballots 2 and 7 hold
    // the ties, and ballots 4 and 5 rank the excluded E, so the exclusion must survive both
    // formats for the counts to agree.
    const std::string election =
        ".TITLE Round trip\n.ELECT 2\n"
        ".CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n.CANDIDATE C, \"Cleo Cruz\"\n"
        ".CANDIDATE D, \"Dan Drew\"\n.CANDIDATE E, \"Eve Ebb\"\n.EXCLUDE-CANDIDATE E\n"
        ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
        "1, 4, A, B, C\n2, 3, B = C, A\n3, 2, C, D\n4, 2, D, E, B\n5, 1, E, A\n6, 1, A, , B\n"
        "7, 3, D = A\n8, 1, B\n";
    // Each election is written out after its load and before its count, which changes the
    // values of the ballots it moves.
    std::string error;
    // Loads, writes, reads the written text back and only then counts, returning the count's
    // report. The checks inside are EXPECT because the ASSERT macros need a function that returns
    // nothing.
    auto countWriting = [&error](LoadHarness& h, bool blt, std::string& written) {
        EXPECT_EQ(h.load(), kLoadOk);
        const std::string path = (h.folder() / "written").string();
        EXPECT_TRUE(blt ? writeBlt(h.election(), path, error)
                        : writeElectionFile(h.election(), path, error))
            << error;
        written = golden::readFile(path);
        (void)h.count().tally();
        return h.report("election.out");
    };
    std::string blt;
    std::string back;
    std::string unused;
    LoadHarness first;
    first.write("election.in", election);
    const std::string original = countWriting(first, true, blt);
    LoadHarness second;
    second.write("c.blt", blt);
    // Seats, title, names and the exclusion are all left to the BLT here, so anything the writer
    // dropped would show as a different count.
    second.write("election.in", ".BALLOTS-FROM BLT \"c.blt\"\n");
    EXPECT_EQ(countWriting(second, false, back), original);
    LoadHarness third;
    third.write("election.in", back);
    // The BLT written this time is not compared; the write runs only because the helper makes one
    // for each election.
    EXPECT_EQ(countWriting(third, true, unused), original);
    // A counted election is not written: its ballots no longer hold their values.
    EXPECT_FALSE(writeBlt(third.election(), "/dev/null", error));
    EXPECT_EQ(error,
              "the election has been counted: its ballots no longer hold their loaded values");
}

}  // namespace
