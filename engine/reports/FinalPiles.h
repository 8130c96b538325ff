// finpiles.out: the ballots every candidate held at the end of a count, written as an election
// file that can be audited or edited into a Cambridge vacancy recount.
#pragma once

class Election;

// Writes finpiles.out; returns false when the file could not be written completely.
bool writePilesFile(Election& election);
