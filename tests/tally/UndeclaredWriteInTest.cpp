// Undeclared write-ins: defeated by the first decision whatever their votes, never elected,
// their ballots passed on in round 2; how that meets a first-round winner, batch elimination,
// exclusion and one-seat counts, and how the write-ins show in the reports and written files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "election/Randomize.h"
#include "election/formats/BallotFormats.h"
#include "support/Golden.h"
#include "tally/CountResult.h"
#include "tally/TallyHarness.h"

namespace {

struct Defeat {
    const char* code;
    int round;
    ResultReason reason;
};

std::string codeOf(const CountResult& r, int position) {
    return r.candidates[static_cast<std::size_t>(position)].code;
}

TEST(UndeclaredWriteIn, IsDefeatedFirstAndNeverElected) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> elected;  // codes, in order of election
        int rounds;
        std::vector<long double> round2;  // every candidate's total after round 2
        std::vector<Defeat> defeats;
        ActionKind round1Action;
        CountOutcome outcome;
    } cases[] = {
        // Threshold 4 (7 / 2 + 1, cut). Wes holds 4, a majority, but is defeated; three of his
        // ballots go to Ann, who wins with 5.
        {"one seat, the write-in holds a majority",
         ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n"
         "1) W, A\n2) W, A\n3) W, A\n4) W, B\n5) A\n6) A\n7) B\n",
         {"A"},
         2,
         {5, 2, 0},
         {{"W", 1, ResultReason::kUndeclaredWriteIn}, {"B", 2, ResultReason::kRestDefeated}},
         ActionKind::kUndeclaredWriteIns,
         CountOutcome::kCompleted},
        // Two seats, threshold 6 (16 / 3 + 1, cut). Ann is elected in round 1 with 7; both
        // write-ins are defeated with her and move first: ballot 12 to Cal, 14 exhausts, 13
        // passes Ann by to Dee. Ann's surplus of 1 waits for round 3 (5/7 exhausts, 2/7 to
        // Bea); then Cal (2) and Dee (3) are defeated in turn and Bea takes the second seat.
        {"a first-round winner's surplus waits a round",
         ".ELECT 2\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
         ".CANDIDATE D, \"Dee\"\n.UNDECLARED-WRITE-IN W1, \"Wes\"\n"
         ".UNDECLARED-WRITE-IN W2, \"Wyn\"\n"
         "1) A\n2) A\n3) A\n4) A\n5) A\n6) A, B\n7) A, B\n8) B\n9) B\n10) B\n11) C\n15) D\n"
         "16) D\n12) W1, C\n13) W2, A, D\n14) W1\n",
         {"A", "B"},
         5,
         {7, 3, 2, 3, 0, 0},
         {{"W1", 1, ResultReason::kUndeclaredWriteIn},
          {"W2", 1, ResultReason::kUndeclaredWriteIn},
          {"C", 3, ResultReason::kLowest},
          {"D", 4, ResultReason::kLowest}},
         ActionKind::kUndeclaredWriteIns,
         CountOutcome::kCompleted},
        // A write-in nobody wrote in is still defeated first; round 2 moves nothing. Threshold
        // 4 (6 / 2 + 1); then Cal is defeated and his ballot elects Ann.
        {"a write-in without votes",
         ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
         ".UNDECLARED-WRITE-IN W, \"Wes\"\n1) A\n2) A\n3) A\n4) B\n5) B\n6) C, A\n",
         {"A"},
         3,
         {3, 2, 1, 0},
         {{"W", 1, ResultReason::kUndeclaredWriteIn}, {"C", 2, ResultReason::kLowest}},
         ActionKind::kUndeclaredWriteIns,
         CountOutcome::kCompleted},
        // Ann reaches the threshold of 5 (9 / 2 + 1) in round 1 and fills the only seat: the
        // count ends there, and Wes's ballots never move.
        {"the seat is filled in the first round",
         ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n"
         "1) A\n2) A\n3) A\n4) A\n5) A\n6) A\n7) W, B\n8) W, B\n9) W\n",
         {"A"},
         1,
         {},
         {{"W", 1, ResultReason::kUndeclaredWriteIn}, {"B", 1, ResultReason::kRestDefeated}},
         ActionKind::kNone,
         CountOutcome::kCompleted},
        // Threshold 8 (15 / 2 + 1). Wes is defeated alone in round 1, not in a batch; after his
        // ballots move (Cal 2, one exhausts), Cal and Dee hold 3, fewer than Bea's 5, and are
        // defeated together; then Bea.
        {"batch elimination after the write-ins",
         ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
         ".CANDIDATE D, \"Dee\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n"
         "1) A\n2) A\n3) A\n4) A\n5) A\n6) A\n7) B\n8) B\n9) B\n10) B\n11) B\n12) C\n13) D\n"
         "14) W, C\n15) W\n",
         {"A"},
         4,
         {6, 5, 2, 1, 0},
         {{"W", 1, ResultReason::kUndeclaredWriteIn},
          {"C", 2, ResultReason::kBatch},
          {"D", 2, ResultReason::kBatch},
          {"B", 3, ResultReason::kLowest}},
         ActionKind::kUndeclaredWriteIns,
         CountOutcome::kCompleted},
        // An excluded write-in takes no part: no defeat, no round for it. Ann has 4 of 6 at
        // once (threshold 4).
        {"an excluded write-in",
         ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n"
         ".EXCLUDE-CANDIDATE W\n1) A\n2) A\n3) A\n4) W, A\n5) B\n6) B\n",
         {"A"},
         1,
         {},
         {{"B", 1, ResultReason::kRestDefeated}},
         ActionKind::kNone,
         CountOutcome::kCompleted},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(k.file);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        (void)h.count().tally();
        const CountResult& r = h.count().result();
        EXPECT_EQ(static_cast<int>(r.rounds.size()), k.rounds);
        EXPECT_EQ(r.outcome, k.outcome);
        std::vector<std::string> elected;
        for (int order = 1; order <= static_cast<int>(r.rounds.size()); ++order)
            for (std::size_t i = 0; i < r.candidates.size(); ++i)
                if (r.candidates[i].status == ResultStatus::kElected &&
                    r.candidates[i].statusRound == order)
                    elected.push_back(r.candidates[i].code);
        EXPECT_EQ(elected, k.elected);
        if (!k.round2.empty()) {
            ASSERT_GE(r.rounds.size(), 2u);
            std::vector<long double> totals;
            for (const CandidateRound& c : r.rounds[1].candidates) totals.push_back(c.total);
            EXPECT_EQ(totals, k.round2);
        }
        for (const Defeat& d : k.defeats) {
            SCOPED_TRACE(d.code);
            bool found = false;
            for (std::size_t i = 0; i < r.candidates.size(); ++i) {
                if (codeOf(r, static_cast<int>(i)) != d.code) continue;
                found = true;
                EXPECT_EQ(r.candidates[i].status, ResultStatus::kDefeated);
                EXPECT_EQ(r.candidates[i].statusRound, d.round);
                EXPECT_EQ(r.candidates[i].reason, d.reason);
            }
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(r.rounds.front().decided.kind, k.round1Action);
        // Every vote is held by somebody or exhausted, round after round.
        for (const ResultRound& round : r.rounds) {
            long double held = round.exhausted;
            for (const CandidateRound& c : round.candidates) held += c.total;
            EXPECT_NEAR(static_cast<double>(held),
                        static_cast<double>(h.election().ballots.totalValue), 1e-9);
        }
    }
}

// The load: the rules summary names the write-ins, the round reasons say why they lost, and a
// code already defined is refused rather than turned into a write-in or ignored.
TEST(UndeclaredWriteIn, TheReportsSayWhoTheyAre) {
    TallyHarness h;
    h.loadText(
        ".ELECT 2\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
        ".UNDECLARED-WRITE-IN W1, \"Wes\"\n.UNDECLARED-WRITE-IN W2, \"Wyn\"\n"
        "1) A\n2) A\n8) A\n3) B\n4) B\n5) C\n6) W1, C\n7) W2, C\n");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    (void)h.count().tally();
    const std::string out = h.report("election.out");
    EXPECT_NE(out.find("                 Ties:  by Previous Rounds method, then by Human\n"
                       " Undeclared Write-ins:  Wes, Wyn\n\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  -- Wes is declared DEFEATED because s/he is an undeclared write-in,\n"
                       "     who cannot be elected.\n"
                       "  -- Wyn is declared DEFEATED because s/he is an undeclared write-in,\n"
                       "     who cannot be elected.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ROUND 2 -- Undeclared write-ins DEFEATED -- transferring all votes\n"),
              std::string::npos)
        << out;
    EXPECT_NE(h.report("tabrpt.out").find("|   WRITE-INS   |"), std::string::npos);
    bool inWords = false;
    for (const RuleText& rule : h.count().result().rules)
        inWords = inWords || (rule.label == "Undeclared Write-ins" && rule.text == "Wes, Wyn");
    EXPECT_TRUE(inWords);
    EXPECT_EQ(reasonName(ResultReason::kUndeclaredWriteIn), std::string("undeclared-write-in"));
    EXPECT_EQ(actionName(ActionKind::kUndeclaredWriteIns), std::string("undeclared-write-ins"));
}

TEST(UndeclaredWriteIn, BadLinesFailTheLoad) {
    struct Case {
        const char* name;
        const char* lines;
        const char* reported;  // in loadrep.out
    } cases[] = {
        {"a code already defined", ".CANDIDATE W, \"Wes\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n",
         "did not recognize a word or term:  \"W\""},
        {"a write-in defined twice",
         ".UNDECLARED-WRITE-IN W, \"Wes\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n",
         "did not recognize a word or term:  \"W\""},
        {"no code", ".UNDECLARED-WRITE-IN\n", "did not recognize a word or term:  \"\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.write("election.in", std::string(".CANDIDATE A, \"Ann\"\n") + k.lines + "1) A\n");
        EXPECT_NE(h.load(), kLoadOk);
        EXPECT_NE(h.report().find(k.reported), std::string::npos) << h.report();
    }
}

// The election file written from a load keeps the write-in, so it counts the same; a BLT file
// cannot hold one and is refused.
TEST(UndeclaredWriteIn, WrittenFilesKeepTheRule) {
    const std::string file =
        ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n"
        "1) W, A\n2) W, A\n3) W, A\n4) W, B\n5) A\n6) A\n7) B\n";
    TallyHarness first;
    first.loadText(file);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::string error;
    const std::string path = (first.folder() / "written.in").string();
    ASSERT_TRUE(writeElectionFile(first.election(), path, error)) << error;
    const std::string written = golden::readFile(path);
    EXPECT_NE(written.find(".UNDECLARED-WRITE-IN W, \"Wes\"\n"), std::string::npos) << written;
    EXPECT_FALSE(writeBlt(first.election(), (first.folder() / "w.blt").string(), error));
    EXPECT_EQ(error, "the undeclared write-in \"Wes\" cannot be written in a BLT file");
    (void)first.count().tally();
    TallyHarness second;
    second.loadText(written);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    (void)second.count().tally();
    EXPECT_EQ(second.report("election.out"), first.report("election.out"));
}

// A cast-vote-record file's write-ins that name nobody go to the candidate coded WRITE-IN;
// declared an undeclared write-in, it cannot win. Threshold 4 (7 / 2 + 1): the write-in's 4
// first choices move in round 2 (Ann 3, Bea 3, one exhausts); Ann, behind in round 1, loses
// the tie, and Bea is elected as the only candidate left.
TEST(UndeclaredWriteIn, TakesTheUnnamedWriteInsOfABallotFile) {
    TallyHarness h;
    h.write("cvr.csv",
            "Ballot ID,Rank 1,Rank 2\n1,write-in,Ann\n2,write-in,Ann\n3,write-in,Bea\n4,Ann,\n"
            "5,Bea,\n6,Bea,\n7,write-in,\n");
    h.loadText(
        ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n"
        ".UNDECLARED-WRITE-IN WRITE-IN, \"Write-in\"\n.BALLOTS-FROM CSV \"cvr.csv\"\n");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    (void)h.count().tally();
    const CountResult& r = h.count().result();
    ASSERT_EQ(r.rounds.size(), 3u);
    EXPECT_EQ(r.rounds[0].candidates[2].total, 4);
    EXPECT_EQ(r.rounds[1].candidates[0].total, 3);
    EXPECT_EQ(r.rounds[1].candidates[1].total, 3);
    EXPECT_EQ(r.rounds[1].exhausted, 1);
    EXPECT_EQ(r.candidates[2].reason, ResultReason::kUndeclaredWriteIn);
    EXPECT_EQ(r.candidates[0].status, ResultStatus::kDefeated);
    EXPECT_EQ(r.candidates[1].status, ResultStatus::kElected);
}

// finpiles.out (for a vacancy recount) and ballot.out (the randomized ballots) keep the
// write-in's line, so a count from either cannot elect it.
TEST(UndeclaredWriteIn, TheFinalPilesAndTheRandomizedBallotsKeepTheLine) {
    const std::string candidates =
        ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.UNDECLARED-WRITE-IN W, \"Wes\"\n"
        "1) W, A\n2) W, A\n3) W, A\n4) W, B\n5) A\n6) A\n7) B\n";
    for (const char* file : {"finpiles.out", "ballot.out"}) {
        SCOPED_TRACE(file);
        TallyHarness h;
        h.loadText(".COMPLY-WITH CAMBRIDGE\n.INITIAL-DROP LESS-THAN 0\n" + candidates);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        if (std::string(file) == "ballot.out")
            randomizeStore(h.election().ballots, h.election().ballots.first(),
                           h.election().candidates);
        else
            (void)h.count().tally();
        const std::string text = h.report(file);
        EXPECT_NE(text.find(".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n"
                            ".UNDECLARED-WRITE-IN W, \"Wes\"\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find(".CANDIDATE W"), std::string::npos) << text;
    }
}

}  // namespace
