// Candidate: one entry of the candidate collection, with the count fields the tally keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "election/Pile.h"
#include "foundation/String.h"

struct Ballot;

enum CandType : std::int16_t {
    CAND_NULL = 0,
    CAND_EXHAUSTED = 1,
    CAND_INVALID = 2,
    CAND_NOTA = 3,
    CAND_REGULAR = 4,
};

// Indices 0 to 3 are the pseudo-candidates above; real candidates start here, and every scan
// over the candidates starts here.
inline constexpr int kFirstRealCandidate = 4;

enum CandStatus : std::int16_t {
    EXCLUDED = 0,
    DEFEATED = 1,
    CONTINUING = 2,
    ELECTED = 3,
};

// Why a status was set.
enum DecisionReason : std::int16_t {
    REASON_NONE = 0,
    REASON_THRESHOLD = 1,
    REASON_LOWEST = 2,
    REASON_TIE_LOST = 3,
    REASON_REST_ELECTED = 4,
    REASON_REST_DEFEATED = 5,
    REASON_EARLY_DROP = 6,
    REASON_EXCLUDED = 7,
    REASON_BATCH = 8,
    REASON_EARLY_DROP_TIED = 9,
    REASON_UNDECLARED_WRITE_IN = 10,  // defeated in the first round, whatever its votes
};

// The fields the count reads and writes for every ballot it hands to a candidate come first,
// in the record's first cache line (the records are aligned to it): a count of 250 candidates
// hands ballots to all of them in turn, and each one's votes, pile end and index in separate
// lines kept more of them out of the cache than the ballots streaming through leave room for.
struct alignas(64) Candidate {
    static constexpr std::uint8_t kTransferred = 0x01;
    static constexpr std::uint8_t kInvalid = 0x04;
    // .UNDECLARED-WRITE-IN: defeated in the first round and never elected.
    static constexpr std::uint8_t kUndeclaredWriteIn = 0x08;
    // Elected, and still takes the ballots passed on to it: the winner of a one-seat count
    // that goes on until two candidates remain (.CONTINUE-UNTIL-TWO).
    static constexpr std::uint8_t kTakesBallots = 0x10;

    long double votes = 0.0L;
    // The pile: the ballots this candidate holds, in order of receipt. A ballot taken out
    // leaves an empty slot (0) where it stood, so taking one costs no walk and a walk
    // along the pile reads its slots in order; the last slot always holds a ballot, and a pile
    // emptied frees its slots.
    Pile pile;
    std::uint8_t index = 0;
    std::uint8_t flags = 0;
    CandStatus status = CONTINUING;
    CandType type = CAND_REGULAR;
    std::int16_t codeNumber = 0;  // the code as a whole number 1 to 32767, or 0
    // What a round's decision and tables read of each candidate, in the second line; the
    // texts last.
    long double lowerSum = 0.0L;
    std::int16_t lowerCount = 0;
    std::int16_t statusRound = 0;
    std::int16_t electionOrder = 0;
    std::int16_t reason = REASON_NONE;
    Candidate* nextInAction = nullptr;
    String code;
    String name;

    bool transferred() const { return (flags & kTransferred) != 0; }
    void setTransferred() { flags |= kTransferred; }
    bool invalid() const { return (flags & kInvalid) != 0; }
    bool isRegular() const { return type == CAND_REGULAR; }
    bool undeclaredWriteIn() const { return (flags & kUndeclaredWriteIn) != 0; }
    // The numbers of the first and the last ballot of the pile; 0 when it is empty.
    BallotNumber pileFront() const {
        for (BallotNumber b : pile)
            if (b != 0) return b;
        return 0;
    }
    BallotNumber pileBack() const { return pile.empty() ? 0 : pile.back(); }
    // A ballot that reaches this candidate stops here: it is continuing, or a winner that
    // still takes ballots.
    bool takesBallots() const { return status == CONTINUING || (flags & kTakesBallots) != 0; }

private:
    // Only the collection sets a status: it keeps a byte of takesBallots() for each candidate
    // in step with it (CandidateCollection::setStatus).
    friend class CandidateCollection;
    void setStatus(CandStatus s, std::int16_t round, std::int16_t why, std::int16_t order) {
        status = s;
        statusRound = round;
        reason = why;
        electionOrder = order;
    }
};

static_assert(std::numeric_limits<long double>::digits != 64 ||
                  offsetof(Candidate, codeNumber) + sizeof(std::int16_t) <= 64,
              "the fields a move reads lie in the record's first cache line");
