// The threshold for every combination of threshold kind and surplus method, and the ordinal
// texts of the round report.
#include <gtest/gtest.h>

#include <cmath>

#include "election/Election.h"
#include "foundation/Operations.h"
#include "reports/RoundReport.h"
#include "tally/Threshold.h"

namespace {

// Checks the threshold computation, the text that explains a fallback, and ordinal suffixes. Each
// table row sets the vote total and rules directly on a fresh Election, so no ballots are loaded.
// One parameterized body runs the threshold rows and compares both the value and the formula
// reported with it. The fallback and ordinal tests loop over local tables and trace the row, so a
// failure names its case.
struct ThresholdCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters
    // and digits, as GoogleTest requires.
    const char* name;
    long double votes;
    int seats;
    // Decides what happens when a whole threshold is unusable: with 2 votes for 3 seats, true
    // gives 2/3 of a vote, while false stays at 1.
    bool fractionalSurplus;
    bool hare;
    bool fractionalThreshold;
    long double want;
    ThresholdFormula formula;  // the rule the count result names
};

class Threshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(Threshold, FollowsTheRules) {
    const ThresholdCase& c = GetParam();
    SilentOperations ops;
    Context context(ops);
    Election e(context);
    e.ballots.totalValue = c.votes;
    e.rules.numToElect = static_cast<std::int16_t>(c.seats);
    e.rules.surplusFractional = c.fractionalSurplus;
    e.rules.hareThreshold = c.hare;
    e.rules.fractionalThreshold = c.fractionalThreshold;
    EXPECT_EQ(computeThreshold(e), c.want);
    // The formula starts at a value other than the expected one, so the check below fails if the
    // call leaves it unwritten.
    ThresholdFormula formula = ThresholdFormula::kMinimumOne;
    if (c.formula == ThresholdFormula::kMinimumOne) formula = ThresholdFormula::kDroopWhole;
    EXPECT_EQ(computeThreshold(e, &formula), c.want);
    EXPECT_EQ(formula, c.formula) << formulaName(formula);
}

// Whole Droop is votes / (seats + 1) + 1, cut: 100 / 3 + 1 gives 34, and 10.5 / 3 + 1 = 4.5 gives
// 4. For 2 votes and 3 seats it is 2 / 4 + 1, cut to 1, but three winners would need 3 votes, so
// fractional surpluses fall back to Hare, 2 / 3. The comparison is exact, hence the long double
// divisions in the expected values.
INSTANTIATE_TEST_SUITE_P(
    Rules, Threshold,
    ::testing::Values(
        ThresholdCase{"DroopWhole", 100, 2, true, false, false, 34, ThresholdFormula::kDroopWhole},
        ThresholdCase{"DroopFractionalMarkStaysWhole", 100, 2, true, false, true, 34,
                      ThresholdFormula::kDroopWhole},
        ThresholdCase{"HareFractional", 100, 3, true, true, true, 100.0L / 3,
                      ThresholdFormula::kHare},
        ThresholdCase{"HareWhole", 100, 3, true, true, false, 33, ThresholdFormula::kHareWhole},
        ThresholdCase{"RandomHareRaisedToOne", 2, 3, false, true, false, 1,
                      ThresholdFormula::kMinimumOne},
        ThresholdCase{"FractionalDroopUnusableFallsToHare", 2, 3, true, false, false, 2.0L / 3,
                      ThresholdFormula::kHare},
        ThresholdCase{"RandomDroop", 100, 2, false, false, false, 34,
                      ThresholdFormula::kDroopWhole},
        ThresholdCase{"RandomDroopKeptWhenUnusable", 2, 3, false, false, false, 1,
                      ThresholdFormula::kDroopWhole},
        ThresholdCase{"RandomHare", 100, 3, false, true, false, 33, ThresholdFormula::kHareWhole},
        ThresholdCase{"HareWholeUnusableAsDroop", 2, 3, true, true, false, 2.0L / 3,
                      ThresholdFormula::kHare},
        ThresholdCase{"FractionalValues", 10.5L, 2, true, false, false, 4,
                      ThresholdFormula::kDroopWhole}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) {
        return std::string(info.param.name);
    });

// The rules summary names the value the threshold fell back from, and only where it did.
TEST(ThresholdFallbackLine, SaysWhyTheThresholdFellBack) {
    // An empty want means no fallback. With 7 votes for 4 seats, whole Droop is 7 / 5 + 1 = 2.4,
    // cut to 2; four winners would need 8 votes, so only the fractional row expects a text.
    struct Case {
        const char* name;
        long double votes;
        int seats;
        bool fractionalSurplus;
        bool hare;
        const char* want;
    } cases[] = {
        {"whole Droop in reach", 100, 2, true, false, ""},
        {"whole Droop out of reach", 7, 4, true, false,
         "\n(4 winners could not all reach the whole Droop threshold of 2 votes,\n so the threshold is the votes divided by the seats.)"},
        {"whole Droop out of reach, whole ballots", 7, 4, false, false, ""},
        {"whole Hare of 0", 2, 3, true, true,
         "\n(The whole Hare threshold would be 0, with more seats than votes,\n so the threshold is the votes divided by the seats.)"},
        {"whole Hare of 0, whole ballots", 2, 3, false, true,
         "\n(The whole Hare threshold would be 0, with more seats than votes,\n so the threshold is raised to 1 vote.)"},
        {"whole Hare", 100, 3, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentOperations ops;
        Context context(ops);
        Election e(context);
        e.ballots.totalValue = c.votes;
        e.rules.numToElect = static_cast<std::int16_t>(c.seats);
        e.rules.surplusFractional = c.fractionalSurplus;
        e.rules.hareThreshold = c.hare;
        EXPECT_EQ(thresholdFallbackText(e), c.want);
        // The enum and the text must agree: kNone exactly where the text is empty.
        EXPECT_EQ(thresholdFallback(e) == ThresholdFallback::kNone, std::string(c.want).empty());
    }
}

// The last two digits are tested before the last one: 11 to 13 and 111 to 113 take "th", while 21
// and 101 take "st".
TEST(Ordinal, Suffixes) {
    struct Case {
        int n;
        const char* want;
    } cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {11, "11th"},
                 {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},   {23, "23rd"},
                 {101, "101st"}, {111, "111th"}, {112, "112th"}, {113, "113th"}, {0, "0th"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ordinalText(c.n), c.want);
    }
}

}  // namespace
