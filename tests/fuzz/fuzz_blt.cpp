// Fuzz target: a BLT ballot file read through .BALLOTS-FROM. A file that loads is written
// back as BLT and read again: the same ballots, valid and invalid, with the same votes. The
// reader gives the same on the file cut into small pieces.
#include "BallotFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Election election(fuzz::workContext());
    const std::string lines = ".BALLOTS-FROM BLT \"in.blt\"\n";
    fuzz::requireAlikeInPieces(bytes, 1 + size % 16, readBlt);
    if (fuzz::loadBallotFile(election, "in.blt", bytes, lines) != kLoadOk) return 0;
    std::string error;
    fuzz::require(writeBlt(election, fuzz::workContext().reportPath("out.blt"), error),
                  "a loaded election is written as BLT");
    Election again(fuzz::workContext());
    const LoadStatus status =
        again.load(fuzz::writeElectionFile(".BALLOTS-FROM BLT \"out.blt\"\n"));
    fuzz::require(status == kLoadOk, "a written BLT file loads");
    fuzz::require(again.ballots.validCount == election.ballots.validCount &&
                      again.ballots.invalidCount == election.ballots.invalidCount &&
                      again.ballots.totalValue == election.ballots.totalValue,
                  "a written BLT file holds the same ballots");
    return 0;
}
