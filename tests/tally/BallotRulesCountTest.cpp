// Whole counts under the ballot rules: each case is a small election file under
// tests/tally/data/ballot-rules whose opening comment works the rounds out by hand; the test
// counts it and compares every round's totals, exhausted pile and decisions.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Format.h"
#include "support/Golden.h"
#include "tally/CountResult.h"
#include "tally/TallyHarness.h"

namespace {

// One line per round: "2: A 6 B 5 C 4 D 0 X 1 -C", totals of every candidate, X the exhausted
// pile, + a candidate elected and - one defeated in that round (when the seats are filled,
// the candidates left are defeated in the same round).
std::string rounds(const CountResult& r) {
    std::string out;
    for (const ResultRound& round : r.rounds) {
        out += format("%d:", round.number);
        for (std::size_t i = 0; i < r.candidates.size(); ++i)
            out += format(" %s %Lg", r.candidates[i].code.c_str(), round.candidates[i].total);
        out += format(" X %Lg", round.exhausted);
        for (const Decision& d : round.elected) out += " +" + r.candidates[d.candidate].code;
        for (const Decision& d : round.defeated) out += " -" + r.candidates[d.candidate].code;
        out += "\n";
    }
    return out;
}

struct Case {
    const char* file;
    const char* want;
};

const Case kCases[] = {
    {"overvote-split.in",
     "1: A 6 B 5 C 4 D 1 X 0 -D\n"
     "2: A 6 B 5 C 4 D 0 X 1 -C\n"
     "3: A 9 B 6 C 0 D 0 X 1 +A -B\n"},
    {"overvote-exhaust.in",
     "1: A 6 B 5 C 4 D 1 X 0 -D\n"
     "2: A 6 B 5 C 4 D 0 X 1 -C\n"
     "3: A 6 B 5 C 0 D 0 X 5 -B\n"
     "4: A 6 B 0 C 0 D 0 X 10 +A\n"},
    {"overvote-skip-rank.in",
     "1: A 6 B 5 C 4 D 1 X 0 -D\n"
     "2: A 6 B 5 C 4 D 0 X 1 -C\n"
     "3: A 6 B 7 C 0 D 0 X 3 -A\n"
     "4: A 0 B 7 C 0 D 0 X 9 +B\n"},
    {"overvote-exhaust-if-several-continuing.in",
     "1: A 6 B 5 C 4 D 1 X 0 -D\n"
     "2: A 6 B 5 C 4 D 0 X 1 -C\n"
     "3: A 8 B 5 C 0 D 0 X 3 -B\n"
     "4: A 8 B 0 C 0 D 0 X 8 +A\n"},
    {"skipped-default.in", "1: A 8 B 5 C 1 X 0 +A -B -C\n"},
    {"skipped-0.in",
     "1: A 8 B 5 C 4 X 0 -C\n"
     "2: A 8 B 6 C 0 X 3 -B\n"
     "3: A 8 B 0 C 0 X 9 +A\n"},
    {"skipped-1.in",
     "1: A 8 B 5 C 4 X 0 -C\n"
     "2: A 8 B 7 C 0 X 2 -B\n"
     "3: A 8 B 0 C 0 X 9 +A\n"},
    {"skipped-unlimited.in",
     "1: A 8 B 5 C 4 X 0 -C\n"
     "2: A 8 B 9 C 0 X 0 +B -A\n"},
    {"repeated-default.in",
     "1: A 6 B 4 C 3 X 0 -C\n"
     "2: A 6 B 7 C 0 X 0 +B -A\n"},
    {"repeated-skip.in",
     "1: A 6 B 4 C 3 X 0 -C\n"
     "2: A 6 B 7 C 0 X 0 +B -A\n"},
    {"repeated-exhaust.in",
     "1: A 6 B 4 C 3 X 0 -C\n"
     "2: A 6 B 5 C 0 X 2 -B\n"
     "3: A 6 B 0 C 0 X 7 +A\n"},
    {"max-rankings-1.in",
     "1: A 6 B 4 C 3 X 0 -C\n"
     "2: A 6 B 4 C 0 X 3 -B\n"
     "3: A 6 B 0 C 0 X 7 +A\n"},
    {"max-rankings-2.in",
     "1: A 6 B 4 C 3 X 0 -C\n"
     "2: A 6 B 5 C 0 X 2 -B\n"
     "3: A 6 B 0 C 0 X 7 +A\n"},
};

TEST(BallotRulesCount, RoundsAsWorkedByHand) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        TallyHarness h;
        h.loadText(golden::readFile(std::string(QUORVANE_TEST_DATA) + "/tally/data/ballot-rules/" +
                                    c.file));
        EXPECT_EQ(h.count().tally(), 1);
        EXPECT_EQ(rounds(h.count().result()), c.want);
    }
}

}  // namespace
