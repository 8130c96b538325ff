// CountResult: everything a count decided, as a plain value — the contest's facts, every
// round's totals, statuses, actions and transfers, and every tie with how it was broken.
// The count fills it as it goes (Count::result() gives it); result writers and views read
// only it. It holds no pointers into the Election and stays valid after the Election is gone
// once copied.
//
// Candidates are named by their position in CountResult::candidates (0 for the first
// candidate of the election file; the election's candidate index less 4). Vote values are the
// count's own long double values, unrounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A candidate's standing at the end of a round.
enum class ResultStatus : std::uint8_t {
    kExcluded = 0,  // kept out of the count by the election file
    kDefeated = 1,
    kContinuing = 2,  // neither elected nor defeated (yet)
    kElected = 3,
};

// Why a candidate's status was last set.
enum class ResultReason : std::uint8_t {
    kNone = 0,           // not decided
    kThreshold = 1,      // elected on reaching the threshold
    kLowest = 2,         // defeated as the single lowest continuing candidate
    kTieLost = 3,        // defeated as the loser of a tie for lowest
    kRestElected = 4,    // elected because the continuing candidates no more than fill the seats
    kRestDefeated = 5,   // defeated because the seats are filled
    kEarlyDrop = 6,      // defeated by the early drop below the initial-drop limit
    kExcluded = 7,       // excluded by the election file before the count
    kBatch = 8,          // defeated with other low candidates as certain to lose
    kEarlyDropTied = 9,  // early drop of a candidate tied for lowest
    kUndeclaredWriteIn = 10,  // an undeclared write-in, defeated in the first round
};

// How the count ended.
enum class CountOutcome : std::uint8_t {
    kNotCounted = 0,           // the count has not run
    kCompleted = 1,            // every seat filled
    kStoppedByOperator = 2,    // the operator stopped the count at a tie, seats still open
    kCouldNotElectEnough = 3,  // nobody left to elect or defeat while seats were open
    kStalled = 4,              // the count stopped making progress (an internal error)
    kTooManyElected = 5,       // more elected than seats (an internal error)
};

// The rule the threshold was computed by; v is the valid vote value, s the seats.
enum class ThresholdFormula : std::uint8_t {
    kDroopWhole = 0,  // trunc(v / (s + 1) + 1)
    kHareWhole = 1,   // trunc(v / s)
    kHare = 2,        // v / s, unrounded
    kMinimumOne = 3,  // the rule gave less than one vote: 1
    // v / (s + 1) plus the smallest unit of the count (Threshold.h): more than v / (s + 1)
    kDroopFractional = 4,
    // more than half of the votes of the continuing candidates, recomputed every round; the
    // first round's value stands for the count
    kContinuingMajority = 5,
};

// What a round passes on: the ballots of one defeated candidate, a surplus, and so on.
enum class ActionKind : std::uint8_t {
    kNone = 0,                   // nothing: the count ends after this round
    kSurplus = 1,                // the surplus of one elected candidate
    kSimultaneousSurpluses = 2,  // the surpluses of several elected candidates at once
    kDefeat = 3,                 // all ballots of one defeated candidate
    kBatch = 4,                  // all ballots of candidates defeated together as certain to lose
    kEarlyDrop = 5,              // all ballots of candidates under the early-drop limit
    kUndeclaredWriteIns = 6,     // all ballots of the undeclared write-ins
};

// How one step of a tie-break went about it.
enum class TieMethod : std::uint8_t {
    kPreviousRound = 0,   // the fewest votes in the most recent earlier round that separates them
    kLot = 1,             // a lot drawn by the program's generator
    kOperator = 2,        // the operator's choice in the candidate-selection dialog
    kCandidateOrder = 3,  // the candidate whose .CANDIDATE line comes last
    kRandomSeed = 4,      // a draw from the generator seeded with the election's number
    kGivenOrder = 5,      // the candidate whose code comes last in .TIE-ORDER
};

struct ThresholdInfo {
    long double value = 0.0L;  // the threshold of the count
    ThresholdFormula formula = ThresholdFormula::kDroopWhole;
    long double validVotes = 0.0L;  // v: the value of the valid ballots
    int seats = 0;                  // s
    std::string word;               // the election's word for it: "threshold" or "quota"
};

// A candidate of the election, as the count left it.
struct ResultCandidate {
    std::string code;  // the code of .CANDIDATE
    std::string name;
    ResultStatus status = ResultStatus::kContinuing;  // at the end of the count
    ResultReason reason = ResultReason::kNone;
    int statusRound = 0;    // round in which the status was set; 0 when never set by the count
    int electionOrder = 0;  // place among those elected one after another in a whole-ballot round
};

// One candidate in one round.
struct CandidateRound {
    long double total = 0.0L;   // votes at the end of the round
    long double change = 0.0L;  // total less the total at the end of the previous round
    ResultStatus status = ResultStatus::kContinuing;
    ResultReason reason = ResultReason::kNone;
    int statusRound = 0;
};

// Votes moved in a round from one candidate to another candidate or to the exhausted pile.
struct Transfer {
    static constexpr int kExhausted = -1;
    int from = 0;              // candidate position
    int to = kExhausted;       // candidate position, or kExhausted
    long double votes = 0.0L;  // the value that arrived (a fraction of each ballot's value when
                               // a surplus moves fractionally)
};

// A status set in a round.
struct Decision {
    int candidate = 0;
    ResultReason reason = ResultReason::kNone;
};

struct RoundAction {
    ActionKind kind = ActionKind::kNone;
    std::vector<int> candidates;  // whose ballots or surplus, in the order they are passed on
};

struct TieStep {
    TieMethod method = TieMethod::kPreviousRound;
    int chosen = -1;          // the candidate this step chose, -1 when it chose nobody
    bool stopped = false;     // kOperator: the operator stopped the count instead
    std::string explanation;  // the previous-round method's explanation (shown to the operator
                              // too), lines ended by "\r\n"; empty for a lot
    std::int64_t clock = 0;   // kLot: the clock reading (seconds) the lot was seeded from
    std::uint32_t seed = 0;   // kLot: the generator's seed (the clock's low 16 bits);
                              // kRandomSeed: the seed of .TIES RANDOM-SEED
    int draw = 0;             // kLot, kRandomSeed: the number drawn (0..32767); chosen is
                              // tied[draw % size]
    int drawNumber = 0;       // kRandomSeed: 1 for the count's first draw, 2 for the next...
};

struct TiedCandidate {
    int candidate = 0;
    long double votes = 0.0L;  // votes when the tie was met
};

// A tie for the candidate to defeat, met in a round's decision; or, with forSeats, a tie
// among candidates who reached the threshold for the last open seats, each tie naming one who
// is left out (not elected; defeated with the rest once the seats are filled).
struct Tie {
    int round = 0;
    std::vector<TiedCandidate> tied;  // in the order they were offered (election file order)
    std::vector<TieStep> steps;       // every method tried, in order; the last one decided
    int chosen = -1;                  // the candidate defeated (with forSeats: left out); -1
                                      // when the count was stopped
    bool forSeats = false;
    bool forSurplusOrder = false;  // equal surpluses (.SURPLUS-ORDER LARGEST): chosen waits
};

// One line of the rules in words, as election.out's "ELECTION RULES:" block gives it:
// label "Threshold Type", text "Droop".
struct RuleText {
    std::string label;
    std::string text;
};

// A file the load read (the election file, each file it included, each ballot file), with
// the SHA-256 of the bytes read.
struct FileRead {
    std::string path;    // as the load report names it
    std::string full;    // absolute
    std::string sha256;  // 64 lower-case hex digits
};

struct ResultRound {
    int number = 0;                          // 1 for the first count of first preferences
    std::string actionText;                  // the report's heading for the round
    RoundAction carriedOut;                  // what this round passed on (kNone in round 1)
    RoundAction decided;                     // what this round's decision hands to the next round
    std::vector<CandidateRound> candidates;  // one per ResultCandidate, same order
    std::vector<int> displayOrder;           // the candidates in the order the round report lists
                                             // them (elected, continuing, defeated, excluded)
    long double exhausted = 0.0L;            // the exhausted pile's total at the end of the round
    long double invalid = 0.0L;              // the invalid pile's total
    long double exhaustedChange = 0.0L;      // exhausted less the previous round's
    long double threshold = 0.0L;            // the threshold the round's decision used
    long double continuingVotes = 0.0L;      // with thresholdPerRound: the votes of the
                                             // candidates still in the count, of which the
                                             // threshold is more than half
    int ballotsMoved = 0;                    // ballots (and parts of split ballots) passed on
    std::vector<Transfer> transfers;         // this round's moves, by from (in carriedOut order),
                                             // then to (candidate order, exhausted last); no zeros
    std::vector<Decision> elected;           // statuses set this round, in the report's order
    std::vector<Decision> defeated;
    std::vector<Tie> ties;  // ties met in this round's decision
};

struct CountResult {
    std::vector<std::string> titles;
    int seats = 0;
    ThresholdInfo threshold;  // with thresholdPerRound, the first round's
    // The threshold is recomputed every round (.THRESHOLD CONTINUING-MAJORITY): each round
    // holds its own.
    bool thresholdPerRound = false;
    std::string roundWord;   // "round", or "count" under the Cambridge rules
    bool fractional = true;  // surplus moves as a fraction of every ballot (else whole)
    int decimals = -1;       // .DECIMALS: the places surplus values are cut to; -1 without it
    std::int32_t validBallots = 0;
    std::int32_t invalidBallots = 0;
    int earlyDropLimit = 0;                   // the .INITIAL-DROP limit named by the election file
    bool earlyDropWithdrawn = false;          // too few reached it: the early drop was not in force
    std::vector<ResultCandidate> candidates;  // in the order of the election file
    std::vector<ResultRound> rounds;
    std::vector<int> winners;  // in order of election (round, then the report's order)
    CountOutcome outcome = CountOutcome::kNotCounted;
    std::vector<RuleText> rules;      // the rules in words
    std::string thresholdNote;        // why the threshold fell back to another rule; or empty
    std::vector<FileRead> filesRead;  // in the order the load opened them
};

inline const char* statusName(ResultStatus s) {
    switch (s) {
        case ResultStatus::kExcluded:
            return "excluded";
        case ResultStatus::kDefeated:
            return "defeated";
        case ResultStatus::kContinuing:
            return "continuing";
        case ResultStatus::kElected:
            return "elected";
    }
    return "unknown";
}

inline const char* reasonName(ResultReason r) {
    switch (r) {
        case ResultReason::kNone:
            return "none";
        case ResultReason::kThreshold:
            return "threshold";
        case ResultReason::kLowest:
            return "lowest";
        case ResultReason::kTieLost:
            return "tie-lost";
        case ResultReason::kRestElected:
            return "rest-elected";
        case ResultReason::kRestDefeated:
            return "rest-defeated";
        case ResultReason::kEarlyDrop:
            return "early-drop";
        case ResultReason::kExcluded:
            return "excluded";
        case ResultReason::kBatch:
            return "batch";
        case ResultReason::kEarlyDropTied:
            return "early-drop-tied";
        case ResultReason::kUndeclaredWriteIn:
            return "undeclared-write-in";
    }
    return "unknown";
}

inline const char* outcomeName(CountOutcome o) {
    switch (o) {
        case CountOutcome::kNotCounted:
            return "not-counted";
        case CountOutcome::kCompleted:
            return "completed";
        case CountOutcome::kStoppedByOperator:
            return "stopped-by-operator";
        case CountOutcome::kCouldNotElectEnough:
            return "could-not-elect-enough";
        case CountOutcome::kStalled:
            return "stalled";
        case CountOutcome::kTooManyElected:
            return "too-many-elected";
    }
    return "unknown";
}

inline const char* formulaName(ThresholdFormula f) {
    switch (f) {
        case ThresholdFormula::kDroopWhole:
            return "droop-whole";
        case ThresholdFormula::kHareWhole:
            return "hare-whole";
        case ThresholdFormula::kHare:
            return "hare";
        case ThresholdFormula::kMinimumOne:
            return "minimum-one";
        case ThresholdFormula::kDroopFractional:
            return "droop-fractional";
        case ThresholdFormula::kContinuingMajority:
            return "continuing-majority";
    }
    return "unknown";
}

inline const char* actionName(ActionKind k) {
    switch (k) {
        case ActionKind::kNone:
            return "none";
        case ActionKind::kSurplus:
            return "surplus";
        case ActionKind::kSimultaneousSurpluses:
            return "simultaneous-surpluses";
        case ActionKind::kDefeat:
            return "defeat";
        case ActionKind::kBatch:
            return "batch";
        case ActionKind::kEarlyDrop:
            return "early-drop";
        case ActionKind::kUndeclaredWriteIns:
            return "undeclared-write-ins";
    }
    return "unknown";
}

inline const char* tieMethodName(TieMethod m) {
    switch (m) {
        case TieMethod::kPreviousRound:
            return "previous-round";
        case TieMethod::kLot:
            return "lot";
        case TieMethod::kOperator:
            return "operator";
        case TieMethod::kCandidateOrder:
            return "candidate-order";
        case TieMethod::kRandomSeed:
            return "random-seed";
        case TieMethod::kGivenOrder:
            return "given-order";
    }
    return "unknown";
}
