// Ballot files of other systems in an election: the .BALLOTS-FROM directive that reads one
// (BLT, the cast vote record common data format in JSON, CSV cast vote records), and the
// writers that turn a loaded election into a BLT file or a plain election file.
#pragma once

#include <string>

#include "foundation/Status.h"

class Election;

// The .BALLOTS-FROM directive; text is the rest of the line after the directive word:
//   BLT "file.blt" | CDF-JSON "file.json" [contest] | CSV "file.csv" [options]
// Reads the file's ballots into the election. Returns kLoadOk; kLoadBadWord with word set to
// the word not understood; kLoadOpenFailed for a file that cannot be opened;
// kLoadBadBallotFile after writing to the load report the record that could not be read;
// kLoadCancelled when the operator stopped the reading.
LoadStatus ballotsFrom(const char* text, Election& election, std::string& word);

// At the end of a load: the seats and the title a ballot file gave, where the election file
// gave none.
void applyBallotFileDefaults(Election& election);

// Writes the loaded election as a BLT file: its candidates, seats, excluded candidates as
// withdrawn, every ballot with its value as weight, its titles joined as the title. An
// invalid ballot is written without rankings, so it is read back as invalid. False with
// error set when the election has been counted or the file cannot be written; a counted
// election is refused before the file is opened, so the file at path stays as it was.
bool writeBlt(const Election& election, const std::string& path, std::string& error);

// Writes the loaded election as an election file of titles, seats, candidates, excluded
// candidates and ballot lines. False with error set when the election has been counted, a
// ballot value (a whole number from 0 to 32767) or a ballot ID cannot be written in a ballot
// line, or the file cannot be written. Each refusal comes before the file is opened, so the
// file at path stays as it was.
bool writeElectionFile(const Election& election, const std::string& path, std::string& error);
