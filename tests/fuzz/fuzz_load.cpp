// Fuzz target: a whole load of an election file made of the input bytes (reader, directives,
// ballot lines, nested files, load checks and verification).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path =
        fuzz::writeElectionFile(std::string(reinterpret_cast<const char*>(data), size));
    Election election(fuzz::workContext());
    LoadStatus status = election.load(path);
    if (status == kLoadOk) {
        fuzz::require(election.ballots.totalValue > 0, "a loaded election carries votes");
        fuzz::require(election.rules.numToElect >= 1, "a loaded election has a seat to fill");
        (void)election.verify();
    }
    fuzz::require(election.ballots.validCount >= 0 && election.ballots.invalidCount >= 0,
                  "ballot counts are never negative");
    return 0;
}
