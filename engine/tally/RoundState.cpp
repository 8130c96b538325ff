// Round records: numbering the rounds and closing a round into its snapshot.
#include "reports/RoundReport.h"
#include "tally/Count.h"
#include "tally/RoundRecord.h"

// The round still being counted: one past the last closed record, so 1 before any is closed and 4
// once round 3 is.
std::int16_t Count::currentRound() const {
    return lastRound ? static_cast<std::int16_t>(lastRound->roundNumber + 1) : 1;
}

void Count::closeRound(const char* action, const char* note) {
    auto* record = new RoundRecord;
    // Must be read before the record becomes lastRound below; after that, currentRound() already
    // gives the next round's number.
    record->roundNumber = currentRound();
    record->candidateCount = static_cast<std::int16_t>(election_.candidates.count());
    record->election = &election_;
    if (lastRound == nullptr) {
        record->rows.resize(record->candidateCount);
        for (int i = 0; i < record->candidateCount; ++i)
            record->rows[i].candidateIndex = static_cast<std::uint8_t>(i);
    } else {
        // The copy carries each row's displayPosition forward and leaves the previous round's
        // total in row.total for the loop below.
        record->rows = lastRound->rows;
    }
    record->order.reserve(static_cast<std::size_t>(record->candidateCount));
    for (int i = kFirstRealCandidate; i < record->candidateCount; ++i)
        record->order.push_back(static_cast<std::uint8_t>(i));

    record->prev = lastRound;
    if (lastRound != nullptr) lastRound->next = record;
    if (firstRound == nullptr) firstRound = record;
    lastRound = record;

    record->actionText.assign(action);
    record->remarks.assign(note);
    record->threshold = election_.threshold;
    record->continuingVotes = continuingVotes;
    for (int i = 1; i < record->candidateCount; ++i) {
        RoundRow& row = record->rows[i];
        // Taken before total is overwritten: a candidate going from 120 to 150 votes gets
        // prevTotal 120 and total 150.
        row.prevTotal = record->prev ? row.total : 0.0L;
        row.total = election_.candidates.get(i).votes;
        row.status = election_.candidates.get(i).status;
    }
    // Sorted only once the rows hold this round's totals and statuses, and before the recorder and
    // the report receive the record.
    displayOrder.sort(*record, election_.candidates);
    countRecorder.closeRound(election_, *record);
    writeRoundReport(election_, *record, roundRows, groupMemory, tieNotes);
}
