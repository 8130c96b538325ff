// Count: the state a count starts from and what it releases at its end.
#include "tally/Count.h"

#include "tally/RoundRecord.h"

Count::Count(Election& election)
    : decimals(election.rules.decimals),
      election_(election),
      rankings_(election.ballots.rankingsView()) {
    // Every candidate the election file did not exclude starts the count continuing.
    numContinuing = static_cast<std::int16_t>(election.candidates.count() - kFirstRealCandidate -
                                              election.numExcluded);
}

Count::~Count() { releaseRounds(); }

void Count::releaseRounds() {
    RoundRecord* r = firstRound;
    while (r != nullptr) {
        RoundRecord* next = r->next;
        delete r;
        r = next;
    }
    firstRound = lastRound = nullptr;
}
