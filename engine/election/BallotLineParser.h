// Turning one ballot line into a ballot, by the election's layout (field kinds and
// separators), and the check that a custom layout says where the rankings are.
#pragma once

#include <vector>

#include "election/Ballot.h"

class Election;
class String;

// Fills ballot (id, value, lineStatus, holder, position) and rankings (ended by the end entry)
// from the line; ballot.id points at idBuffer. lineStatus is kLoadOk, kLoadInvalidBallot, or the
// status that refuses the line (kLoadBadWord with badWord set to the ranking text that named no
// candidate, kLoadIdTooLong, kLoadVaryingValues). ballot.rankings is left pointing into rankings.
void parseBallotLine(const char* text, Election& election, Ballot& ballot,
                     std::vector<RankingEntry>& rankings, String& badWord,
                     BallotIdBuffer& idBuffer);
