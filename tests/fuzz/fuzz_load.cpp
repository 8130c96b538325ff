// Fuzz target: a whole load of an election file made of the input bytes (reader, directives,
// ballot lines, nested files, load checks and verification), on the load's thread alone and
// again with its ballot lines parsed on worker threads in small chunks: both loads must give
// the same load report, status and counts.
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"

namespace {

struct Outcome {
    LoadStatus status;
    std::string report;
    long valid, invalid, mismatches;
    long double total;
};

Outcome loadWith(const std::string& path, int threads, int chunkLines) {
    Election election(fuzz::workContext());
    election.loadThreads = threads;
    election.loadChunkLines = chunkLines;
    LoadStatus status = election.load(path);
    if (status == kLoadOk) {
        fuzz::require(election.ballots.totalValue > 0, "a loaded election carries votes");
        fuzz::require(election.rules.numToElect >= 1, "a loaded election has a seat to fill");
        (void)election.verify();
    }
    fuzz::require(election.ballots.validCount >= 0 && election.ballots.invalidCount >= 0,
                  "ballot counts are never negative");
    election.loadReport.close();
    std::ifstream in(election.loadReport.name(), std::ios::binary);
    std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {status,
            report,
            election.ballots.validCount,
            election.ballots.invalidCount,
            election.ballots.mismatchCount,
            election.ballots.totalValue};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path =
        fuzz::writeElectionFile(std::string(reinterpret_cast<const char*>(data), size));
    const Outcome alone = loadWith(path, 1, 0);
    const Outcome threaded = loadWith(path, 3, 2);
    fuzz::require(threaded.status == alone.status, "threads give the load's status");
    fuzz::require(threaded.report == alone.report, "threads give the same load report");
    fuzz::require(threaded.valid == alone.valid && threaded.invalid == alone.invalid &&
                      threaded.mismatches == alone.mismatches && threaded.total == alone.total,
                  "threads give the same counts");
    return 0;
}
