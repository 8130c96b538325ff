// Status codes of loading an election: the "error type" of a line in loadrep.out.
#pragma once

#include <cstdint>

enum [[nodiscard]] LoadStatus : std::int16_t{
    kLoadOk = 0,                // success
    kLoadCancelled = 1,         // the operator cancelled the file dialog or stopped the reading
    kLoadFailed = 2,            // no valid ballots, bad ballot format, failed verification, other
    kLoadNoMemory = 3,          // out of memory while reading a line or storing a ballot
    kLoadBadWord = 4,           // a word or term was not recognised
    kLoadIdTooLong = 5,         // a ballot's ID field was too long
    kLoadVaryingValues = 6,     // varying ballot values while only whole ballots are transferred
    kLoadOpenFailed = 8,        // a file cannot be opened
    kLoadInvalidBallot = 10,    // the line is an invalid ballot (stored and counted, not an error)
    kLoadNestingRefused = 11,   // a file includes itself, directly or through other files
    kLoadBadCharacter = 12,     // a line holds a NUL byte or a lone carriage return
    kLoadValueOutOfRange = 13,  // a BALLOT-VALUE field is negative or above 32767
    kLoadTooManyRankings = 14,  // a ballot line holds more rankings than a ballot can walk
    kLoadReadFailed = 15,       // reading a file failed before its end (an I/O error)
    kLoadLineTooLong = 16,      // a logical line is longer than the reader holds
    kLoadNestingTooDeep = 17,   // included files are nested deeper than the reader follows
    kLoadStoreFull = 18,        // the ballots' rankings and IDs fill every block the store names
    kLoadFolderLocked = 20,     // another run is writing reports in the folder (nothing written)
    kLoadNoFolder = 21,         // the report folder does not exist (nothing written)
    kLoadBadBallotFile = 30,    // a record of a ballot file (.BALLOTS-FROM) could not be read
    kLoadOneSeatRule = 36,      // a rule for one seat meets an election of several seats
};

// Report codes of the reporter: 5000 and above are errors, lower codes warnings.
inline constexpr std::int16_t kReportSilent = 5001;
inline constexpr std::int16_t kReportErrorFloor = 5000;
inline constexpr std::int16_t kReportInternalError = 20000;
