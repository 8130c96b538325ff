// ContestBatch: many contests loaded and counted at once. Each election file is loaded,
// verified and counted as Election > Load and Election > Tally would do it alone, with a
// context of its own whose reports go into the file's folder, on a small pool of threads.
// Each contest's reports are put in place together when its count ends, as one run of
// talmorex-console puts its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Status.h"

class Operations;

// How a contest ended.
enum class ContestOutcome : std::int16_t {
    kCounted = 0,            // every seat filled
    kTooFewElected = 1,      // counted, but not enough candidates could be elected
    kStoppedByOperator = 2,  // Stop Tally at a tie
    kCountFailed = 3,        // the count ended in an internal error
    kLoadFailed = 4,         // loadrep.out says why
    kLoadCancelled = 5,      // the operator stopped the reading
    kLoadRefused = 6,        // another run is writing reports in the folder: nothing was done
};

struct ContestSummary {
    std::string path;  // as given
    LoadStatus loadStatus = kLoadOk;
    ContestOutcome outcome = ContestOutcome::kLoadFailed;
    std::vector<std::string> winners;    // names of the elected, in the order of their election
    std::vector<std::string> unwritten;  // reports that could not be written whole
};

struct BatchOptions {
    bool randomize = false;  // Ballots > Randomize before the count, where it is available
    unsigned threads = 0;    // at most this many contests at once; 0: one per core
};

// One contest on the calling thread: Load (by path) and Tally through a shell of its own that
// talks to ops, with Randomize in between when asked and available.
ContestSummary countContest(const std::string& path, bool randomize, Operations& ops);

// Every contest of paths, operations[i] serving paths[i]; each set of operations is used by
// one thread only, the one counting its contest. The files must lie in folders of their own
// (see firstSharedFolder). Returns the summaries in the order of paths.
std::vector<ContestSummary> countContests(const std::vector<std::string>& paths,
                                          const std::vector<Operations*>& operations,
                                          const BatchOptions& options);

// The number of threads countContests uses for n contests.
unsigned batchThreads(std::size_t n, unsigned requested);

// The index of the first path whose folder is that of an earlier path (their reports would
// overwrite each other), or paths.size() when every folder is different.
std::size_t firstSharedFolder(const std::vector<std::string>& paths);

const char* outcomeText(ContestOutcome outcome);
// "FILE: OUTCOME", then "; elected: A, B" when anybody was elected, for a failed load
// "; see FOLDER/loadrep.out", and "; not written whole: NAME ..." for reports that failed.
std::string summaryLine(const ContestSummary& summary);
