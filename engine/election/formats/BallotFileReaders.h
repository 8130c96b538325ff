// The readers of the ballot files other systems write. Each reads the whole file from its
// input, streaming, into contents; false on the first record it cannot read, with error
// saying which record and what was wrong. No reader applies a counting rule: that is done
// when the ballots are stored (BallotFileStore.h).
#pragma once

#include <string>
#include <vector>

#include "election/formats/BallotFileInput.h"
#include "election/formats/CastBallots.h"

// BLT: candidates and seats, an optional line of withdrawn candidates (negative numbers),
// ballot lines "weight c1 c2 ... 0" ("=" joins candidates sharing a rank, "-" is a skipped
// rank, an optional "(id)" first), a line "0", the candidates' names and the title.
bool readBlt(BallotFileInput& in, BallotFileContents& contents, RecordError& error);

// The cast vote record common data format in JSON: the contest named by id or name (empty:
// the file's only contest), the current snapshot of every CVR (the modified one where there
// is one) and its selections with their ranks.
bool readCdfJson(BallotFileInput& in, const std::string& contest, BallotFileContents& contents,
                 RecordError& error);

// What a CSV file of cast vote records looks like: which columns hold the ballot ID and the
// ranks (and the weights, where a column holds them), which character separates the cells, and
// which cell texts mean a skipped rank, an overvote or a write-in.
struct CsvLayout {
    std::string idColumn;         // empty: the first column
    std::string firstRankColumn;  // empty: the column after the ID column
    int rankCount = 0;            // 0: every column from the first rank column on
    std::string weightColumn;     // empty: every ballot weighs 1
    char delimiter = ',';
    std::vector<std::string> blankMarks{""};
    std::vector<std::string> overvoteMarks{"overvote"};
    std::vector<std::string> writeInMarks{"write-in"};
};

// CSV cast vote records: a header row, then one row per ballot whose rank cells name
// candidates (by name or code, given in names, matched without regard to the case of A-Z).
bool readCsv(BallotFileInput& in, const CsvLayout& layout, const std::vector<FileCandidate>& names,
             BallotFileContents& contents, RecordError& error);
