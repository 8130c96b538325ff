// The election-file reader: continuation lines and line numbers, comments against directives,
// line ends and long lines, nested files, wildcards, files that include themselves, the format
// check and the cancelled dialog, each through a small election file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "election/FailingRead.h"
#include "election/LoadHarness.h"
#include "support/ScriptedOperations.h"

namespace {

const std::string kAb = ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n";

// Cuts the ID and its ") " off the stored ballot's text. The line end stays, so expected values
// end in "\n".
std::string rankingsOf(Election& e, const Ballot& b) {
    std::string text = b.asText(e.ballots.rankingsView(), e.candidates);
    return text.substr(text.find(") ") + 2);
}

// The progress window shows, with the count every 50 ballot lines, how much of the file the
// lines read so far take up.
TEST(Reader, TheProgressWindowShowsTheShareOfTheFileRead) {
    LoadHarness h;
    std::string text = kAb;
    std::size_t after50 = 0;
    for (int i = 1; i <= 120; ++i) {
        text += std::to_string(i) + ") A, B\n";
        if (i == 50) after50 = text.size();
    }
    std::size_t after100 = text.find("101)");
    h.write("election.in", text);
    ASSERT_EQ(h.load(), kLoadOk);
    // Shown before any line (no share yet), then at ballot lines 50 and 100.
    const std::vector<int> want = {-1, static_cast<int>(after50 * 100 / text.size()),
                                   static_cast<int>(after100 * 100 / text.size())};
    EXPECT_EQ(h.ops().progressPercents(), want);
}

// The count is shown again at every updateInterval-th step, and only there; an interval
// below one is one.
TEST(ProgressDialogSteps, RefreshEveryIntervalSteps) {
    // An interval of 5 refreshes at steps 5 and 10 of the 12, and one of 13 is not reached, which
    // leaves just the first showing.
    const struct {
        int interval;
        std::vector<int> refreshedAt;  // the steps, as the share of 100 bytes set before each
    } cases[] = {{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                 {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                 {5, {5, 10}},
                 {12, {12}},
                 {13, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("every " + std::to_string(c.interval));
        std::vector<int> percents;
        RecordingProgressDialog dialog("Reading in ballots...", c.interval, percents);
        dialog.show();
        for (int i = 1; i <= 12; ++i) {
            // Set before the step, with a total of 100, so the percent recorded at a refresh is
            // the number of the step that caused it.
            dialog.setBytes(static_cast<std::uint64_t>(i), 100);
            dialog.step();
        }
        std::vector<int> want = {-1};  // shown before any step
        want.insert(want.end(), c.refreshedAt.begin(), c.refreshedAt.end());
        EXPECT_EQ(percents, want);
        // Steps are counted whether or not they refresh the window.
        EXPECT_EQ(dialog.stepCount(), 12);
    }
}

// A total of 0 gives -1, no share known. The percent is cut, not rounded (999 of 1000 is 99), and
// held at 100 when more is done than the total. The last case has byte counts beyond 32 bits.
TEST(ProgressDialogShare, IsAPercentOfTheTotal) {
    const struct {
        std::uint64_t done, total;
        int want;
    } cases[] = {{0, 0, -1},
                 {0, 10, 0},
                 {5, 10, 50},
                 {999, 1000, 99},
                 {10, 10, 100},
                 {12, 10, 100},
                 {std::uint64_t{1} << 40, std::uint64_t{1} << 41, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
        HeadlessProgressDialog dialog("Reading in ballots...", 50);
        dialog.setBytes(c.done, c.total);
        EXPECT_EQ(dialog.percent(), c.want);
    }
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

// The quoted line shows how joining works: the backslash and line end become one blank, and the
// blanks that begin the next physical line are dropped. With the blank typed before the backslash,
// "B, \" followed by "Q" reads as "B,  Q" with two blanks. The indent before "2)" is dropped from
// the quote too.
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

// The file ends right after the backslash, so there is no line to join. The ballot must still be
// stored, and the blank left in the backslash's place must not show in its rankings.
TEST(Reader, ABackslashOnTheLastLineLeavesATrailingBlank) {
    LoadHarness h;
    h.write("election.in", kAb + "1) A, B\\");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().ballots.validCount, 1);
    EXPECT_EQ(rankingsOf(h.election(), *h.election().ballots.first()), "A, B\n");
}

// A "#" makes the line a comment even when a directive follows it, with or without blanks in
// front. Empty and blank lines are passed over, while an indented directive still counts, so the
// number to elect is 2.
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
    // The limit lies between the two halves of this test: 30 characters load and read back in
    // full, and a 31st fails the load.
    const std::string id30(30, '7');
    {
        LoadHarness h;
        h.write("election.in", kAb + id30 + ") A\n");
        EXPECT_EQ(h.load(), kLoadOk);
        EXPECT_EQ(h.election().ballots.first()->id(h.election().ballots.rankingsView()).str(),
                  id30.c_str());
    }
    LoadHarness h;
    // The long ID is on line #4, after the two candidates and ballot 1. The load ends there, so
    // ballot 2 is not stored.
    h.write("election.in", kAb + "1) B\n" + id30 + "8) A\n2) A\n");
    EXPECT_EQ(h.load(), kLoadIdTooLong);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "ERROR on reading a line:  file \"election.in\", line #4\n"
              "  line contents: \"" +
                  id30 +
                  "8) A\"\n"
                  "   error type: a prelim. info field was too long (max 10 chars)\n"
                  "(Finished reading file \"election.in\".)\n");
    EXPECT_EQ(h.election().ballots.validCount, 1);  // what came before the bad line stays
}

// Line ends of other systems, and a last line without a line end, read like LF lines.
TEST(Reader, CrLfAndAMissingLastLineEndReadLikeLf) {
    // The fourth and fifth entries are one ballot joined by a backslash. In the CRLF text the
    // backslash is followed by "\r\n", and it must still be seen as the last character of its
    // line.
    const std::string body[] = {".TITLE Town Vote",
                                ".CANDIDATE A, \"Ann\"",
                                ".CANDIDATE B, \"Ben\"",
                                "1) A, B \\",
                                "   = A",
                                "2) B"};
    std::string lf, crlf;
    for (const std::string& line : body) {
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    // The last entry ends in "\r\n", so taking off two characters leaves "2) B" as the end of the
    // file.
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
    // Each load had its own harness, so equal summaries mean that the kind of line end leaves no
    // trace in election.out.
    EXPECT_EQ(reports[0], reports[1]);
}

// A long physical line is read whole: its tail is never read as a line of its own.
TEST(Reader, LinesLongerThan499CharactersAreReadWhole) {
    // Grows by 6 characters at a time from 1, so it stops at 601 characters, with 201 choices.
    std::string rankings = "A";
    while (rankings.size() < 600) rankings += ", B, A";
    // The ends of the comment and the title look like ballot lines. If either line were cut and
    // its tail read separately, "9) A, B" or "7) B" could pass for a ballot and the counts below
    // would no longer be 2 valid and 0 invalid.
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

// A read error is never taken for the end of the file: the ballots after it would be lost.
TEST(Reader, AReadErrorFailsTheLoad) {
    std::string ballots;
    for (int i = 1; i <= 3000; ++i) ballots += std::to_string(i) + ") A\n";
    // The text up to ballot 1001, so its size is the number of bytes that hold exactly 1000 whole
    // ballots.
    const std::string first1000 = ballots.substr(0, ballots.find("1001) "));
    const std::string failed =
        "Failed to read file \"%s\" to its end: Input/output error.\n"
        "ERROR on reading a line:  file \"%s\", line #%d\n"
        "  line contents: \"\"\n"
        "   error type: a file could not be read to its end\n";
    // Fills the file name into both "%s" places and the line number into the "%d". The loop ends
    // because the names used here contain no "%s" themselves.
    auto failedAt = [&failed](const std::string& file, int line) {
        std::string text = failed;
        for (std::size_t at; (at = text.find("%s")) != std::string::npos;)
            text.replace(at, 2, file);
        return text.replace(text.find("%d"), 2, std::to_string(line));
    };
    {
        SCOPED_TRACE("in the election file");
        LoadHarness h;
        h.write("election.in", kAb + ballots);
        // The error comes after the candidates and 1000 ballots have been read. The line that
        // could not be read is therefore 2 + 1000 + 1 = 1003, and it is quoted as empty because
        // nothing of it was obtained.
        EXPECT_EQ(h.load("election.in",
                         failingAfter(h.path("election.in"), kAb.size() + first1000.size())),
                  kLoadReadFailed);
        EXPECT_EQ(h.report(), "(Reading file \"election.in\"...)\n" +
                                  failedAt("election.in", 1003) +
                                  "(Finished reading file \"election.in\".)\n");
        // Ballots read before the error stay in the store, so a count of valid ballots does not
        // show that a load succeeded. The status and loadOk do.
        EXPECT_EQ(h.election().ballots.validCount, 1000);
        EXPECT_EQ(h.election().loadOk, 0);
    }
    SCOPED_TRACE("in an included file");
    LoadHarness h;
    h.write("election.in", kAb + ".INCLUDE more.in\n0) B\n");
    h.write("more.in", ballots);
    EXPECT_EQ(h.load("election.in", failingAfter(h.path("more.in"), first1000.size())),
              kLoadReadFailed);
    EXPECT_EQ(h.report(), "(Reading file \"election.in\"...)\n(Reading file \"more.in\"...)\n" +
                              failedAt("more.in", 1001) + "(Finished reading file \"more.in\".)\n" +
                              "ERROR on reading a line:  file \"election.in\", line #3\n"
                              "  line contents: \".INCLUDE more.in\"\n"
                              "   error type: a file could not be read to its end\n"
                              "(Finished reading file \"election.in\".)\n");
    EXPECT_EQ(h.election().ballots.validCount, 1000);
}

// An editor's byte-order mark in front of a file is no part of its first line.
TEST(Reader, AByteOrderMarkIsSkippedInEveryFile) {
    // Left in place, the mark would stand before the dot of ".ELECT 2" in the main file and become
    // part of the first ballot's ID in the included one. The checks below cover both.
    const std::string mark = "\xEF\xBB\xBF";
    LoadHarness h;
    h.write("election.in", mark + ".ELECT 2\n" + kAb + ".INCLUDE more.in\n");
    h.write("more.in", mark + "1) A\n2) B\n");
    ASSERT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().rules.numToElect, 2);
    EXPECT_EQ(h.election().ballots.validCount, 2);
    EXPECT_EQ(h.election().ballots.invalidCount, 0);
    EXPECT_EQ(h.election().ballots.first()->id(h.election().ballots.rankingsView()).str(), "1");
}

// A line the reader has no memory for fails the load at that line, with the load going on
// to nothing else.
TEST(Reader, ALineThereIsNoMemoryForFailsTheLoad) {
    LoadHarness h;
    // The comment line is 2 MiB long, twice what the allocator below will grant, so even a line
    // whose content would be ignored needs room to be read.
    h.write("election.in", kAb + "1) A\n# " + std::string(2 << 20, '-') + "\n2) B\n");
    FileSource source;
    // Requests up to 1 MiB go to the real realloc, so the three short lines before the long one
    // load as usual and the failure falls on line #4.
    source.reallocate = [](void* block, std::size_t size) {
        return size > (1u << 20) ? nullptr : std::realloc(block, size);
    };
    EXPECT_EQ(h.load("election.in", source), kLoadNoMemory);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "ERROR on reading a line:  file \"election.in\", line #4\n"
              "  line contents: \"\"\n"
              "   error type: ran out of memory\n"
              "(Finished reading file \"election.in\".)\n");
    EXPECT_EQ(h.election().ballots.validCount, 1);
}

// 800,000 physical lines joined into one title are one line: the next line is numbered 4.
TEST(Reader, EightHundredThousandJoinedLinesAreOneLine) {
    std::string title = ".TITLE ";
    for (int i = 0; i < 800000; ++i) title += "x\\\n";
    LoadHarness h;
    h.write("election.in", kAb + title + "end\n4) Q\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    EXPECT_NE(h.report().find("line #4\n  line contents: \"4) Q\""), std::string::npos);
    ASSERT_EQ(h.election().titles.count(), 1);
    // Each joined line gives its "x" and the blank that replaces the backslash, and "end" adds 3,
    // so the length is 1,600,003.
    EXPECT_EQ(h.election().titles.at(0).length(), 800000u * 2 + 3);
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
    // Ballot 5 came before the bad line. Ballot 7 in the included file and ballot 1 after the
    // .INCLUDE are not read.
    EXPECT_EQ(h.election().ballots.validCount, 1);
}

// After a failed load the report is complete on disk at once, not only when the election goes.
TEST(Reader, AFailedLoadLeavesItsReportReadable) {
    LoadHarness h;
    h.write("election.in", kAb + "1) Q\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    // Read from the folder while h and its election still exist, so text still held in a buffer
    // would be absent here.
    std::string onDisk = golden::readFile(h.folder() / "loadrep.out");
    EXPECT_NE(
        onDisk.find(
            "   error type: did not recognize a word or term:  \"Q\"\n(Finished reading file"),
        std::string::npos)
        << onDisk;
}

// A file that cannot be opened gets no "(Reading file" line of its own. The failure is reported
// first by name and then as an error of the line that asked for the file.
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

// b1.in exists and matches the pattern, so the count of 1 shows that its ballot was left out. It
// also shows that the load went on to the ballot after the directive.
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
    // The second case writes the path as "./election.in", so the check has to recognise the same
    // file under another spelling. The third goes through a .TEST election, so the files being
    // read must be known across nested elections as well.
    struct Case {
        const char* name;
        const char* directive;  // in election.in
        const char* other;      // other.in
    } cases[] = {
        {"Directly", ".INCLUDE election.in\n", ""},
        {"ThroughAnotherFile", ".INCLUDE other.in\n", "2) B\n.USE ./election.in\n"},
        {"ThroughATestElection", ".TEST other.in\n",
         ".CANDIDATE A, \"Ann\"\n1) A\n.TEST election.in\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        // The directive is on line #4, after two candidates and a ballot. The ballot on line #5 is
        // there to show that reading stops at the refusal.
        h.write("election.in", kAb + "1) A\n" + c.directive + "3) A\n");
        h.write("other.in", c.other);
        EXPECT_NE(h.load(), kLoadOk);
        std::string report = h.report();
        EXPECT_NE(report.find("it is already being read (it includes itself)"), std::string::npos)
            << report;
        EXPECT_NE(
            report.find("   error type: a file includes itself, directly or through other files\n"),
            std::string::npos)
            << report;
        EXPECT_NE(report.find("ERROR on reading a line:  file \"election.in\", line #4\n"),
                  std::string::npos)
            << report;
        EXPECT_EQ(report.find("line #5"), std::string::npos) << "reading went on: " << report;
        EXPECT_EQ(h.election().loadOk, 0);
    }
}

// A .TEST election is counted only when it loaded, and what its count wrote under this
// election's report names does not stay behind a failed load to read as its results.
TEST(Reader, ATestElectionLeavesNoReportsBehindAFailedLoad) {
    // The files of a count that an earlier run left in the folder.
    const char* const kEarlierReports[] = {"tabrpt.out",   "results.json", "results.csv",
                                           "results.html", "audit.json",   "manifest.sha256"};
    const std::string good = kAb + "1) A\n2) A\n3) B\n";
    // Under this rule set each ballot has to be keyed twice. Ballot 2 is keyed once, so the file
    // reads without a bad line but fails verification.
    const std::string once = kAb + ".COMPLY-WITH NEW-YORK-CITY\n1) A\n1) A\n2) B\n";
    // testCounted tells whether other.in got as far as a count, and so whether reports were
    // written that have to be taken back when the main file fails.
    struct Case {
        const char* name;
        std::string main;
        std::string test;
        LoadStatus want;
        bool testCounted;
    } cases[] = {
        {"TheTestElectionFailsToLoad", kAb + ".TEST other.in\n1) A\n", kAb + "1) Q\n", kLoadBadWord,
         false},
        {"TheTestElectionFailsVerification", kAb + ".TEST other.in\n1) A\n", once, kLoadFailed,
         false},
        {"TheMainFileFailsAfterTheTest", kAb + ".TEST other.in\n1) Q\n", good, kLoadBadWord, true},
        {"TheMainFileHasNoValidBallots", kAb + ".TEST other.in\n", good, kLoadFailed, true},
        {"TheMainFileFailsVerification", kAb + ".TEST other.in\n.COMPLY-WITH NEW-YORK-CITY\n1) A\n",
         good, kLoadFailed, true},
    };
    // The cases run once with each report placed as it is closed and once with reports held until
    // commit is called. The two modes leave different files after the same failure.
    for (ReportSet::Commit mode : {ReportSet::Commit::kOnClose, ReportSet::Commit::kWhenAsked}) {
        const bool onClose = mode == ReportSet::Commit::kOnClose;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (onClose ? " (reports in place on closing)"
                                                        : " (reports in place when committed)"));
            LoadHarness h(mode);
            h.write("election.in", c.main);
            h.write("other.in", c.test);
            for (const char* name : kEarlierReports) h.write(name, "an earlier run's report\n");
            EXPECT_EQ(h.load(), c.want);
            (void)h.context().reports().commit();
            // The commit above comes after the failed load on purpose: it must not put the test
            // election's reports in place. This line makes sure that other.in was really read in
            // each case, so the checks on the files mean something.
            EXPECT_NE(h.report().find("(Finished reading file \"other.in\".)"), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(h.path("transfer.out")));
            // Reports still waiting to be put in place leave the earlier file where it was; a
            // report put in place already can only be taken away.
            for (const char* name : kEarlierReports) {
                SCOPED_TRACE(name);
                // An earlier report is lost just when the test's count has already replaced it on
                // closing. If the test did not count, or its reports were still waiting, the
                // earlier text must be unchanged.
                if (onClose && c.testCounted)
                    EXPECT_FALSE(std::filesystem::exists(h.path(name)));
                else
                    EXPECT_EQ(h.report(name), "an earlier run's report\n");
            }
            // A main file that got as far as its own summary keeps it; the test's results go.
            const bool summarised = std::string(c.name) == "TheMainFileFailsVerification";
            // In the last case the main file has a valid ballot, but it is keyed once where two
            // keyings are needed. It fails late enough to have written its own summary, which must
            // not contain the closing line of a finished count.
            EXPECT_EQ(std::filesystem::exists(h.path("election.out")), summarised);
            if (summarised) {
                EXPECT_EQ(h.report("election.out").find("ELECTION COUNT SUCCESSFULLY COMPLETED"),
                          std::string::npos);
            }
        }
    }
}

TEST(Reader, ATestElectionCountsBeforeASuccessfulLoad) {
    LoadHarness h;
    h.write("election.in", ".TITLE Main\n" + kAb + ".TEST other.in\n1) A\n");
    h.write("other.in", ".TITLE Test\n" + kAb + "1) B\n");
    ASSERT_EQ(h.load(), kLoadOk);
    EXPECT_TRUE(std::filesystem::exists(h.path("tabrpt.out")));  // the test election's count
    const std::string summary = h.report("election.out");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // summary begins with the main title.
    EXPECT_EQ(summary.rfind("Main\n", 0), 0u) << summary;  // this election's own summary
    EXPECT_EQ(summary.find("Test"), std::string::npos) << summary;
}

// The same file may be included twice one after the other: only nesting is refused.
TEST(Reader, AFileMayBeIncludedTwiceInTurn) {
    LoadHarness h;
    h.write("election.in", kAb + ".INCLUDE more.in\n.INCLUDE more.in\n");
    // Both readings store a ballot with the ID 1, so the count of 2 also shows that a repeated ID
    // is accepted under the default rules.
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
    // south.in is named from inside precincts but lies one folder up, next to election.in. Looked
    // up from north.in's own folder, it would be missing.
    h.write("precincts/north.in", "1) A\n.INCLUDE south.in\n");
    h.write("south.in", "2) B\n");
    // If the program ran in the election's folder, paths taken from the working folder would give
    // the same result and the test would prove nothing.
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

// The missing rankings field is noticed after the whole file has been read, so the error follows
// the "Finished reading" line and names no line number. The ballot line itself raises no error.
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
    // The report of an earlier load must not survive a cancelled one, where it could be taken for
    // the new result. The file is left empty, and the ballot in election.in is not stored.
    h.write("loadrep.out", "from an earlier load\n");
    h.write("election.in", kAb + "1) A\n");
    EXPECT_EQ(h.loadCancelled(), kLoadCancelled);
    EXPECT_EQ(h.report(), "");
    EXPECT_EQ(h.election().ballots.validCount, 0);
}

// Ballot 1 comes before any pile and ballot 2 lies in A's, so both are passed over. Ballots 3 and
// 4 are stored because the .FINAL-PILE line above them names B, although ballot 4 ranks A first.
// The unknown word in ballot 5 raises no error, since lines in another candidate's pile are not
// read as ballots.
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
    EXPECT_EQ(h.election().ballots.first()->id(h.election().ballots.rankingsView()).str(), "3");
    EXPECT_EQ(h.election().ballots.last()->id(h.election().ballots.rankingsView()).str(), "4");
}

}  // namespace
