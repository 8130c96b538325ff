// Count: one count of a loaded election — the state of the count (who is elected, continuing
// and defeated, the chain of rounds, the texts of the round being counted) and the steps that
// make it: the first count, passing on surpluses and defeated candidates' ballots, the decision
// at the end of every round and the tie-breaks. The driver, tally(), strings them together and
// writes the reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "election/Election.h"
#include "foundation/Operations.h"  // the count asks the operator through it (ties)
#include "foundation/String.h"
#include "reports/RoundReport.h"
#include "tally/CountRecorder.h"
#include "tally/CountResult.h"
#include "tally/Decimals.h"
#include "tally/DisplayOrder.h"
#include "tally/MoveLines.h"
#include "tally/RoundRecord.h"

// The order in which the every-n-th rule visits a pile of this many ballots: the slots of
// pass 1 (the ballots numbered n, 2n, 3n ... from 1), then pass 2 (n + 1, 2n + 1 ...) and so
// on to pass n, and last the first n - 1 ballots; within a pass in pile order.
std::vector<std::size_t> everyNthOrder(std::size_t ballots, long n);

class Count {
public:
    // Counts election, which must be loaded and verified (its threshold computed, every valid
    // ballot at its first choice) and must outlive the count. The count changes the
    // election's candidates and ballots (their votes and piles) and writes its reports, so one
    // election is counted once.
    explicit Count(Election& election);
    ~Count();
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;

    // Counts the election and writes election.out, transfer.out, tabrpt.out and, when the
    // rules ask for it, finpiles.out; sets the election's tallyDone. Returns 1 after a regular
    // end (the seats filled, the operator stopped the count, or nobody left to elect), 0 after
    // an internal error (the count stopped making progress, or more candidates elected than
    // seats). A report that could not be written is named in the election's reportFailures.
    std::int16_t tally();
    // What the count decided, round by round (see CountResult.h). Empty, with outcome
    // kNotCounted, before tally().
    const CountResult& result() const { return countRecorder.result(); }

    Election& election() const { return election_; }

    // --- Count state (in declared order of the data model) ---
    std::int16_t numElected = 0;
    // The candidates neither elected, defeated nor excluded; counted down by the count.
    std::int16_t numContinuing = 0;
    std::int16_t numDefeated = 0;
    // The operator stopped the count at a tie.
    bool stopRequested = false;
    RoundRecord* firstRound = nullptr;
    RoundRecord* lastRound = nullptr;
    // Texts of the round being counted: the heading of what it carries out, its note, and
    // the previous-round tie method's explanation.
    String actionText;
    String roundNote;
    String tieText;
    std::int16_t electedThisRound = 0;
    // .THRESHOLD CONTINUING-MAJORITY: the votes of the candidates still in the count when the
    // threshold was last recomputed (at the decision of the round being closed).
    long double continuingVotes = 0.0L;
    // The last round each group reason was written for (rest elected, rest defeated, early
    // drop, batch), so each group line appears once per round.
    std::int16_t groupMemory[4] = {0, 0, 0, 0};
    // Working buffer of candidate indices for the current choices of a ballot.
    std::vector<std::uint8_t> choiceBuffer;
    // Set when a count ended because it stopped making progress (an internal error).
    bool countStalled = false;
    // The tie draws of .TIES RANDOM-SEED: the generator's state, seeded with the election's
    // number when the count starts, and the draws made so far.
    std::uint32_t tieDrawState = 0;
    int tieDraws = 0;
    // By candidate index: how a tie that named this candidate was broken by candidate order,
    // the .TIE-ORDER list or a seeded draw, written under the round that sets its status.
    std::vector<std::string> tieNotes;
    // Builds the count result as the count goes.
    CountRecorder countRecorder;
    // .DECIMALS: the cut of the values surpluses pass on, and the surplus and the votes of the
    // candidate whose surplus is being passed on, as they stood before the walk of its pile.
    DecimalCut decimals;
    long double cutSurplus = 0.0L;
    long double cutVotes = 1.0L;

    // --- Round state (RoundState.cpp) ---
    std::int16_t currentRound() const;
    // Closes the round being counted into a new RoundRecord and writes its table.
    void closeRound(const char* actionText, const char* noteText);
    // The order of the round tables, from one round to the next.
    DisplayOrder displayOrder;
    // The texts of the round tables' rows that stay from one round to the next.
    RoundRowTexts roundRows;

    // --- Election of candidates (Decision.cpp) ---
    void declareElected(Candidate& candidate, std::int16_t round);
    void declareRemaining(CandStatus status, std::int16_t round);
    bool surplusPending() const;
    void checkInitialDrop();
    // .SURPLUS-ORDER LARGEST: of the elected candidates whose surpluses wait, the one to pass
    // on first; nullptr when the operator stopped the count at a tie of equal surpluses.
    Candidate* largestSurplus(const std::vector<Candidate*>& waiting);
    // Under .THRESHOLD CONTINUING-MAJORITY, sets the election's threshold to more than half of
    // the votes the candidates still in the count hold now; otherwise leaves it alone.
    void updateThreshold();

    // --- The driver's steps (Driver.cpp, Decision.cpp, Elimination.cpp) ---
    Candidate* countFirstPreferences();
    Candidate* transferRound(Candidate* action);
    Candidate* decideNextAction();
    Candidate* afterSeatsFilled(std::int16_t round);
    void writeActionText(Candidate* action);

    // --- Surplus transfer (Surplus.cpp) ---
    long double transferFactor(const Candidate& candidate) const;
    // number is the ballot's (or part's) own, here and below.
    void transferFractional(Ballot& ballot, BallotNumber number, Candidate& from,
                            long double factor);
    // Passes on every ballot of candidate's pile at factor times its value (transferFractional
    // for each); the number of ballots and parts passed on.
    int transferPileFractional(Candidate& candidate, long double factor);
    int transferWhole(Candidate& candidate);
    // Splits a ballot into k parts of equal value, one for each listed candidate.
    void splitBallot(BallotNumber number, const std::uint8_t* list, int k);
    int transferLastReceived(Candidate& candidate);
    int transferEveryNth(Candidate& candidate);
    void noteReceipt(Ballot& ballot, Candidate& candidate);

    // --- Elimination (Elimination.cpp) ---
    Candidate* defeatBatch();
    // Defeats every continuing undeclared write-in (Decision.cpp); the chain of them, or nullptr.
    Candidate* defeatUndeclaredWriteIns();
    Candidate* findBatchCutoff();
    // The real candidates in order of votes at the last search for a batch cutoff (that
    // search puts them in order again), and their votes by candidate index.
    std::vector<std::uint8_t> batchOrder;
    std::vector<long double> batchVotes;
    Candidate* findLowest(bool earlyDrop);
    void defeatCandidate(Candidate& candidate, std::int16_t round, bool tied, bool earlyDrop);
    int moveBallot(Ballot& ballot, BallotNumber number, Candidate* to, Candidate* from,
                   long double factor);
    // transfer.out's move lines not yet in the report: they are made apart from the count, and
    // every other text the count writes there comes after them (writeTransferText).
    std::unique_ptr<MoveLines> moveLines;
    // Set by tally(): the report's other texts are noted among the moves, in order, so a walk
    // that ends goes on without waiting for its lines. A walk called on its own writes its
    // lines as it ends.
    bool linesFollowOn = false;
    // Writes every line and text noted so far.
    void writeMoveLines();
    // The end of a walk that moved ballots: its lines are written unless they follow on.
    void endOfWalk() {
        if (!linesFollowOn) writeMoveLines();
    }
    // A text of transfer.out, after the lines of the moves made so far.
    void writeTransferText(std::string_view text);
    int transferAllBallots(Candidate& candidate, long double limit, long double factor);

    // --- Tie-breaking (Ties.cpp) ---
    // The candidate the tie methods choose among tied: the one to defeat, or the one the
    // prompt (shown to an operator) asks for; nullptr when the operator stopped the count.
    Candidate* breakTie(const std::vector<Candidate*>& tied, const char* prompt = nullptr);
    int tieByPreviousRound(const std::vector<Candidate*>& tied);
    int tieByLot(const std::vector<Candidate*>& tied);
    int tieByHuman(const std::vector<Candidate*>& tied, const char* prompt);
    int tieByListOrder(const std::vector<Candidate*>& tied, bool given);
    int tieBySeededDraw(const std::vector<Candidate*>& tied);

private:
    void releaseRounds();
    Election& election_;
    // The blocks the ballots' rankings lie in (the election's store), read for every ballot
    // the count moves.
    const RankingsView rankings_;
};
