// Ballot-line parsing: IDs, values, rankings with blanks and ties, the presets' rules for a
// tied first choice, numeric rankings, custom layouts and separators, and the varying-values
// check across lines.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "election/BallotLineParser.h"
#include "election/Directives.h"
#include "election/Election.h"
#include "support/ScriptedOperations.h"

namespace {

// Carries out each line of directives on the election; every line must be accepted.
void applyDirectives(Election& e, const std::string& directives) {
    std::istringstream in(directives);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty()) continue;
        String line(text.c_str());
        String word;
        // A fatal assertion returns from this helper only, so after a refused directive the
        // calling test still goes on, without the directives that were to follow.
        ASSERT_EQ(handleDirective(line, word, e), kLoadOk) << text;
    }
}

// The rankings as codes: "," after a choice, "=" after one tied with the next.
std::string rankingText(const Election& e, const std::vector<RankingEntry>& rankings) {
    std::string out;
    for (RankingEntry r : rankings) {
        // Entry 0 ends the rankings. The vector goes on with the ballot's ID after it, so without
        // this stop the ID's entries would be looked up as candidates.
        if (entryCandidate(r) == 0) break;
        out += e.candidates.get(entryCandidate(r)).code.view();
        out += entryTied(r) ? "=" : ",";
    }
    // Only a comma is dropped: "A,B," becomes "A,B", while a tie mark on the last choice stays, so
    // a lone tied A gives "A=".
    if (!out.empty() && out.back() == ',') out.pop_back();
    return out;
}

const char* kAbc = ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n.CANDIDATE C, \"Cleo\"\n";
const char* kNumbered = ".CANDIDATE 1, \"One\"\n.CANDIDATE 2, \"Two\"\n.CANDIDATE 3, \"Three\"\n";

// One line to parse and what must come of it. Status 0 is a line that loads, 10 a ballot that is
// read but invalid, 4 a refused word, which badWord then repeats, and 5 an ID that is too long.
// Rows with 4 or 5 have their rankings, holder, position and value left unchecked.
struct Case {
    const char* name;
    std::string setup;  // directives before the line
    std::string line;
    int status;
    const char* id;
    const char* rankings;  // codes, see rankingText
    const char* holder;    // code of the holder, "" for none
    // Index of the entry reached once the rules have passed over tied groups at the front. The
    // holder stays the first entry even then: under the Cambridge rules "A = B, C" gives holder A
    // but position 2, the entry of C.
    int position;
    long double value;
    const char* badWord;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the row as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ParseLine : public ::testing::TestWithParam<Case> {};

TEST_P(ParseLine, GivesTheBallot) {
    const Case& c = GetParam();
    ScriptedOperations ops;
    Context context(ops);
    Election e(context);
    applyDirectives(e, c.setup);
    Ballot ballot;
    std::vector<RankingEntry> rankings;
    String badWord;
    parseBallotLine(c.line.c_str(), e, ballot, rankings, badWord);
    EXPECT_EQ(ballot.lineStatus, c.status);
    // Made only after the parse, since the vector may move its storage while it grows and an
    // earlier data pointer would dangle.
    const LooseRankings loose(rankings.data());
    EXPECT_EQ(ballot.id(loose.view()).str(), c.id);
    ASSERT_EQ(ballot.rankings, LooseRankings::kReference);
    // The ID follows the end entry, as a number or in as many entries as its text and zero
    // byte fill.
    EXPECT_EQ(rankings.size(), rankingsLength(rankings.data()) + idRoom(c.id));
    if (c.status == kLoadOk || c.status == kLoadInvalidBallot) {
        EXPECT_EQ(rankingText(e, rankings), c.rankings);
        EXPECT_EQ(std::string(ballot.holder ? e.candidates.get(ballot.holder).code.text() : ""),
                  c.holder);
        EXPECT_EQ(ballot.position, c.position);
        EXPECT_EQ(ballot.value, c.value);
        ASSERT_FALSE(rankings.empty());
        // The length counts the end entry itself, so "A,B,C" has length 4 and its 0 at index 3; a
        // line with no rankings has length 1 and its 0 at index 0.
        EXPECT_EQ(rankings[rankingsLength(rankings.data()) - 1], 0)
            << "the rankings end with the end entry";
    }
    EXPECT_STREQ(badWord.text(), c.badWord);
}

const std::string kAlphaValue =
    std::string(kAbc) + ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n";
// One row under this layout ranks 4294967297, which is 2^32 + 1: cut to 32 bits it would be 1, a
// candidate that exists, so it must be refused and not narrowed.
const std::string kNumeric =
    std::string(kNumbered) + ".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC RANKINGS-NUMERIC\n";
// This preset passes over every tied group at the front: in "A = B, C = A, B" it skips entries 0
// to 3 and stops at the last B, index 4. If it reaches the end entry that way, the ballot is
// invalid.
const std::string kCambridge = std::string(kAbc) + ".COMPLY-WITH CAMBRIDGE\n";
// Here a tie makes the ballot invalid only as the first choice; "A, B = C" stays valid.
const std::string kNewYork = std::string(kAbc) + ".COMPLY-WITH NEW-YORK-CITY\n";
// Here a tie between two candidates makes the ballot invalid at the first rank or a later one; a
// tie mark after the last choice joins nobody and changes nothing.
const std::string kNoDuplicates = std::string(kAbc) + ".VALID-BALLOTS NO-DUPLICATES\n";
// 30 characters is the longest ID that loads; one more gives status 5 and an empty ID. The row
// keeps a pointer into this string, so it must outlive the table.
const std::string id30(30, 'x');
const std::string id31(31, 'x');

// Globals in one file are initialized from top to bottom, so the strings above must stay above the
// rows that copy them. In "A, , B" the space between the commas is a choice left blank, which
// makes the ballot invalid with only A kept; in "A,,B" nothing stands between them, and B simply
// follows A.
const Case kCases[] = {
    {"DefaultLayout", kAbc, "7) A, B, C", 0, "7", "A,B,C", "A", 0, 1.0L, ""},
    {"CommasOnly", kAbc, "7,A,B,C", 0, "7", "A,B,C", "A", 0, 1.0L, ""},
    {"EverySeparator", kAbc, "7;A)B,C", 0, "7", "A,B,C", "A", 0, 1.0L, ""},
    {"BlankChoiceIsInvalid", kAbc, "7) A, , B", 10, "7", "A", "A", 0, 1.0L, ""},
    {"EmptyPieceDoesNotExist", kAbc, "7) A,,B", 0, "7", "A,B", "A", 0, 1.0L, ""},
    {"TieWithoutBlanks", kAbc, "7) A=B, C", 0, "7", "A=B,C", "A", 0, 1.0L, ""},
    {"TieWithBlanks", kAbc, "7) A = B, C", 0, "7", "A=B,C", "A", 0, 1.0L, ""},
    {"ThreeWayTie", kAbc, "7) B=A = C", 0, "7", "B=A=C", "B", 0, 1.0L, ""},
    {"BracketEndsTheCode", kAbc, "7) A[x], B", 0, "7", "A,B", "A", 0, 1.0L, ""},
    {"TextAfterABlankIsIgnored", kAbc, "7) A first, B", 0, "7", "A,B", "A", 0, 1.0L, ""},
    {"RepetitionsAreKept", kAbc, "7) A, B, A", 0, "7", "A,B,A", "A", 0, 1.0L, ""},
    {"CodesIgnoreCase", kAbc, "7) c, a", 0, "7", "C,A", "C", 0, 1.0L, ""},
    {"NoRankingsIsInvalid", kAbc, "7)", 10, "7", "", "", 0, 1.0L, ""},
    {"UnknownCandidate", kAbc, "7) A, Zed, B", 4, "7", "", "", 0, 1.0L, "Zed"},
    {"UnknownFirstChoice", kAbc, "7) Q", 4, "7", "", "", 0, 1.0L, "Q"},
    {"BlankChoiceBeforeUnknownStopsThere", kAbc, "7) A, , Zed", 10, "7", "A", "A", 0, 1.0L, ""},
    {"IdOf30CharactersLoads", kAbc, id30 + ") A", 0, id30.c_str(), "A", "A", 0, 1.0L, ""},
    {"IdOf31CharactersFails", kAbc, id31 + ") A", 5, "", "", "", 0, 1.0L, ""},
    {"NewYorkTiedFirstChoiceIsInvalid", kNewYork, "7) A = B, C", 10, "7", "A=B,C", "A", 0, 1.0L,
     ""},
    {"NewYorkLaterTieIsValid", kNewYork, "7) A, B = C", 0, "7", "A,B=C", "A", 0, 1.0L, ""},
    {"CambridgeSkipsATiedFirstChoice", kCambridge, "7) A = B, C", 0, "7", "A=B,C", "A", 2, 1.0L,
     ""},
    {"CambridgeTieWithNothingAfterIsInvalid", kCambridge, "7) A = B", 10, "7", "A=B", "A", 2, 1.0L,
     ""},
    {"CambridgeSkipsEveryTiedGroup", kCambridge, "7) A = B, C = A, B", 0, "7", "A=B,C=A,B", "A", 4,
     1.0L, ""},
    {"CambridgeTrailingTieIsInvalid", kCambridge, "7) A =", 10, "7", "A=", "A", 1, 1.0L, ""},
    {"CambridgeLaterTieIsKept", kCambridge, "7) A, B = C", 0, "7", "A,B=C", "A", 0, 1.0L, ""},
    {"NoDuplicatesTiedFirstChoiceIsInvalid", kNoDuplicates, "7) A = B, C", 10, "7", "A=B,C", "A", 0,
     1.0L, ""},
    {"NoDuplicatesLaterTieIsInvalid", kNoDuplicates, "7) B, A = C", 10, "7", "B,A=C", "B", 0, 1.0L,
     ""},
    {"NoDuplicatesOrderOfWritingChangesNothing", kNoDuplicates, "7) B = A", 10, "7", "B=A", "B", 0,
     1.0L, ""},
    {"NoDuplicatesTrailingMarkTiesNobody", kNoDuplicates, "7) A, B =", 0, "7", "A,B=", "A", 0, 1.0L,
     ""},
    {"NoDuplicatesWithoutTiesIsValid", kNoDuplicates, "7) A, B, C", 0, "7", "A,B,C", "A", 0, 1.0L,
     ""},
    {"AlphaIdAndValue", kAlphaValue, "X9, 3, A, B", 0, "X9", "A,B", "A", 0, 3.0L, ""},
    {"ValueWithBlanksAroundIt", kAlphaValue, "X9,  12 , A", 0, "X9", "A", "A", 0, 12.0L, ""},
    {"FractionalValueIsRefused", kAlphaValue, "X9, 2.5, A", 4, "X9", "", "", 0, 1.0L, "2.5"},
    {"ValueInExponentFormIsRefused", kAlphaValue, "X9, 1e4, A", 4, "X9", "", "", 0, 1.0L, "1e4"},
    {"ValueInHexIsRefused", kAlphaValue, "X9, 0x5, A", 4, "X9", "", "", 0, 1.0L, "0x5"},
    {"ValueOfLettersIsRefused", kAlphaValue, "X9, l, A", 4, "X9", "", "", 0, 1.0L, "l"},
    {"ValueOfZero", kAlphaValue, "X9, 0, A", 0, "X9", "A", "A", 0, 0.0L, ""},
    {"NumericRankings", kNumeric, "5) 2, 1", 0, "5", "2,1", "2", 0, 1.0L, ""},
    {"NumericRankingOutOfRange", kNumeric, "5) 2, 4", 4, "5", "", "", 0, 1.0L, "4"},
    {"NumericRankingThatWouldWrapToOne", kNumeric, "5) 2, 4294967297", 4, "5", "", "", 0, 1.0L,
     "4294967297"},
    {"NumericRankingWithLettersAfterIt", kNumeric, "5) 2, 1x", 4, "5", "", "", 0, 1.0L, "1x"},
    {"NumericRankingWithLeadingZeros", kNumeric, "5) 002, 01", 0, "5", "2,1", "2", 0, 1.0L, ""},
    {"NumericRankingsDoNotTakeCodesAsText",
     std::string(kAbc) + ".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC RANKINGS-NUMERIC\n", "5) A", 4,
     "5", "", "", 0, 1.0L, "A"},
    {"AlphaRankingsKeepCodes",
     std::string(kAbc) + ".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC RANKINGS-ALPHA\n", "5) B, A", 0,
     "5", "B,A", "B", 0, 1.0L, ""},
    {"IgnoredFieldAndAlphaIdKeepsItsBlank",
     std::string(kAbc) + ".BALLOT-FORMAT-FIELDS IGNORE-FIELD BALLOT-ID-ALPHA RANKINGS-ALPHA\n",
     "p12, 7, A, B", 0, " 7", "A,B", "A", 0, 1.0L, ""},
    {"WordInNoTableSkipsAToken",
     std::string(kAbc) + ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA WHATEVER RANKINGS-ALPHA\n", "7,x,A",
     0, "7", "A", "A", 0, 1.0L, ""},
    {"TokensAfterTheLastFieldEndTheParse",
     std::string(kAbc) + ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA\n", "7,A,B", 10, "7", "", "", 0,
     1.0L, ""},
    {"CustomSeparators", std::string(kAbc) + ".BALLOT-FORMAT-SEPS :/\n", "7:A/B", 0, "7", "A,B",
     "A", 0, 1.0L, ""},
    {"CustomSeparatorsReplaceTheDefault", std::string(kAbc) + ".BALLOT-FORMAT-SEPS :\n", "7:A,B", 4,
     "7", "", "", 0, 1.0L, "A,B"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // This becomes part of the test's name, so each row's name must be
                             // unique and made of letters, digits or underscores only.
                             return std::string(info.param.name);
                         });

// Varying values are refused only when whole ballots move and the layout was set after that.
TEST(ParseLine, VaryingValuesFailOnlyWhenTheCheckWasArmed) {
    struct Order {
        const char* name;
        const char* directives;
        // Expected status of the third line, the first whose value differs from the ones before it
        // (1, 1, then 2).
        int secondStatus;
    } orders[] = {
        {"RandomFirst",
         ".SURPLUS RANDOM\n.BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n", 6},
        {"RandomAfter",
         ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n.SURPLUS RANDOM\n", 0},
        {"Fractional", ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n", 0},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        ScriptedOperations ops;
        Context context(ops);
        Election e(context);
        applyDirectives(e, std::string(kAbc) + o.directives);
        EXPECT_EQ(e.ballots.addLine("1, 1, A"), kLoadOk);
        EXPECT_EQ(e.ballots.addLine("2, 1, B"), kLoadOk);
        EXPECT_EQ(e.ballots.addLine("3, 2, C"), o.secondStatus);
        // A refused line is not counted: with status 6 only the two lines of value 1 remain.
        EXPECT_EQ(e.ballots.validCount, o.secondStatus == 0 ? 3 : 2);
    }
}

}  // namespace
