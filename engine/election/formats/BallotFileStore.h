// Storing the ballots of a ballot file in the election: the file's candidates are matched to
// the election's (or become its candidates, with codes made from them), its withdrawn
// candidates are excluded, and each ballot is turned into rankings by the counting rules in
// force and stored like a ballot line.
#pragma once

#include <string>

#include "election/formats/CastBallots.h"
#include "foundation/Status.h"

class Election;

// Returns kLoadOk, kLoadCancelled when the operator stopped the reading, or
// kLoadBadBallotFile with error filled. Lines naming the candidates taken from the file go
// to the load report.
LoadStatus storeBallotFile(BallotFileContents& contents, Election& election, RecordError& error);

// The code a candidate taken from a file gets: the file's identifier when it can be a code
// (letters, digits, "-" and "_", at most 20 characters, not yet taken), else "C" and its
// number in the file.
std::string codeForFileCandidate(const FileCandidate& candidate, std::size_t number,
                                 Election& election);
