// ResultWords: the words in which a count result is shown to people — the outcome line, a
// vote value as the round report prints it, a round's name — shared by results.html and the
// desktop program's result view, so both say what election.out says.
#pragma once

#include <string>

#include "tally/CountResult.h"

// The line election.out ends the count with ("ELECTION COUNT SUCCESSFULLY COMPLETED", ...);
// empty for a result not yet counted or one that ended in an internal error.
std::string outcomeLine(CountOutcome outcome);

// A vote value as the round report prints it: four decimals when surpluses move as fractions,
// else a whole number; under .DECIMALS (decimals 0 or more) cut to that many places.
std::string voteText(long double votes, bool fractional, int decimals = -1);
// The same appended to out.
void appendVoteText(std::string& out, long double votes, bool fractional, int decimals = -1);

// The threshold as election.out states it: whole when it is whole, else four decimals.
std::string thresholdText(long double value);

// Why a candidate was elected or defeated, where neither the status nor the figures say it, as
// election.out's last round does: "the candidates left fill the open seats" for one elected
// because no more candidates were left than seats (under the threshold, as may be), "the seats
// are filled" for one defeated because no seat was left; empty for any other reason.
std::string reasonNote(ResultReason reason);

// "Round 3", or "Count 3" under the Cambridge rules.
std::string roundName(const CountResult& result, int number);
