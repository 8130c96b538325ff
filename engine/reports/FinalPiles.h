// finpiles.out: the ballots every candidate held at the end of a count, written as an election
// file that can be audited or edited into a Cambridge vacancy recount.
#pragma once

#include <cstddef>

class Election;

// Writes finpiles.out; returns false when the file could not be written completely. The
// piles' lines of a large election are formatted on several threads.
bool writePilesFile(Election& election);
// The same with the lines formatted on `workers` threads, the calling one among them, in runs
// of `runBallots` pile slots (either 0: as writePilesFile chooses): the file is the same byte
// for byte whatever they are.
bool writePilesFile(Election& election, unsigned workers, std::size_t runBallots);
