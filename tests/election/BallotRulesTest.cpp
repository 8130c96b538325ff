// The ballot rules as a ballot is stored: which rankings of a ballot line the count can reach
// under .OVERVOTE, .SKIPPED-RANKINGS, .REPEATED-CANDIDATE and .MAX-RANKINGS, and the words
// those directives refuse.
#include <gtest/gtest.h>

#include <string>

#include "election/LoadHarness.h"

namespace {

// Every election file written here starts with these lines, each ended by a newline, so that rules
// and ballot lines can be joined on directly.
const char* const kCandidates =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bo\"\n.CANDIDATE C, \"Cy\"\n.CANDIDATE D, \"Di\"\n";

struct Case {
    const char* name;
    // Empty, or whole directive lines each ending in a newline; they go before the ballot line, so
    // they are in force when it is read.
    const char* rules;
    const char* line;
    // Takes three forms: the text with its final newline for a valid ballot; "invalid" alone,
    // which checks the status but not the text; and "invalid", a space and the text, which checks
    // the rankings kept as well.
    const char* want;  // the stored ballot's text, or "invalid"
};

// The rules trim ballots that stay valid. Under EXHAUST, "A, B = C, D" is cut to A, but "A, B = C,
// , D" is invalid for its blank and keeps "A, B = C". Under .MAX-RANKINGS 2 the line "A, B, , C"
// is done after B and its blank does not matter; with 3 the blank is the third ranking read and
// makes the ballot invalid.
const Case kCases[] = {
    // Without the directives a ballot line reads as it always did.
    {"default: overvote kept", "", "1) A = B, C", "1) A = B, C\n"},
    {"default: blank ranking invalidates", "", "1) A, , B", "invalid"},
    {"default: repeated candidate kept", "", "1) A, B, A, C", "1) A, B, A, C\n"},

    {"split keeps the overvote", ".OVERVOTE SPLIT\n", "1) A = B, C", "1) A = B, C\n"},
    {"exhaust ends at the overvote", ".OVERVOTE EXHAUST\n", "1) A, B = C, D", "1) A\n"},
    {"exhaust at the first ranking leaves nothing", ".OVERVOTE EXHAUST\n", "1) A = B, C",
     "invalid"},
    {"skip-rank passes over it", ".OVERVOTE SKIP-RANK\n", "1) A, B = C, D", "1) A, D\n"},
    {"several continuing keeps the group", ".OVERVOTE EXHAUST-IF-SEVERAL-CONTINUING\n",
     "1) A, B = C, D", "1) A, B = C, D\n"},
    {"one candidate twice is no overvote", ".OVERVOTE EXHAUST\n", "1) A, B = B, C", "1) A, B, C\n"},

    {"one blank allowed", ".SKIPPED-RANKINGS 1\n", "1) A, , B", "1) A, B\n"},
    {"two blanks in a row exhaust under 1", ".SKIPPED-RANKINGS 1\n", "1) A, , , B, C", "1) A\n"},
    {"blanks apart are counted apart", ".SKIPPED-RANKINGS 1\n", "1) A, , B, , C", "1) A, B, C\n"},
    {"none allowed: the first blank exhausts", ".SKIPPED-RANKINGS 0\n", "1) A, , B", "1) A\n"},
    {"a blank first choice", ".SKIPPED-RANKINGS 1\n", "1)  , B, C", "1) B, C\n"},
    {"unlimited", ".SKIPPED-RANKINGS UNLIMITED\n", "1) A, , , , , B", "1) A, B\n"},
    {"only blanks", ".SKIPPED-RANKINGS UNLIMITED\n", "1)  ,  ", "invalid"},
    // A line ending in a blank choice is the mark ballot.out and finpiles.out give an
    // invalid ballot: no ballot rule makes it valid.
    {"a final blank choice marks an invalid ballot", ".SKIPPED-RANKINGS UNLIMITED\n", "1) A, B, ,",
     "invalid 1) A, B\n"},
    {"the mark beyond the rankings read", ".MAX-RANKINGS 1\n", "1) A, B, ,", "invalid 1) A, B\n"},

    {"repeated skipped", ".REPEATED-CANDIDATE SKIP\n", "1) A, B, A, C", "1) A, B, C\n"},
    {"repeated exhausts", ".REPEATED-CANDIDATE EXHAUST\n", "1) A, B, A, C", "1) A, B\n"},
    {"repeated inside an overvote is dropped from it", ".REPEATED-CANDIDATE SKIP\n",
     "1) A, B = A, C", "1) A, B, C\n"},
    {"repeated inside an overvote exhausts", ".REPEATED-CANDIDATE EXHAUST\n", "1) A, B = A, C",
     "1) A\n"},

    {"max rankings", ".MAX-RANKINGS 2\n", "1) A, B, C, D", "1) A, B\n"},
    {"a blank counts as a ranking", ".MAX-RANKINGS 2\n.SKIPPED-RANKINGS 1\n", "1) A, , B",
     "1) A\n"},
    {"an overvote counts as one ranking", ".MAX-RANKINGS 2\n", "1) A = B, C, D", "1) A = B, C\n"},
    {"a blank after the last ranking read is ignored", ".MAX-RANKINGS 2\n", "1) A, B, , C",
     "1) A, B\n"},
    {"a blank among the rankings read still invalidates", ".MAX-RANKINGS 3\n", "1) A, B, , C",
     "invalid 1) A, B\n"},
    {"a blank after an exhausting overvote still invalidates", ".OVERVOTE EXHAUST\n",
     "1) A, B = C, , D", "invalid 1) A, B = C\n"},

    // The rules in one walk: the blank, then the skipped overvote, then a repeat.
    {"together", ".SKIPPED-RANKINGS 1\n.OVERVOTE SKIP-RANK\n.REPEATED-CANDIDATE SKIP\n",
     "1) , A, B = C, A, D", "1) A, D\n"},
};

TEST(BallotRules, StoreTheRankingsTheCountCanReach) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        // Ballot 99 is valid under every set of rules here and comes second, so first() below
        // gives the ballot under test.
        h.write("election.in", std::string(kCandidates) + c.rules + c.line + "\n99) A\n");
        // An invalid ballot does not fail the load; it is stored and marked in its own lineStatus.
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        const Ballot* b = h.election().ballots.first();
        ASSERT_NE(b, nullptr);
        if (std::string(c.want).starts_with("invalid")) {
            EXPECT_EQ(b->lineStatus, kLoadInvalidBallot)
                << b->asText(h.election().ballots.rankingsView(), h.election().candidates);
            EXPECT_EQ(h.election().ballots.invalidCount, 1);
            // An invalid ballot keeps what it ranked before its blank.
            if (std::string(c.want).size() > 7) {
                // Skips the 8 characters of "invalid" and its space, so "invalid 1) A, B" leaves
                // "1) A, B" to compare. The size check above keeps this from pointing past the end
                // of the bare word, which has 7.
                EXPECT_EQ(b->asText(h.election().ballots.rankingsView(), h.election().candidates),
                          c.want + 8);
            }
        } else {
            EXPECT_EQ(b->lineStatus, kLoadOk);
            EXPECT_EQ(b->asText(h.election().ballots.rankingsView(), h.election().candidates),
                      c.want);
        }
    }
}

TEST(BallotRules, DirectivesRefuseWordsTheyDoNotKnow) {
    // SKIP belongs to .REPEATED-CANDIDATE and SKIP-RANK to .OVERVOTE, and each is refused by the
    // other directive. A missing word is refused too, and reported as an empty one.
    struct Refusal {
        const char* line;
        const char* word;
    } refusals[] = {
        {".OVERVOTE", ""},
        {".OVERVOTE SPLT", "SPLT"},
        {".OVERVOTE SKIP", "SKIP"},
        {".SKIPPED-RANKINGS", ""},
        {".SKIPPED-RANKINGS -1", "-1"},
        {".SKIPPED-RANKINGS 32768", "32768"},
        {".SKIPPED-RANKINGS 1.5", "1.5"},
        {".REPEATED-CANDIDATE SKIP-RANK", "SKIP-RANK"},
        {".MAX-RANKINGS 0", "0"},
        {".MAX-RANKINGS many", "many"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.line);
        LoadHarness h;
        // The ballot line after the directive is a good one, so the bad word can only come from
        // the directive.
        h.write("election.in", std::string(kCandidates) + r.line + "\n1) A\n");
        EXPECT_EQ(h.load(), kLoadBadWord);
        const std::string report = h.report();
        // The report must repeat the directive as written and then name the refused word; for
        // .OVERVOTE with nothing after it, the last pair of quotes is empty.
        const std::string want = std::string("  line contents: \"") + r.line +
                                 "\"\n   error type: did not recognize a word or term:  \"" +
                                 r.word + "\"\n";
        EXPECT_NE(report.find(want), std::string::npos) << report;
    }
}

}  // namespace
