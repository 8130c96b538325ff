// The rows of election.out's round tables from the texts kept for a count: every figure as
// printf writes it, whole or not, in counts with and without fractions, and the status texts
// following a candidate's status as it changes from round to round.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "reports/ReportsHarness.h"
#include "reports/RoundReport.h"

namespace {

// The row as the table's format gives it: the name in 23 columns, the change with its sign
// and the total in fields of 13 (4 places when surpluses pass on fractions, a value below
// 0.00005 shown as 0), a change of exactly 0 without a sign.
std::string expectedRow(bool fractional, const std::string& name, long double change,
                        long double total, const std::string& status) {
    const int places = fractional ? 4 : 0;
    const long double shownChange = fractional ? zeroIfTiny(change) : change;
    const long double shownTotal = fractional ? zeroIfTiny(total) : total;
    char changeText[64];
    char totalText[64];
    std::snprintf(changeText, sizeof changeText, "%+13.*Lf", places, shownChange);
    std::snprintf(totalText, sizeof totalText, "%13.*Lf", places, shownTotal);
    std::string changeField = changeText;
    if (change == 0) {
        const std::size_t sign = changeField.find_first_of("+-");
        if (sign != std::string::npos && sign < 13) changeField[sign] = ' ';
    }
    return "  " + fitName(name.c_str(), 23) + "  " + changeField + "  " + totalText + "   " +
           status + "\n";
}

TEST(RoundRowTexts, FiguresAreWrittenAsPrintfWritesThem) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        const char* name;
        long double change;
        long double total;
    };
    const Case cases[] = {
        {"whole gain", 5.0L, 1205.0L},
        {"whole loss", -1205.0L, 0.0L},
        {"no change", 0.0L, 77.0L},
        {"negative zero change", -0.0L, 77.0L},
        {"negative zero total", 3.0L, -0.0L},
        {"negative total", 2.0L, -3.0L},
        {"seven digits", 1234567.0L, 9999999.0L},
        {"eight digits of a total", -7654321.0L, 12345678.0L},
        {"wider than the field with places", 12345678.0L, 123456789.0L},
        {"negative, as wide as the field", -1234567.0L, -1234567.0L},
        {"negative, wider than the field", -12345678.0L, -12345678.0L},
        {"twelve digits", -999999999999.0L, 999999999999.0L},
        {"2^40", 1099511627776.0L, -1099511627776.0L},
        {"past the whole numbers kept", 1e15L, 4e18L},
        {"the least real", std::numeric_limits<long double>::denorm_min(), 1.0L},
        {"a half", 2.5L, 3.5L},
        {"fractions", 0.33333333L, 1234.56785L},
        {"tiny change", 1e-9L, 10.0L},
        {"tiny negative total", -2.0L, -1e-7L},
        {"not a number", nan, 1.0L},
        {"infinite", inf, -inf},
    };
    for (const bool fractional : {true, false}) {
        ReportsHarness h;
        Election& e = h.election();
        h.addCandidates();
        e.rules.surplusFractional = fractional;
        RoundRowTexts texts;
        texts.begin(e);
        const Candidate& c = e.candidates.get(kFirstRealCandidate);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (fractional ? ", fractional" : ", whole"));
            std::string line = "before";
            texts.appendRow(line, c, k.change, k.total);
            EXPECT_EQ(line, "before" + expectedRow(fractional, std::string(c.name.view()), k.change,
                                                   k.total, "CONTINUING"));
        }
    }
}

TEST(RoundRowTexts, StatusTextFollowsTheCandidatesStatus) {
    ReportsHarness h;
    Election& e = h.election();
    h.addCandidates();
    std::snprintf(e.rules.roundWord, sizeof e.rules.roundWord, "%s", "Stage");
    RoundRowTexts texts;
    texts.begin(e);
    Candidate& c = e.candidates.get(kFirstRealCandidate + 1);
    const std::string name(c.name.view());
    const auto row = [&](long double change, long double total) {
        std::string line;
        texts.appendRow(line, c, change, total);
        return line;
    };
    // Rows of a zero change and total and rows of figures, before and after each change.
    EXPECT_EQ(row(0, 0), expectedRow(true, name, 0, 0, "CONTINUING"));
    EXPECT_EQ(row(4, 9), expectedRow(true, name, 4, 9, "CONTINUING"));
    e.candidates.setStatus(c, DEFEATED, 3, REASON_LOWEST, 0);
    EXPECT_EQ(row(0, 9), expectedRow(true, name, 0, 9, "DEFEATED -- 3rd stage"));
    EXPECT_EQ(row(-9, 0), expectedRow(true, name, -9, 0, "DEFEATED -- 3rd stage"));
    EXPECT_EQ(row(0, 0), expectedRow(true, name, 0, 0, "DEFEATED -- 3rd stage"));
    // The same status in another round is another text.
    e.candidates.setStatus(c, DEFEATED, 11, REASON_LOWEST, 0);
    EXPECT_EQ(row(0, 0), expectedRow(true, name, 0, 0, "DEFEATED -- 11th stage"));
    e.candidates.setStatus(c, ELECTED, 11, REASON_THRESHOLD, 1);
    EXPECT_EQ(row(0, 0), expectedRow(true, name, 0, 0, "ELECTED -- 11th stage"));
    EXPECT_EQ(row(2, 21), expectedRow(true, name, 2, 21, "ELECTED -- 11th stage"));
    e.candidates.setStatus(c, EXCLUDED, 0, REASON_EXCLUDED, 0);
    EXPECT_EQ(row(0, 0), expectedRow(true, name, 0, 0, "EXCLUDED"));
    // Another candidate has texts of its own.
    const Candidate& other = e.candidates.get(kFirstRealCandidate);
    std::string line;
    texts.appendRow(line, other, 0, 0);
    EXPECT_EQ(line, expectedRow(true, std::string(other.name.view()), 0, 0, "CONTINUING"));
}

}  // namespace
