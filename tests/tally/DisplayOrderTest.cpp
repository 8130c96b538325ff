// The round tables' order kept from one round to the next against the full sort of every
// round, over counts whose statuses and totals change from round to round: totals apart and
// totals within the tolerance of equal totals, names alike but for case, several winners of
// one round, and excluded candidates.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "election/Election.h"
#include "reports/ReportsHarness.h"
#include "reports/RoundReport.h"
#include "support/ScriptedOperations.h"
#include "tally/DisplayOrder.h"
#include "tally/RoundRecord.h"

namespace {

class DisplayOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        h_.addCandidates();
        // Names that differ only in case sort alike; ties go to the candidate index.
        for (const char* line :
             {"E, \"ann archer\"", "F, \"Eve Ek\"", "G, \"Finn Fox\"", "H, \"EVE EK\"",
              "I, \"Gus Gil\"", "J, \"Hal Ho\"", "K, \"Ida Ive\"", "L, \"Jo Jay\""})
            ASSERT_EQ(e().candidates.appendLine(line, e().loadReport), kLoadOk);
        // A tolerance of 1 vote: 2^44 valid votes.
        e().ballots.totalValue = 0x1p44L;
    }
    Election& e() { return h_.election(); }
    int real() const { return 12; }
    Candidate& c(int i) { return h_.election().candidates.get(kFirstRealCandidate + i); }

    ScriptedOperations ops_;
    ReportsHarness h_{ops_};
};

struct Scenario {
    const char* name;
    unsigned seed;
    std::vector<long double> totals;  // the totals a continuing candidate is given
    int rounds;
    int excludedFromStart;  // the last one or two candidates
    bool lateExclusion;     // a candidate excluded with the round of the table
    bool wantFullSorts;     // some rounds must leave the sort to sortForDisplay
};

TEST_F(DisplayOrderTest, SameOrderAsTheFullSortRoundAfterRound) {
    const Scenario scenarios[] = {
        {"totals apart", 1, {0, 3, 5, 8, 12, 20, 31, 47}, 11, 1, false, false},
        {"equal totals", 2, {0, 5, 5, 5, 9, 9}, 11, 1, false, false},
        {"clusters within the tolerance", 3, {2, 2.25L, 2.5L, 6, 6.75L, 10}, 11, 1, false, false},
        {"a chain wider than the tolerance", 4, {4, 4.75L, 5.5L, 6.25L}, 11, 1, false, true},
        {"excluded alike", 5, {1, 4, 9, 16}, 11, 2, false, false},
        {"excluded in different rounds", 6, {1, 4, 9, 16}, 6, 1, true, true},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        std::mt19937 draw(s.seed);
        const auto pick = [&](int n) {
            return static_cast<int>(draw() % static_cast<unsigned>(n));
        };
        for (int i = 0; i < real(); ++i) {
            e().candidates.setStatus(c(i), CONTINUING, 0, REASON_NONE, 0);
            c(i).votes = 0;
        }
        for (int i = real() - s.excludedFromStart; i < real(); ++i)
            e().candidates.setStatus(c(i), EXCLUDED, 0, REASON_EXCLUDED, 0);

        DisplayOrder kept;
        std::vector<RoundRow> rows(static_cast<std::size_t>(e().candidates.count()));
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].candidateIndex = static_cast<std::uint8_t>(i);
        for (std::int16_t r = 1; r <= s.rounds; ++r) {
            // This round's decisions: a defeat, now and then two winners at once.
            std::vector<int> continuing;
            for (int i = 0; i < real(); ++i)
                if (c(i).status == CONTINUING) continuing.push_back(i);
            if (r > 1 && !continuing.empty()) {
                const int out =
                    continuing[static_cast<std::size_t>(pick(static_cast<int>(continuing.size())))];
                e().candidates.setStatus(c(out), DEFEATED, r, REASON_LOWEST, 0);
            }
            // Two winners every fourth round, numbered in order of election or (every eighth
            // round) not, so that their votes decide.
            if (r % 4 == 0) {
                std::int16_t elected = 0;
                for (int i = 0; i < real() && elected < 2; ++i) {
                    if (c(i).status != CONTINUING) continue;
                    ++elected;
                    e().candidates.setStatus(c(i), ELECTED, r, REASON_THRESHOLD,
                                             r % 8 == 0 ? std::int16_t{0} : elected);
                }
            }
            if (s.lateExclusion && r == 3)
                e().candidates.setStatus(c(real() - 2), EXCLUDED, r, REASON_EXCLUDED, 0);
            for (int i = 0; i < real(); ++i) {
                if (c(i).status == CONTINUING || pick(3) == 0)
                    c(i).votes =
                        s.totals[static_cast<std::size_t>(pick(static_cast<int>(s.totals.size())))];
            }

            RoundRecord round;
            round.roundNumber = r;
            round.candidateCount = static_cast<std::int16_t>(e().candidates.count());
            round.election = &e();
            round.rows = rows;
            for (int i = kFirstRealCandidate; i < round.candidateCount; ++i)
                round.order.push_back(static_cast<std::uint8_t>(i));
            RoundRecord full = round;
            kept.sort(round, e().candidates);
            sortForDisplay(full, e().candidates);
            ASSERT_EQ(round.order, full.order) << "round " << r;
            // The table's rows carry the positions to the next round.
            for (std::size_t k = 0; k < round.order.size(); ++k)
                rows[round.order[k]].displayPosition = static_cast<std::int16_t>(k + 1);
        }
        if (s.wantFullSorts)
            EXPECT_GT(kept.fullSorts(), 0);
        else
            EXPECT_EQ(kept.fullSorts(), 0);
    }
}

}  // namespace
