// Fuzz target: CSV cast vote records read through .BALLOTS-FROM, under four layouts
// (commas, named columns, semicolons with weights, tabs with weights); and the reader on the
// file cut into small pieces.
#include "BallotFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Election election(fuzz::workContext());
    std::string lines =
        ".CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n.CANDIDATE C, \"Cleo\"\n";
    const char* layouts[] = {
        ".BALLOTS-FROM CSV \"in.csv\"\n",
        ".BALLOTS-FROM CSV \"in.csv\" ID-COLUMN \"Ballot ID\" FIRST-RANK \"Rank 1\" RANKS 3 OVERVOTE OV WRITE-IN UWI BLANK skip\n",
        ".BALLOTS-FROM CSV \"in.csv\" DELIMITER \";\" WEIGHT-COLUMN W FIRST-RANK R1\n",
        ".BALLOTS-FROM CSV \"in.csv\" DELIMITER TAB WEIGHT-COLUMN W RANKS 2\n",
    };
    lines += layouts[data[0] & 3];
    (void)fuzz::loadBallotFile(election, "in.csv", bytes, lines);
    CsvLayout layout;
    if (data[0] & 2) layout.delimiter = data[0] & 1 ? '\t' : ';';
    if (data[0] & 2) layout.weightColumn = "W";
    const std::vector<FileCandidate> names = {{"A", "Ann Archer"}, {"B", "Ben Baker"}};
    fuzz::requireAlikeInPieces(bytes, 1 + (data[0] >> 2) % 16,
                               [&](BallotFileInput& in, BallotFileContents& c, RecordError& e) {
                                   return readCsv(in, layout, names, c, e);
                               });
    return 0;
}
