// What the three ballot-file fuzz targets share: the input becomes a ballot file read by a
// one-line election file, and whatever the load's outcome, what was stored must hold.
#pragma once

#include <string>

#include "../election/formats/PieceReading.h"
#include "FuzzSupport.h"
#include "election/formats/BallotFormats.h"

namespace fuzz {

// Loads an election of the given lines after writing the bytes as the ballot file name.
// Checks that the load ends in one of the statuses a ballot file can give, and that every
// stored ballot names real candidates only. Returns the status.
inline LoadStatus loadBallotFile(Election& election, const std::string& name,
                                 const std::string& bytes, const std::string& electionLines) {
    writeWorkFile(name, bytes);
    const LoadStatus status = election.load(writeElectionFile(electionLines));
    require(status == kLoadOk || status == kLoadFailed || status == kLoadBadBallotFile,
            "a ballot file loads, holds no votes, or is refused with its record");
    const RankingsView rankings = election.ballots.rankingsView();
    for (const Ballot* b = election.ballots.first(); b != nullptr; b = election.ballots.next(b)) {
        for (int k = 0; b->entry(rankings, k) != 0; ++k) {
            const int c = entryCandidate(b->entry(rankings, k));
            require(c >= 4 && c < election.candidates.count(), "rankings name real candidates");
        }
        require(b->value >= 0, "weights are never negative");
    }
    require(election.ballots.validCount >= 0 && election.ballots.invalidCount >= 0,
            "counts are never negative");
    return status;
}

// The reader gives the same outcome on the bytes cut into pieces of pieceSize as on the bytes
// in one piece.
template <typename Read>
void requireAlikeInPieces(const std::string& bytes, std::size_t pieceSize, Read read) {
    require(readInPieces(bytes, pieceSize, read) == readInPieces(bytes, 0, read),
            "the reader gives the same wherever the pieces of the file end");
}

}  // namespace fuzz
