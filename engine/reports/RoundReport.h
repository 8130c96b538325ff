// The round-by-round results report: one table per round in election.out, with the display
// order of the candidates, their status texts and the reasons for the round's decisions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "election/Candidate.h"

class CandidateCollection;
class Election;
struct RoundRecord;

// A status's place in the table: elected 0, continuing 1, defeated 2, excluded 3.
int displayStatusRank(CandStatus status);

// Sorts the round's order into display order: elected first (earliest first), then
// continuing, defeated (most recent first) and excluded; decided candidates keep the previous
// table's order; then votes, then name.
void sortForDisplay(RoundRecord& round, const CandidateCollection& candidates);
// Appends the round's table to election.out and fills its remarks and display positions.
// groupMemory holds the last round each group reason (rest elected, rest defeated, early drop,
// batch) was written for; the report updates it, so each group line appears once per round.
// tieNotes, by candidate index, says how a tie that named the candidate was broken; it is
// written under the round that sets the candidate's status.
void writeRoundReport(Election& election, RoundRecord& round, std::int16_t (&groupMemory)[4],
                      const std::vector<std::string>& tieNotes);
// n with its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 21st, 101st, 111th.
std::string ordinalText(int n);
// A value of magnitude below 0.00005 is shown as 0.
long double zeroIfTiny(long double v);
// The first bytes of text, at most width of them, never cut inside a UTF-8 character, padded
// with blanks to width bytes.
std::string fitName(const char* text, std::size_t width);
