// The tie methods that need nobody at the count: the order of the .CANDIDATE lines, the order
// of a .TIE-ORDER line, and draws from the generator seeded with the election's own number.
// Each election is small enough to work by hand; the draws follow the generator's formula
// state = state * 214013 + 2531011 (mod 2^32), draw = (state >> 16) & 0x7fff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tally/CountResult.h"
#include "tally/TallyHarness.h"

namespace {

// Ann 3, Bea 2, and the two candidates listed third and fourth at 1 each: the first decision
// meets a tie between those two.
std::string fourCandidates(const std::string& rules, const char* third, const char* fourth) {
    std::string text = ".TITLE Ties\n" + rules + ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n";
    text +=
        std::string(".CANDIDATE ") + third + ", \"" + (third[0] == 'C' ? "Cal" : "Dee") + "\"\n";
    text +=
        std::string(".CANDIDATE ") + fourth + ", \"" + (fourth[0] == 'C' ? "Cal" : "Dee") + "\"\n";
    text += "1) A\n2) A, B\n3) A\n4) B, A\n5) B\n6) C, B\n7) D, A\n";
    return text;
}

struct Step {
    TieMethod method;
    const char* chosen;  // "" when the step chose nobody
};

std::string codeAt(const CountResult& r, int position) {
    return position < 0 ? std::string() : r.candidates[static_cast<std::size_t>(position)].code;
}

std::vector<const Tie*> allTies(const CountResult& r) {
    std::vector<const Tie*> ties;
    for (const ResultRound& round : r.rounds)
        for (const Tie& t : round.ties) ties.push_back(&t);
    return ties;
}

TEST(TieMethods, EachMethodNamesTheLoserOfATieForLowest) {
    struct Case {
        const char* name;
        std::string rules;
        const char* third;
        const char* fourth;
        std::vector<Step> steps;
        const char* loser;
        const char* note;  // a text of the round report
    } cases[] = {
        // The later .CANDIDATE line loses, whatever the codes or names.
        {"candidate order",
         ".TIES CANDIDATE-ORDER\n",
         "C",
         "D",
         {{TieMethod::kCandidateOrder, "D"}},
         "D",
         "order of the candidates:\n     Dee is listed after the other tied candidates."},
        {"candidate order, lines swapped",
         ".TIES CANDIDATE-ORDER\n",
         "D",
         "C",
         {{TieMethod::kCandidateOrder, "C"}},
         "C",
         "Cal is listed after the"},
        // .TIE-ORDER may come before or after .TIES; later in its list loses.
        {"given order",
         ".TIES GIVEN-ORDER\n",
         "C",
         "D",
         {},
         "C",
         "the .TIE-ORDER line:\n     Cal is listed"},
        {"given order, other list",
         ".TIES GIVEN-ORDER\n",
         "C",
         "D",
         {},
         "D",
         "Dee is listed after the"},
        // A list that leaves out one of the tied fails: the next method decides.
        {"given order incomplete",
         ".TIES GIVEN-ORDER CANDIDATE-ORDER\n",
         "C",
         "D",
         {{TieMethod::kGivenOrder, ""}, {TieMethod::kCandidateOrder, "D"}},
         "D",
         "order of the candidates"},
        // Seed 7: the first draw is 61; 61 mod 2 = 1, the second tied candidate (Dee) loses.
        {"seed 7",
         ".TIES RANDOM-SEED 7\n",
         "C",
         "D",
         {{TieMethod::kRandomSeed, "D"}},
         "D",
         "draw 1 from seed 7 is 61;\n     61 modulo 2 tied is 1, so Dee (tied candidate 2 of 2) loses."},
        // Seed 0: the first draw is 38; 38 mod 2 = 0, the first tied candidate (Cal) loses.
        {"seed 0",
         ".TIES RANDOM-SEED 0\n",
         "C",
         "D",
         {{TieMethod::kRandomSeed, "C"}},
         "C",
         "draw 1 from seed 0 is 38;"},
    };
    // The .TIE-ORDER lines of the given-order cases, which need the candidates first.
    const char* tieOrders[] = {
        "", "", ".TIE-ORDER D C A B\n", ".TIE-ORDER C A D B\n", ".TIE-ORDER A B C\n", "", ""};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        std::string text = fourCandidates(k.rules, k.third, k.fourth);
        const std::size_t ballotsAt = text.find("1) A");
        text.insert(ballotsAt, tieOrders[i]);
        TallyHarness h;
        h.loadText(text);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        (void)h.count().tally();
        const CountResult& r = h.count().result();
        EXPECT_EQ(r.outcome, CountOutcome::kCompleted);
        const std::vector<const Tie*> ties = allTies(r);
        ASSERT_EQ(ties.size(), 1u);
        const Tie& tie = *ties.front();
        EXPECT_EQ(tie.round, 1);
        EXPECT_EQ(codeAt(r, tie.chosen), k.loser);
        std::vector<Step> steps = k.steps;
        if (steps.empty()) steps = {{TieMethod::kGivenOrder, k.loser}};
        ASSERT_EQ(tie.steps.size(), steps.size());
        for (std::size_t s = 0; s < steps.size(); ++s) {
            EXPECT_EQ(tie.steps[s].method, steps[s].method) << "step " << s;
            EXPECT_EQ(codeAt(r, tie.steps[s].chosen), steps[s].chosen) << "step " << s;
        }
        const TieStep& last = tie.steps.back();
        if (last.method == TieMethod::kRandomSeed) {
            EXPECT_EQ(last.drawNumber, 1);
            EXPECT_EQ(last.draw, std::string(k.loser) == "D" ? 61 : 38);
        }
        const std::string out = h.report("election.out");
        EXPECT_NE(out.find(k.note), std::string::npos) << out;
        EXPECT_EQ(h.election().candidates.findByCode(k.loser)->reason, REASON_TIE_LOST);
    }
}

// The draws go on from one tie to the next in the same count: seed 7 draws 61, then 17422.
TEST(TieMethods, SeededDrawsFollowOneAnotherThroughTheCount) {
    const std::string text =
        ".TIES RANDOM-SEED 7\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
        ".CANDIDATE D, \"Dee\"\n.CANDIDATE E, \"Eve\"\n.CANDIDATE F, \"Fay\"\n" +
        ballotLines(1, 5, "A") + ballotLines(6, 8, "B") + "9) C\n10) D\n11) E\n12) F\n";
    // Two loads of the same file count alike: the draws depend on the seed alone.
    for (int count = 0; count < 2; ++count) {
        SCOPED_TRACE(count);
        TallyHarness h;
        h.loadText(text);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        (void)h.count().tally();
        const CountResult& r = h.count().result();
        const std::vector<const Tie*> ties = allTies(r);
        ASSERT_GE(ties.size(), 2u);
        // Round 1: C, D, E, F tied; 61 mod 4 = 1, Dee. Round 2: C, E, F; 17422 mod 3 = 1, Eve.
        EXPECT_EQ(ties[0]->tied.size(), 4u);
        EXPECT_EQ(codeAt(r, ties[0]->chosen), "D");
        EXPECT_EQ(ties[0]->steps.back().draw, 61);
        EXPECT_EQ(ties[1]->tied.size(), 3u);
        EXPECT_EQ(codeAt(r, ties[1]->chosen), "E");
        EXPECT_EQ(ties[1]->steps.back().draw, 17422);
        EXPECT_EQ(ties[1]->steps.back().drawNumber, 2);
        EXPECT_EQ(ties[1]->steps.back().seed, 7u);
    }
}

TEST(TieMethods, SummaryNamesTheMethodsAndTheOrder) {
    TallyHarness h;
    std::string text =
        fourCandidates(".TIES GIVEN-ORDER RANDOM-SEED 12 CANDIDATE-ORDER\n", "C", "D");
    text.insert(text.find("1) A"), ".TIE-ORDER D C B A\n");
    h.loadText(text);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string out = h.report("election.out");
    EXPECT_NE(
        out.find("                 Ties:  by the .TIE-ORDER list (the later-listed loses), then by "
                 "Random Draw from seed 12, then by Candidate Order (the later-listed loses)\n"
                 "            Tie Order:  Dee, Cal, Bea, Ann\n"),
        std::string::npos)
        << out;
}

TEST(TieMethods, BadArgumentsFailTheLoad) {
    const char* lines[] = {
        ".TIES RANDOM-SEED\n",
        ".TIES RANDOM-SEED x\n",
        ".TIES RANDOM-SEED -1\n",
        ".TIES RANDOM-SEED 2.5\n",
        ".TIES RANDOM-SEED 2147483648\n",
        ".TIE-ORDER A Z\n",
        ".TIE-ORDER A B A\n",
        ".TIE-ORDER\n",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        TallyHarness h;
        std::string text = fourCandidates("", "C", "D");
        text.insert(text.find("1) A"), line);
        h.write("election.in", text);
        EXPECT_NE(h.load(), kLoadOk);
    }
}

}  // namespace
