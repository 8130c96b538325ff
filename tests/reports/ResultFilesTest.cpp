// The result files' pieces and whole texts from hand-made count results: JSON strings and
// numbers, RFC 4180 fields, names that would clash as keys, and the CSV and JSON of a small
// count whose names hold commas and quotes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Clock.h"
#include "foundation/Context.h"
#include "reports/Manifest.h"
#include "reports/ResultText.h"
#include "reports/ResultsCsv.h"
#include "reports/ResultsHtml.h"
#include "reports/ResultsJson.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"
#include "tally/CountResult.h"

namespace {

TEST(ResultText, JsonStringsAreEscapedAndValidUtf8) {
    struct Case {
        const char* name;
        std::string input;
        std::string want;
    } cases[] = {
        {"plain", "Ann Archer", "\"Ann Archer\""},
        {"quote and backslash", "Jo \"JJ\" \\ Smith", "\"Jo \\\"JJ\\\" \\\\ Smith\""},
        {"controls", std::string("a\tb\nc\x01", 6), "\"a\\tb\\nc\\u0001\""},
        {"UTF-8 kept", "Zo\xc3\xab M\xc3\xbcller", "\"Zo\xc3\xab M\xc3\xbcller\""},
        {"Latin-1 byte replaced", "Zo\xeb", "\"Zo\xef\xbf\xbd\""},
        {"overlong form replaced", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"cut sequence replaced", "a\xe2\x82", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate replaced", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // The surrounding quotes come from appendJsonString itself, which adds to the end of the
        // string it is given; a fresh one for each case keeps the results apart.
        appendJsonString(out, c.input);
        EXPECT_EQ(out, c.want);
    }
}

// The wanted texts are those of rounding to 15 decimal places and dropping trailing zeros. So 4 -
// 1e-19 comes back as 4, and -3e-19 rounds to zero and must lose its sign too, as must a plain
// negative zero.
TEST(ResultText, VotesKeepTheCountsPrecision) {
    struct Case {
        long double votes;
        const char* want;
    } cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {3.0L, "3"},
        {1234567.0L, "1234567"},
        {0.5L, "0.5"},
        {1.0L / 3, "0.333333333333333"},
        {-2.0L / 3, "-0.666666666666667"},
        {4.0L - 1e-19L, "4"},
        {-3e-19L, "0"},
        {12.2L, "12.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(voteNumber(c.votes), c.want);
    }
}

// A comma, a quote or a line end forces quotes around the field, and a quote inside is doubled. A
// blank alone does not, and an empty field stays empty instead of becoming a pair of quotes.
TEST(ResultText, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* input;
        const char* want;
    } cases[] = {
        {"Ann Archer", "Ann Archer"},
        {"Smith, Jo", "\"Smith, Jo\""},
        {"Jo \"JJ\" Smith", "\"Jo \"\"JJ\"\" Smith\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string out;
        appendCsvField(out, c.input);
        EXPECT_EQ(out, c.want);
    }
}

TEST(ResultText, DatesFollowTheClock) {
    // 914239440 seconds are 10581 whole days and 11 h 24 min after the start of 1970, and day
    // 10581 is 21 December 1998.
    EXPECT_EQ(countDate(Clock(914239440)), "1998-12-21");
    // Second 0 is midnight UTC, so a date taken in a time zone west of Greenwich would come out as
    // 1969-12-31.
    EXPECT_EQ(countDate(Clock(0)), "1970-01-01");
}

// Two rounds of a one-seat count: B is defeated in round 1 and its ballots elect A in round 2.
CountResult smallCount(const std::string& nameA, const std::string& codeA,
                       const std::string& nameB) {
    CountResult r;
    r.titles = {"Mayor, \"2026\""};
    r.seats = 1;
    r.threshold.value = 3;
    r.roundWord = "round";
    // The order fixes the indexes used below: 0 is A, 1 is B and 2 is C. Transfers, winners and
    // the lists of elected and defeated name candidates by these indexes, not by code.
    r.candidates = {{codeA, nameA, ResultStatus::kElected, ResultReason::kThreshold, 2, 0},
                    {"B", nameB, ResultStatus::kDefeated, ResultReason::kLowest, 1, 0},
                    {"C", "Cal", ResultStatus::kDefeated, ResultReason::kRestDefeated, 2, 0}};
    ResultRound one;
    one.number = 1;
    // The first two figures are the total and its change. In the first round they are equal, and
    // the three totals add up to 5 votes.
    one.candidates = {{2, 2, ResultStatus::kContinuing, ResultReason::kNone, 0},
                      {1.5L, 1.5L, ResultStatus::kDefeated, ResultReason::kLowest, 1},
                      {1.5L, 1.5L, ResultStatus::kContinuing, ResultReason::kNone, 0}};
    one.defeated = {{1, ResultReason::kLowest}};
    one.decided = {ActionKind::kDefeat, {1}};
    ResultRound two;
    two.number = 2;
    // A defeat decided in one round is carried out in the next, so round 2 repeats the action
    // round 1 decided.
    two.carriedOut = one.decided;
    // A's 2 votes and the 1 from B make 3, exactly the threshold. With the 1.5 of C and the 0.5
    // exhausted the round still adds up to 5, which the totals row of the CSV relies on.
    two.candidates = {{3, 1, ResultStatus::kElected, ResultReason::kThreshold, 2},
                      {0, -1.5L, ResultStatus::kDefeated, ResultReason::kLowest, 1},
                      {1.5L, 0, ResultStatus::kDefeated, ResultReason::kRestDefeated, 2}};
    two.exhausted = 0.5L;
    two.exhaustedChange = 0.5L;
    // B's 1.5 votes split into 1 for A and 0.5 exhausted, matching the changes given above; change
    // one and the others must follow.
    two.transfers = {{1, 0, 1}, {1, Transfer::kExhausted, 0.5L}};
    two.elected = {{0, ResultReason::kThreshold}};
    two.defeated = {{2, ResultReason::kRestDefeated}};
    r.rounds = {one, two};
    r.winners = {0};
    r.outcome = CountOutcome::kCompleted;
    return r;
}

TEST(ResultsCsv, QuotesNamesWithCommasAndQuotes) {
    const CountResult r = smallCount("Smith, Jo \"JJ\"", "J\"S", "Bea");
    // The text opens with the UTF-8 byte order mark and its lines end in CR LF. The last two rows
    // have no code or outcome, and the totals row sums each column: the round 2 changes 1 - 1.5 +
    // 0 + 0.5 give 0.
    EXPECT_EQ(resultsCsvText(r),
              "\xef\xbb\xbf"
              "Candidate,Code,Outcome,Round 1 votes,Round 1 change,Round 2 votes,Round 2 change\r\n"
              "\"Smith, Jo \"\"JJ\"\"\",\"J\"\"S\",Elected 1,2,2,3,1\r\n"
              "Bea,B,Defeated in round 1,1.5,1.5,0,-1.5\r\n"
              "Cal,C,Defeated in round 2,1.5,1.5,1.5,0\r\n"
              "Exhausted,,,0,0,0.5,0.5\r\n"
              "Totals,,,5,5,5,0\r\n");
}

TEST(ResultsJson, SmallCountInTheSummaryShape) {
    const CountResult r = smallCount("Smith, Jo \"JJ\"", "J", "Bea");
    // B's transfers are stored in round 2, where they were carried out, but appear under round 1,
    // where B was eliminated. From round 2 on B is left out of the tally, and C, defeated only
    // because the rest were, gets no entry of its own.
    EXPECT_EQ(
        resultsJsonText(r, Clock(914239440)),
        "{\n"
        "  \"config\": {\n"
        "    \"contest\": \"Mayor, \\\"2026\\\"\",\n"
        "    \"date\": \"1998-12-21\",\n"
        "    \"jurisdiction\": \"\",\n"
        "    \"office\": \"\",\n"
        "    \"threshold\": 3\n"
        "  },\n"
        "  \"results\": [\n"
        "    {\n"
        "      \"round\": 1,\n"
        "      \"tally\": {\"Smith, Jo \\\"JJ\\\"\": 2, \"Bea\": 1.5, \"Cal\": 1.5},\n"
        "      \"tallyResults\": [\n"
        "        {\"eliminated\": \"Bea\", \"transfers\": {\"Smith, Jo \\\"JJ\\\"\": 1, \"exhausted\": 0.5}}\n"
        "      ]\n"
        "    },\n"
        "    {\n"
        "      \"round\": 2,\n"
        "      \"tally\": {\"Smith, Jo \\\"JJ\\\"\": 3, \"Cal\": 1.5},\n"
        "      \"tallyResults\": [\n"
        "        {\"elected\": \"Smith, Jo \\\"JJ\\\"\", \"transfers\": {}}\n"
        "      ]\n"
        "    }\n"
        "  ]\n"
        "}\n");
}

// A count of n candidates that defeats one a round, the lowest, whose votes go in thirds to
// each of the next two and to the exhausted pile, until one is left.
CountResult longCount(int n) {
    CountResult r;
    r.titles = {"Council"};
    r.seats = 1;
    r.fractional = true;
    r.threshold.value = 1000.5L;
    r.roundWord = "round";
    std::vector<long double> votes;
    for (int i = 0; i < n; ++i) {
        // The angle brackets here and the ampersand in the action text are characters that HTML
        // must escape, so the pages made from this count exercise that as well.
        r.candidates.push_back({"C" + std::to_string(i), "Candidate <" + std::to_string(i) + ">",
                                ResultStatus::kDefeated, ResultReason::kLowest, i + 1, 0});
        votes.push_back(10.0L + 7 * i);
    }
    r.candidates.back().status = ResultStatus::kElected;
    long double exhausted = 0;
    for (int k = 0; k < n; ++k) {
        ResultRound round;
        round.number = k + 1;
        round.actionText = "Candidate " + std::to_string(k) + " & the rest";
        // Round k + 1 passes on the votes of candidate k - 1, defeated in the round before; the
        // first round has nothing to pass on.
        if (k > 0) {
            const long double share = votes[k - 1] / 3;
            for (int to : {k, k + 1}) {
                // In the last round k + 1 is past the last candidate, so only candidate k receives
                // a share.
                if (to >= n) continue;
                votes[static_cast<std::size_t>(to)] += share;
                round.transfers.push_back({k - 1, to, share});
            }
            round.transfers.push_back({k - 1, Transfer::kExhausted, share});
            // Taking what is left, rather than adding a share, keeps the sum of all votes
            // unchanged apart from rounding. With n = 3 the votes start at 10, 17 and 24; round 2
            // exhausts 3.33, round 3 exhausts 13.56 more, and 34.11 + 16.89 is again 51.
            exhausted += votes[k - 1] - (k + 1 < n ? 2 : 1) * share;
            votes[k - 1] = 0;
        }
        for (int i = 0; i < n; ++i) {
            const bool out = i < k;
            round.candidates.push_back(
                {votes[static_cast<std::size_t>(i)], i == k - 1 ? -votes[0] : 0.0L,
                 out || i == k ? ResultStatus::kDefeated : ResultStatus::kContinuing,
                 ResultReason::kLowest, out || i == k ? i + 1 : 0});
        }
        round.exhausted = exhausted;
        r.rounds.push_back(round);
    }
    r.outcome = CountOutcome::kCompleted;
    return r;
}

// A page of many blocks is written to the file as it is made, and is the page made whole.
TEST(ResultsHtml, ALargePageIsWrittenInBlocksAsMadeWhole) {
    const CountResult r = longCount(70);
    golden::TempDir dir;
    ScriptedOperations ops;
    Context context(ops, dir.path());
    ASSERT_TRUE(writeResultsHtml(r, context));
    const std::string written = golden::readFile(dir.path() / "results.html");
    const std::string whole = resultsHtmlText(r, context.clock());
    // Checked before the comparison because a page that fitted in one block would match without
    // ever crossing a block boundary.
    EXPECT_GT(whole.size(), std::size_t{2} << 20);  // several blocks of 1 MiB
    EXPECT_EQ(golden::firstDifference(whole, written), "");
    EXPECT_EQ(written.size(), whole.size());
}

// A page made on several threads, a few rounds or rows at a time, is the page made on one,
// whether kept whole or written to the file as it is made: for a long count, for one that
// transferred nothing (no rows of transfers), for one of a single round (no bands) and for
// one stopped before its first round closed (no rounds at all).
TEST(ResultsHtml, ThreadsMakeTheSamePage) {
    CountResult none = longCount(40);
    for (ResultRound& round : none.rounds) round.transfers.clear();
    CountResult unopened = longCount(3);
    unopened.rounds.clear();
    // The order matters: the check for a single round below picks its count by index 2.
    const CountResult counts[] = {longCount(40), none, longCount(1), unopened};
    golden::TempDir dir;
    ScriptedOperations ops;
    Context context(ops, dir.path());
    struct Case {
        unsigned workers;
        std::size_t runItems;
    };
    // The 40 rounds are no multiple of 7, and 100 is more than all of them, so uneven and
    // oversized runs are covered as well as runs of one.
    const Case cases[] = {{2, 1}, {3, 2}, {4, 7}, {4, 0}, {8, 100}};
    // These two checks show that the special counts really produce the pages they stand for;
    // without them the comparisons below could pass on ordinary pages.
    ASSERT_NE(resultsHtmlText(none, context.clock()).find("No votes were transferred."),
              std::string::npos);
    ASSERT_EQ(resultsHtmlText(counts[2], context.clock()).find("flow-step"), std::string::npos);
    for (const CountResult& r : counts) {
        const std::string one = resultsHtmlText(r, context.clock(), {1, 0});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << r.rounds.size() << " rounds, " << c.workers
                                            << " threads, runs of " << c.runItems);
            const std::string page = resultsHtmlText(r, context.clock(), {c.workers, c.runItems});
            EXPECT_EQ(golden::firstDifference(one, page), "");
            EXPECT_EQ(page.size(), one.size());
            // Each case writes the same results.html, so a failed write must stop the test: the
            // page left by the case before would otherwise be read back and match.
            ASSERT_TRUE(writeResultsHtml(r, context, {c.workers, c.runItems}));
            const std::string written = golden::readFile(dir.path() / "results.html");
            EXPECT_EQ(golden::firstDifference(one, written), "");
            EXPECT_EQ(written.size(), one.size());
        }
    }
}

// Two candidates of one name, or one named "exhausted", would be one key twice.
TEST(ResultText, NamesThatWouldClashTakeTheirCodes) {
    CountResult r = smallCount("Jo Smith", "J1", "Jo Smith");
    // "exhausted" is the key the JSON gives the exhausted pile among the transfers, so this name
    // clashes though no other candidate bears it. Where two candidates share a name, both take
    // their codes, not just the second.
    r.candidates[2].name = "exhausted";
    EXPECT_EQ(resultNames(r),
              (std::vector<std::string>{"Jo Smith (J1)", "Jo Smith (B)", "exhausted (C)"}));
}

}  // namespace

namespace {

// Lines as sha256sum writes them, names with a backslash or a line end escaped, and read back.
TEST(Manifest, LinesAreSha256sumsAndReadBack) {
    // A SHA-256 digest is 64 hexadecimal digits; the format needs only that shape, not the digest
    // of a real file.
    const std::string hex(64, 'a');
    struct Case {
        const char* name;
        std::string want;
    } cases[] = {
        {"election.out", hex + "  election.out\n"},
        {"ballots/ward 1.txt", hex + "  ballots/ward 1.txt\n"},
        {"a\\b", "\\" + hex + "  a\\\\b\n"},
        {"two\nlines", "\\" + hex + "  two\\nlines\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = manifestLine(hex, c.name);
        EXPECT_EQ(line, c.want);
        std::vector<ManifestEntry> entries;
        int bad = -1;
        ASSERT_TRUE(parseManifest(line, entries, bad));
        // Asserted, not expected, since the lines below index the first entry.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, c.name);
        EXPECT_EQ(entries[0].sha256, hex);
    }
    std::vector<ManifestEntry> entries;
    int bad = 0;
    // The first line is well formed and the second is not, so the line reported is 2: lines are
    // counted from 1.
    EXPECT_FALSE(parseManifest(hex + "  ok\nnot a digest line\n", entries, bad));
    EXPECT_EQ(bad, 2);
}

TEST(Manifest, NamesAreRelativeToTheFolder) {
    EXPECT_EQ(manifestName("/v/count/election.in", "/v/count"), "election.in");
    EXPECT_EQ(manifestName("/v/count/wards/1.txt", "/v/count"), "wards/1.txt");
    // A file outside the folder is reached by climbing: from /v/count one level up to /v, then
    // down into ballots.
    EXPECT_EQ(manifestName("/v/ballots/1.txt", "/v/count"), "../ballots/1.txt");
}

}  // namespace
