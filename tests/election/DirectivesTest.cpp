// The directive language: matching directive words, each directive's arguments and the word
// reported when one fails, and the two presets.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "election/Directives.h"
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "support/ScriptedOperations.h"

namespace {

// Hands one directive line to handleDirective as a named String, since the tests keep their text
// in std::string. The fault comes back through word, which the caller must pass in empty: the
// cases expect "" there after an accepted line.
LoadStatus run(Election& e, const std::string& text, String& word) {
    String line(text.c_str());
    return handleDirective(line, word, e);
}

// One row of the table below. Earlier entries in lines set up state, the last one is the directive
// under test, and check looks at the election afterwards.
struct Case {
    const char* name;
    std::string lines;  // every line but the last must be accepted
    int status;         // of the last line
    // Status 36, a clash between two rules, reports a word here too. It is "" for an accepted line
    // and also when the fault is a missing word, as with a bare .ELECT, so the status must be read
    // along with it.
    const char* word;   // the word reported with status 4
    // May be nullptr where status and word say enough. It runs after refused lines as well, which
    // is how rows show that a refused directive left the rule as it was.
    std::function<void(const Election&)> check;
};

// GoogleTest finds this overload by the argument's type. Without it a failing parameter would be
// printed as raw bytes, as Case has no stream operator.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Directive : public ::testing::TestWithParam<Case> {};

// Feeds the row's lines, one by one, to an election built fresh for that row, so no rule set by
// one row can leak into another.
TEST_P(Directive, HasItsEffect) {
    const Case& c = GetParam();
    ScriptedOperations ops;
    Context context(ops);
    Election e(context);
    // Two candidates are defined ahead of the row's own lines. They take indexes 4 and 5, behind
    // the four built-in entries, so count() starts at 6 and a further candidate gets index 6.
    std::istringstream in(std::string(".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n") + c.lines);
    std::string text;
    std::string last;
    // The loop runs one line behind its reading: a line is handled once the next has been read, so
    // the final one is left over in last. For ".ELECT 2\n.CONTINUE-UNTIL-TWO" the two candidates
    // and .ELECT 2 run here, and .CONTINUE-UNTIL-TWO is judged after the loop.
    while (std::getline(in, text)) {
        if (!last.empty()) {
            String word;
            // ASSERT rather than EXPECT: if a setup line is refused, the last directive would be
            // judged against the wrong state.
            ASSERT_EQ(run(e, last, word), kLoadOk) << last;
        }
        last = text;
    }
    String word;
    EXPECT_EQ(run(e, last, word), c.status) << last;
    EXPECT_STREQ(word.text(), c.word);
    // Calling an empty std::function throws, so rows with nullptr must be skipped.
    if (c.check) c.check(e);
}

// Rows with several lines test how directives act on each other, so the order within lines
// matters. Refusals are tested from both sides where two rules exclude each other: seats first,
// then the rule, and the reverse.
const Case kCases[] = {
    {"LowerCaseDirective", ".elect 3", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.numToElect, 3); }},
    {"AbbreviationFails", ".ELEC 3", 4, ".ELEC",
     [](const Election& e) { EXPECT_EQ(e.rules.numToElect, 1); }},
    {"UnknownDirective", ".SEATS 3", 4, ".SEATS", nullptr},
    {"ElectReadsOneWord", ".ELECT 3 # three seats", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.numToElect, 3); }},
    {"ElectWithoutNumber", ".ELECT", 4, "", nullptr},
    {"ThresholdHareFractional", ".THRESHOLD HARE FRACTIONAL", 0, "",
     [](const Election& e) {
         EXPECT_EQ(e.rules.hareThreshold, 1);
         EXPECT_EQ(e.rules.fractionalThreshold, 1);
     }},
    {"ThresholdDroopFractional", ".THRESHOLD DROOP FRACTIONAL", 0, "",
     [](const Election& e) {
         EXPECT_EQ(e.rules.hareThreshold, 0);
         EXPECT_EQ(e.rules.fractionalThreshold, 0);  // the Hare mark is another rule
         EXPECT_EQ(e.rules.droopFractional, 1);
     }},
    {"DroopAloneEndsDroopFractional", ".THRESHOLD DROOP FRACTIONAL\n.THRESHOLD DROOP", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.droopFractional, 0); }},
    {"HareEndsDroopFractional", ".THRESHOLD DROOP FRACTIONAL\n.THRESHOLD HARE", 0, "",
     [](const Election& e) {
         // Plain HARE both sets its own mark and clears the one left by DROOP FRACTIONAL, so the
         // two cannot be in force together after this sequence.
         EXPECT_EQ(e.rules.droopFractional, 0);
         EXPECT_EQ(e.rules.hareThreshold, 1);
     }},
    {"ThresholdContinuingMajority", ".THRESHOLD HARE\n.threshold continuing-majority", 0, "",
     [](const Election& e) {
         EXPECT_EQ(e.rules.continuingMajority, 1);
         EXPECT_EQ(e.rules.hareThreshold, 0);
     }},
    {"DroopEndsContinuingMajority", ".THRESHOLD CONTINUING-MAJORITY\n.THRESHOLD DROOP", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.continuingMajority, 0); }},
    {"PresetEndsTheThresholdRules",
     ".THRESHOLD CONTINUING-MAJORITY\n.COMPLY-WITH NEW-YORK-CITY\n.THRESHOLD DROOP FRACTIONAL\n"
     ".COMPLY-WITH CAMBRIDGE",
     0, "",
     [](const Election& e) {
         EXPECT_EQ(e.rules.continuingMajority, 0);
         // The Cambridge preset is the one line after .THRESHOLD DROOP FRACTIONAL, so this 0 is
         // its work.
         EXPECT_EQ(e.rules.droopFractional, 0);
     }},
    {"ContinuingMajorityRefusesSeats", ".ELECT 2\n.THRESHOLD CONTINUING-MAJORITY", 36,
     "CONTINUING-MAJORITY", [](const Election& e) { EXPECT_EQ(e.rules.continuingMajority, 0); }},
    {"SeatsRefuseContinuingMajority", ".THRESHOLD CONTINUING-MAJORITY\n.ELECT 3", 36, "3",
     [](const Election& e) { EXPECT_EQ(e.rules.numToElect, 1); }},
    {"OneSeatKeepsContinuingMajority", ".THRESHOLD CONTINUING-MAJORITY\n.ELECT 1", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.continuingMajority, 1); }},
    {"ContinueUntilTwo", ".CONTINUE-UNTIL-TWO", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.continueUntilTwo, 1); }},
    {"ContinueUntilTwoTakesNoWord", ".CONTINUE-UNTIL-TWO ON", 4, "ON",
     [](const Election& e) { EXPECT_EQ(e.rules.continueUntilTwo, 0); }},
    {"ContinueUntilTwoRefusesSeats", ".ELECT 2\n.CONTINUE-UNTIL-TWO", 36, ".CONTINUE-UNTIL-TWO",
     [](const Election& e) { EXPECT_EQ(e.rules.continueUntilTwo, 0); }},
    {"SeatsRefuseContinueUntilTwo", ".CONTINUE-UNTIL-TWO\n.ELECT 2", 36, "2",
     [](const Election& e) { EXPECT_EQ(e.rules.numToElect, 1); }},
    {"DroopKeepsAnEarlierFractionalMark", ".THRESHOLD HARE FRACTIONAL\n.THRESHOLD DROOP", 0, "",
     [](const Election& e) {
         // Plain DROOP takes back the Hare mark but not the fractional one: HARE FRACTIONAL set
         // both to 1, and fractionalThreshold is still 1 afterwards.
         EXPECT_EQ(e.rules.hareThreshold, 0);
         EXPECT_EQ(e.rules.fractionalThreshold, 1);
     }},
    {"ThresholdOtherWord", ".THRESHOLD IMPERIALI", 4, "IMPERIALI", nullptr},
    {"SurplusAloneIsFractional", ".SURPLUS RANDOM\n.SURPLUS", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.surplusFractional, 1); }},
    {"SurplusRandomWords", ".SURPLUS random avoid-exhausted-ballots STOP-ON-THRESHOLD", 0, "",
     [](const Election& e) {
         EXPECT_EQ(e.rules.surplusFractional, 0);
         EXPECT_EQ(e.rules.avoidExhausted, 1);
         EXPECT_EQ(e.rules.stopOnThreshold, 1);
         // The option words set avoidExhausted and stopOnThreshold one by one; this third mark is
         // not implied by them, though the Cambridge preset sets all three.
         EXPECT_EQ(e.rules.everyNthCambridge, 0);
     }},
    {"SurplusRandomThenFractionalFails", ".SURPLUS RANDOM AVOID-EXHAUSTED-BALLOTS FRACTIONAL", 4,
     "FRACTIONAL", nullptr},
    {"SurplusCommentIsAWord", ".SURPLUS RANDOM # note", 4, "#", nullptr},
    {"SurplusSimultaneous", ".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.simultaneousWinners, 1); }},
    {"SurplusOtherFirstWord", ".SURPLUS WHOLE", 4, "WHOLE", nullptr},
    {"SortAscendingAloneLeavesSortingOff", ".SORT-BALLOTS ASCENDING", 0, "",
     [](const Election& e) { EXPECT_EQ(e.ballots.sorted, 0); }},
    {"SortAscendingById", ".SORT-BALLOTS ASCENDING BALLOT-ID-ALPHA", 0, "",
     [](const Election& e) { EXPECT_EQ(e.ballots.sorted, 1); }},
    {"SortOffForgetsWhatCameBefore", ".SORT-BALLOTS ASCENDING OFF BALLOT-ID-ALPHA", 0, "",
     [](const Election& e) { EXPECT_EQ(e.ballots.sorted, 0); }},
    {"SortOtherWord", ".SORT-BALLOTS DESCENDING", 4, "DESCENDING", nullptr},
    {"TiesByLot", ".TIES BY-LOT-COMPUTER", 0, "",
     [](const Election& e) {
         EXPECT_EQ(e.rules.tieMethods[0], kByLotComputer);
         // A 0 entry ends the list of methods, so one word fills slot 0 and leaves slot 1 as the
         // end.
         EXPECT_EQ(e.rules.tieMethods[1], 0);
         // Naming a method explicitly clears the mark that says the default methods are in use.
         EXPECT_EQ(e.rules.tieMethodsDefault, 0);
     }},
    {"SecondTiesOverwritesFromTheStart", ".TIES BY-LOT-COMPUTER PREVIOUS-ROUND\n.TIES BY-HUMAN", 0,
     "",
     [](const Election& e) {
         // The first .TIES filled slots 0 and 1; the second has one word and rewrites slot 0
         // alone.
         EXPECT_EQ(e.rules.tieMethods[0], kByHuman);
         EXPECT_EQ(e.rules.tieMethods[1], kPreviousRound);  // not cleared by a later .TIES
         EXPECT_EQ(e.rules.tieMethods[2], 0);
     }},
    {"TiesUnknownWordIsStored", ".TIES COIN BY-HUMAN", 0, "",
     [](const Election& e) {
         // Unlike .THRESHOLD or .ELIMINATE, .TIES accepts a word it does not know. The word still
         // uses up a slot, so BY-HUMAN lands in slot 1, not 0.
         EXPECT_EQ(e.rules.tieMethods[0], kUnknownWord);
         EXPECT_EQ(e.rules.tieMethods[1], kByHuman);
     }},
    {"TiesReadTenWords",
     ".TIES BY-HUMAN BY-HUMAN BY-HUMAN BY-HUMAN BY-HUMAN BY-HUMAN BY-HUMAN BY-HUMAN BY-HUMAN BY-LOT-COMPUTER PREVIOUS-ROUND",
     0, "", [](const Election& e) { EXPECT_EQ(e.rules.tieMethods[9], kByLotComputer); }},
    {"DoubleEntryOffChangesNothing", ".COMPLY-WITH CAMBRIDGE\n.DOUBLE-ENTRY-VERIFICATION OFF", 0,
     "",
     [](const Election& e) {
         // The preset puts both fields at 0 first, so a 1 here could come only from the OFF line.
         EXPECT_EQ(e.ballots.doubleEntry, 0);
         EXPECT_EQ(e.ballots.sorted, 0);
     }},
    {"DoubleEntryOffDoesNotTurnItOff",
     ".DOUBLE-ENTRY-VERIFICATION ON\n.DOUBLE-ENTRY-VERIFICATION OFF", 0, "",
     [](const Election& e) {
         // OFF is accepted but has no effect in either direction: after ON, both double entry and
         // the sorting it brought stay on.
         EXPECT_EQ(e.ballots.doubleEntry, 1);
         EXPECT_EQ(e.ballots.sorted, 1);
     }},
    {"DoubleEntryWithoutWord", ".COMPLY-WITH CAMBRIDGE\n.DOUBLE-ENTRY-VERIFICATION", 0, "",
     [](const Election& e) {
         // With no word the directive acts as ON. Starting from the preset's zeros shows that it
         // turns on sorting as well as double entry.
         EXPECT_EQ(e.ballots.doubleEntry, 1);
         EXPECT_EQ(e.ballots.sorted, 1);
     }},
    {"ExcludeTwiceCountsOnce", ".EXCLUDE-CANDIDATE A\n.EXCLUDE-CANDIDATE a", 0, "",
     [](const Election& e) {
         // The count is of candidates, not of directives: "a" finds the same candidate as "A",
         // which is already excluded, so it stays at 1.
         EXPECT_EQ(e.numExcluded, 1);
         EXPECT_EQ(e.candidates.get(4).status, EXCLUDED);
         EXPECT_EQ(e.candidates.get(4).reason, REASON_EXCLUDED);
         EXPECT_EQ(e.candidates.get(5).status, CONTINUING);
     }},
    {"ExcludeUnknownCandidate", ".EXCLUDE-CANDIDATE Z", 4, "Z", nullptr},
    {"ExcludeWithoutCode", ".EXCLUDE-CANDIDATE", 4, "", nullptr},
    {"FinalPileNamesACandidate", ".FINAL-PILE b", 0, "",
     [](const Election& e) { EXPECT_EQ(e.finalPileCandidate, &e.candidates.get(5)); }},
    {"VacancyRecountUnknown", ".CAMBRIDGE-VACANCY-RECOUNT X", 4, "X", nullptr},
    {"InitialDrop", ".INITIAL-DROP LESS-THAN 25", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.initialDrop, 25); }},
    {"InitialDropOtherWordChangesNothing", ".INITIAL-DROP MORE-THAN 25", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.initialDrop, 0); }},
    {"EliminateHare", ".ELIMINATE HARE", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.eliminationRule, kHare); }},
    {"EliminateOther", ".ELIMINATE DROOP", 4, "DROOP",
     [](const Election& e) { EXPECT_EQ(e.rules.eliminationRule, kHare); }},
    {"ValidBallotsNoDuplicates", ".VALID-BALLOTS NO-DUPLICATES", 0, "",
     [](const Election& e) { EXPECT_EQ(e.rules.duplicatesAllowed, 0); }},
    {"ValidBallotsOther", ".VALID-BALLOTS SOME", 4, "SOME", nullptr},
    {"ComplyWithOther", ".COMPLY-WITH BOSTON", 4, "BOSTON", nullptr},
    {"IgnoredDirectives",
     ".OFFICE Mayor\n.SPECIAL anything at all\n.NON-CANDIDATE X\n.TEST-RESULTS", 0, "",
     [](const Election& e) {
         EXPECT_EQ(e.rules.numToElect, 1);
         // Still the four built-in entries plus A and B: .NON-CANDIDATE is accepted without adding
         // an entry.
         EXPECT_EQ(e.candidates.count(), 6);
     }},
    {"TitleKeepsTheRestOfTheLine", ".TITLE  City  Council, 2024", 0, "",
     [](const Election& e) { EXPECT_STREQ(e.titles.at(0).text(), " City  Council, 2024"); }},
    {"SeparatorsKeepBlanks", ".BALLOT-FORMAT-SEPS , ;", 0, "",
     [](const Election& e) { EXPECT_STREQ(e.ballotSeparators.text(), ", ;"); }},
    {"FormatFieldsStoreCodes",
     ".BALLOT-FORMAT-FIELDS ballot-id-alpha IGNORE-FIELD NONSENSE CAND-IDS-NUM-RANKED", 0, "",
     [](const Election& e) {
         EXPECT_EQ(e.ballotFormat[0], kBallotIdAlpha);
         EXPECT_EQ(e.ballotFormat[1], kIgnoreField);
         // An unknown field name is stored, not refused, and holds its place, so the fields after
         // it keep their positions in the ballot line.
         EXPECT_EQ(e.ballotFormat[2], kUnknownWord);
         EXPECT_EQ(e.ballotFormat[3], kRankingsNumeric);
         // The format list ends with -1, unlike the tie methods, which end with 0.
         EXPECT_EQ(e.ballotFormat[4], -1);
         // Numeric rankings among the fields switch the candidate collection away from letter
         // codes.
         EXPECT_FALSE(e.candidates.alphaCodes());
     }},
    {"CandidateWithoutQuotedName", ".CANDIDATE C, Cleo", 4, "C, Cleo",
     [](const Election& e) { EXPECT_EQ(e.candidates.count(), 6); }},
    {"WriteInIsACandidate", ".WRITE-IN W, \"Wanda Write\"", 0, "",
     [](const Election& e) { EXPECT_STREQ(e.candidates.get(6).name.text(), "Wanda Write"); }},
    {"CambridgePreset", ".COMPLY-WITH cambridge", 0, "",
     [](const Election& e) {
         const ElectionRules& r = e.rules;
         EXPECT_EQ(r.compliance, kCambridge);
         EXPECT_EQ(r.surplusFractional, 0);
         EXPECT_EQ(r.everyNthCambridge, 1);
         EXPECT_EQ(r.avoidExhausted, 1);
         EXPECT_EQ(r.stopOnThreshold, 1);
         EXPECT_EQ(r.initialDrop, 50);
         EXPECT_EQ(r.duplicatesSkipped, 1);
         EXPECT_EQ(r.batchElimination, 0);
         EXPECT_EQ(r.requireDoubleEntry, 0);
         EXPECT_STREQ(r.quotaWord, "quota");
         EXPECT_STREQ(r.roundWord, "count");
         EXPECT_EQ(e.writeFinalPiles, 1);
         // The preset neither requires double entry nor leaves it on, and sorting is off too; the
         // New York preset below sets all three the other way.
         EXPECT_EQ(e.ballots.doubleEntry, 0);
         EXPECT_EQ(e.ballots.sorted, 0);
     }},
    {"NewYorkPreset", ".THRESHOLD HARE FRACTIONAL\n.COMPLY-WITH NEW-YORK-CITY", 0, "",
     [](const Election& e) {
         const ElectionRules& r = e.rules;
         EXPECT_EQ(r.compliance, kNewYorkCity);
         // The row begins with HARE FRACTIONAL, so these two zeros show the preset clearing
         // earlier threshold marks rather than finding them unset.
         EXPECT_EQ(r.hareThreshold, 0);
         EXPECT_EQ(r.fractionalThreshold, 0);
         EXPECT_EQ(r.surplusFractional, 0);
         EXPECT_EQ(r.lastReceivedRandom, 1);
         EXPECT_EQ(r.duplicatesMustResolve, 1);
         EXPECT_EQ(r.requireDoubleEntry, 1);
         EXPECT_EQ(r.batchElimination, 1);
         EXPECT_EQ(r.initialDrop, 0);
         EXPECT_STREQ(r.quotaWord, "threshold");
         // Double entry goes with ballots in ID order, so the preset has to switch on both, just
         // as .DOUBLE-ENTRY-VERIFICATION does.
         EXPECT_EQ(e.ballots.sorted, 1);
         EXPECT_EQ(e.ballots.doubleEntry, 1);
     }},
    {"StartVerification", ".START-VERIFICATION", 0, "",
     [](const Election& e) { EXPECT_EQ(e.ballots.secondEntry, 1); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Directive, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique in the table and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Tests the lookup directly, without a directive around it. The table is an argument because
// directive words and keywords are looked up separately.
TEST(MatchWord, WholeWordsIgnoringCase) {
    EXPECT_EQ(matchWord("droop", WordTable::kKeywords), kDroop);
    EXPECT_EQ(matchWord("DON'T-SIMUL-XFER-WINNERS", WordTable::kKeywords), kDontSimulXferWinners);
    // One letter short and one letter long both fail, so neither a prefix of a keyword nor a
    // longer word that starts with one is taken for it.
    EXPECT_EQ(matchWord("DROO", WordTable::kKeywords), kUnknownWord);
    EXPECT_EQ(matchWord("DROOPY", WordTable::kKeywords), kUnknownWord);
    // Blank text gives kNoWord rather than kUnknownWord, which lets a caller tell a missing word
    // from a wrong one.
    EXPECT_EQ(matchWord("  ", WordTable::kKeywords), kNoWord);
    // Two spellings share one code, so the handling cannot differ between them. Comparing the two
    // results avoids tying the test to the code's value.
    EXPECT_EQ(matchWord(".use", WordTable::kDirectives),
              matchWord(".INCLUDE", WordTable::kDirectives));
    EXPECT_EQ(matchWord(".Write-In", WordTable::kDirectives),
              matchWord(".CANDIDATE", WordTable::kDirectives));
}

}  // namespace
