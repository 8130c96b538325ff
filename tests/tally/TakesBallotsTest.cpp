// The byte the count's walks read to know whether a candidate takes a ballot: it follows every
// change of a status and of the flag that keeps a winner taking ballots, in the collection's
// own steps and through whole counts under the rules that change statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tally/TallyHarness.h"

namespace {

// Every index a ranking can name, those past the collection included, answers as the record
// get() returns for it does.
void expectInStep(const CandidateCollection& candidates, const char* where) {
    SCOPED_TRACE(where);
    for (int i = -1; i < candidates.count(); ++i)
        EXPECT_EQ(candidates.takesBallots(i), candidates.get(i).takesBallots()) << i;
    for (int i : {candidates.count(), 255, 511, 4095})
        EXPECT_EQ(candidates.takesBallots(i), candidates.get(CAND_EXHAUSTED).takesBallots()) << i;
}

TEST(TakesBallots, FollowsEachStepOfTheCollection) {
    enum Op { kStatus, kKeepTaking };
    struct Step {
        Op op;
        int index;  // 4 for A, 5 for B, 6 for C, 1 for the exhausted pile
        CandStatus status;
        bool want;  // takesBallots of that candidate after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"defeated", {{kStatus, 5, DEFEATED, false}}},
        {"elected", {{kStatus, 4, ELECTED, false}}},
        {"withdrawn", {{kStatus, 6, EXCLUDED, false}}},
        {"a winner who keeps taking ballots",
         {{kStatus, 4, ELECTED, false}, {kKeepTaking, 4, ELECTED, true}}},
        {"the flag outlasts a later status",
         {{kStatus, 4, ELECTED, false},
          {kKeepTaking, 4, ELECTED, true},
          {kStatus, 4, DEFEATED, true}}},
        {"continuing again after a defeat (a count started over)",
         {{kStatus, 5, DEFEATED, false}, {kStatus, 5, CONTINUING, true}}},
        // A pseudo-candidate's status never changes in a count; the bytes would follow it.
        {"the exhausted pile, and every index past the collection with it",
         {{kStatus, CAND_EXHAUSTED, DEFEATED, false}, {kStatus, CAND_EXHAUSTED, CONTINUING, true}}},
        {"one candidate after another",
         {{kStatus, 6, EXCLUDED, false},
          {kStatus, 5, DEFEATED, false},
          {kStatus, 4, ELECTED, false},
          {kStatus, 6, CONTINUING, true}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n1) A\n");
        CandidateCollection& candidates = h.election().candidates;
        expectInStep(candidates, "after the load");
        for (const Step& s : k.steps) {
            Candidate& c = candidates.get(s.index);
            if (s.op == kStatus)
                candidates.setStatus(c, s.status, 1, REASON_NONE, 0);
            else
                candidates.setTakesBallots(c);
            EXPECT_EQ(c.status, s.status);
            EXPECT_EQ(candidates.takesBallots(c.index), s.want);
            expectInStep(candidates, "after a step");
        }
    }
}

// Counts round by round as tally() does, checking the bytes after the first count and after
// every round; the winners, in the order of the candidates.
std::vector<std::string> countCheckingEachRound(TallyHarness& h) {
    Election& e = h.election();
    Count& count = h.count();
    count.choiceBuffer.assign(static_cast<std::size_t>(e.candidates.count()) + 1, 0);
    count.tieNotes.assign(static_cast<std::size_t>(e.candidates.count()), std::string());
    count.tieDrawState = e.rules.tieSeed;
    e.countStarted = true;
    h.openTransferReport();
    count.countRecorder.begin(e);
    Candidate* action = count.countFirstPreferences();
    expectInStep(e.candidates, "after the first count");
    for (int round = 2; action != nullptr && !count.stopRequested; ++round) {
        if (round > 2 * e.candidates.realCount() + 4) {
            ADD_FAILURE() << "the count did not end";
            break;
        }
        count.writeActionText(action);
        action = count.transferRound(action);
        expectInStep(e.candidates, ("after round " + std::to_string(round)).c_str());
    }
    count.writeMoveLines();
    std::vector<std::string> winners;
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i)
        if (e.candidates.get(i).status == ELECTED)
            winners.emplace_back(e.candidates.get(i).code.view());
    return winners;
}

// The winners of a whole count by tally(), in the order of the candidates.
std::vector<std::string> winnersOfTally(const std::string& text) {
    TallyHarness h;
    h.loadText(text);
    (void)h.count().tally();
    std::vector<std::string> winners;
    const CandidateCollection& candidates = h.election().candidates;
    for (int i = kFirstRealCandidate; i < candidates.count(); ++i)
        if (candidates.get(i).status == ELECTED)
            winners.emplace_back(candidates.get(i).code.view());
    return winners;
}

TEST(TakesBallots, StaysInStepThroughCountsThatChangeStatuses) {
    const std::string four =
        ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
        ".CANDIDATE D, \"Dee\"\n";
    // A 6, B 5, C 4, D 2 of 17: one seat needs 9. D goes, then C, and B wins with 9.
    const std::string ballots = ballotLines(1, 6, "A, B, C") + ballotLines(7, 11, "B, C, A") +
                                ballotLines(12, 15, "C, D, B") + ballotLines(16, 17, "D, A");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> winners;
    } cases[] = {
        {"instant runoff: one defeat a round", four + ballots, {"B"}},
        // Two seats need 7 of 19: A's surplus of 1 goes on, A stops taking ballots, D's two
        // ballots are exhausted at A, and C's pass over D to B.
        {"two seats: an election and its surplus",
         ".ELECT 2\n" + four + ballots + ballotLines(18, 19, "A, C"),
         {"A", "B"}},
        // A wins in the first round with 10 of 17 and still takes D's and C's ballots.
        {"the winner keeps taking ballots until two remain",
         ".CONTINUE-UNTIL-TWO\n" + four + ballotLines(1, 10, "A, B") + ballotLines(11, 14, "B, C") +
             ballotLines(15, 16, "C, A") + ballotLines(17, 17, "D, A"),
         {"A"}},
        // B's five ballots go to C at once: C 9 of 17.
        {"a withdrawn candidate", four + ".EXCLUDE-CANDIDATE B\n" + ballots, {"C"}},
        // W (4) goes in the first round's decision and its ballots reach D; then C and B go,
        // and A wins with 11 of 21.
        {"an undeclared write-in",
         four + ".UNDECLARED-WRITE-IN W, \"Write-in\"\n" + ballots + ballotLines(18, 21, "W, D"),
         {"A"}},
        // C 2 and D 1 together are below B 6: both go at once, and B wins with 9 of 16.
        {"batch elimination",
         ".BATCH-ELIMINATION ON\n" + four + ballotLines(1, 7, "A, B") + ballotLines(8, 13, "B, A") +
             ballotLines(14, 15, "C, B") + ballotLines(16, 16, "D, B"),
         {"B"}},
        {"the initial drop", ".INITIAL-DROP LESS-THAN 3\n" + four + ballots, {"B"}},
        // A 4, B 4, C 3 of 11 need 6: the second of C's ballots elects B while they move, and
        // the third passes B by to reach A.
        {"elected while ballots move",
         ".STOP-ON-THRESHOLD ON\n.INITIAL-DROP LESS-THAN 0\n" + four + ballotLines(1, 4, "A") +
             ballotLines(5, 8, "B") + ballotLines(9, 11, "C, B, A"),
         {"B"}},
        // Only A's final pile is read, and A is out: B 3 and C 4 of 7, which need 4.
        {"a vacancy recount of a withdrawn winner's pile",
         four + ".EXCLUDE-CANDIDATE A\n.CAMBRIDGE-VACANCY-RECOUNT A\n.FINAL-PILE A\n" +
             ballotLines(1, 3, "A, B, C") + ballotLines(4, 7, "A, C") + ".FINAL-PILE B\n" +
             ballotLines(8, 20, "B"),
         {"C"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(k.text);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        expectInStep(h.election().candidates, "before the count");
        EXPECT_EQ(countCheckingEachRound(h), k.winners);
        // The rounds taken here are those of tally().
        EXPECT_EQ(winnersOfTally(k.text), k.winners);
    }
}

}  // namespace
