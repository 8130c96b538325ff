// Fuzz target: cast vote records in the common data format (JSON) read through
// .BALLOTS-FROM, with the contest named and with the file's only contest; and the reader on
// the file cut into small pieces.
#include "BallotFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Election election(fuzz::workContext());
    const std::string lines = data[0] & 1 ? ".BALLOTS-FROM CDF-JSON \"in.json\" mayor\n"
                                          : ".BALLOTS-FROM CDF-JSON \"in.json\"\n";
    (void)fuzz::loadBallotFile(election, "in.json", bytes, lines);
    fuzz::requireAlikeInPieces(bytes, 1 + (data[0] >> 1) % 16,
                               [&](BallotFileInput& in, BallotFileContents& c, RecordError& e) {
                                   return readCdfJson(in, data[0] & 1 ? "mayor" : "", c, e);
                               });
    return 0;
}
