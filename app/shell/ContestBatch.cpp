// Many contests at once: a pool of threads takes the files one by one, each contest counted
// through a shell and a context of its own.
#include "ContestBatch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "InterruptCleanup.h"
#include "QvaneApp.h"
#include "tally/CountResult.h"

namespace {

ContestOutcome countOutcome(const CountResult& result) {
    switch (result.outcome) {
        case CountOutcome::kCompleted:
            return ContestOutcome::kCounted;
        case CountOutcome::kStoppedByOperator:
            return ContestOutcome::kStoppedByOperator;
        case CountOutcome::kCouldNotElectEnough:
            return ContestOutcome::kTooFewElected;
        default:
            return ContestOutcome::kCountFailed;
    }
}

// Gives a folder in a form that can be compared as text: "a/../b/x" and "b/x" both yield the
// absolute path of b. Symbolic links in the existing part are resolved, and if that fails the
// normalized absolute path is used.
std::string folderOf(const std::string& path) {
    // Absolute first: a path of which no part exists is otherwise left relative.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
    std::filesystem::path real = std::filesystem::weakly_canonical(full, ec);
    return (ec ? full : real).parent_path().string();
}

}  // namespace

// Every early return below decides what becomes of the held reports: a refused load neither
// commits nor discards, a cancelled one discards, and a failed one commits.
ContestSummary countContest(const std::string& path, bool randomize, Operations& ops) {
    ContestSummary summary;
    summary.path = path;
    CQvaneApp app(ops);
    // Must come before the load. Otherwise the app commits at the end of each command, and the
    // reports of load, randomize and tally would not go into place together.
    app.holdReports(true);
    InterruptCleanup cleanup(
        app.reports());  // an interrupt leaves this contest's reports as they were
    summary.loadStatus = app.loadElectionFile(path);
    switch (summary.loadStatus) {
        case kLoadOk:
            break;
        case kLoadFolderLocked:
            summary.outcome = ContestOutcome::kLoadRefused;
            return summary;
        case kLoadCancelled:
            summary.outcome = ContestOutcome::kLoadCancelled;
            app.discardReports();
            return summary;
        default:
            summary.outcome = ContestOutcome::kLoadFailed;
            // Committed even though nothing was counted, because the load report that summaryLine
            // points to has to reach the folder.
            summary.unwritten = app.commitReports();
            return summary;
    }
    // Election rules with a nonzero surplusFractional make canRandomize false; the request is then
    // skipped silently and the count goes ahead in the existing ballot order.
    if (randomize && app.canRandomize()) app.randomizeBallots();
    app.tallyElection();
    // The result is reached through the app, which dies on return, so the winners' names are
    // copied into the summary.
    const CountResult& result = app.result();
    summary.outcome = countOutcome(result);
    // Winners are positions in result.candidates: with winners 2, 0 the names of candidates[2] and
    // candidates[0] are listed, in that order.
    for (int p : result.winners) summary.winners.push_back(result.candidates[p].name);
    // Holds the reports that failed while being written as well as those that failed on being put
    // in place, each name once.
    summary.unwritten = app.commitReports();
    return summary;
}

// Never returns 0, even for no contests or when the core count is unknown. With 3 contests and 8
// cores it gives 3; with 10 contests and 4 requested, 4.
unsigned batchThreads(std::size_t n, unsigned requested) {
    unsigned threads = requested != 0 ? requested : std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    return static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(n, 1)));
}

// operations needs at least as many entries as paths, none of them null, and their calls arrive on
// worker threads when more than one thread is used.
std::vector<ContestSummary> countContests(const std::vector<std::string>& paths,
                                          const std::vector<Operations*>& operations,
                                          const BatchOptions& options) {
    // Full size from the start, so the vector never reallocates while workers write to their
    // separate elements without a lock.
    std::vector<ContestSummary> summaries(paths.size());
    std::atomic<std::size_t> next{0};
    // Each worker takes the next file not yet taken; every summary is written by the one
    // thread that counted its contest and read only after all threads have ended.
    auto work = [&] {
        // The atomic increment hands each index to exactly one worker; a worker ends when it draws
        // an index past the last path.
        for (std::size_t i = next++; i < paths.size(); i = next++)
            summaries[i] = countContest(paths[i], options.randomize, *operations[i]);
    };
    const unsigned threads = batchThreads(paths.size(), options.threads);
    if (threads <= 1) {
        work();
        return summaries;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads);
    // Each thread gets its own copy of the lambda, but the captures are references, so all of them
    // draw from the same counter. The joins must therefore finish before this function's locals go
    // away.
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    return summaries;
}

// For a/x, b/y, a/z the result is 2, the later file of the clashing pair.
std::size_t firstSharedFolder(const std::vector<std::string>& paths) {
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string folder = folderOf(paths[i]);
        if (std::find(seen.begin(), seen.end(), folder) != seen.end()) return i;
        seen.push_back(std::move(folder));
    }
    return paths.size();
}

const char* outcomeText(ContestOutcome outcome) {
    switch (outcome) {
        case ContestOutcome::kCounted:
            return "counted";
        case ContestOutcome::kTooFewElected:
            return "counted, but not enough candidates could be elected";
        case ContestOutcome::kStoppedByOperator:
            return "count stopped by the operator";
        case ContestOutcome::kCountFailed:
            return "count ended in an internal error";
        case ContestOutcome::kLoadFailed:
            return "load failed";
        case ContestOutcome::kLoadCancelled:
            return "load stopped by the operator";
        case ContestOutcome::kLoadRefused:
            return "load refused: another run is writing reports in its folder";
    }
    return "unknown";
}

std::string summaryLine(const ContestSummary& summary) {
    std::string line = summary.path + ": " + outcomeText(summary.outcome);
    if (!summary.winners.empty()) {
        line += "; elected: ";
        for (std::size_t i = 0; i < summary.winners.size(); ++i) {
            if (i > 0) line += ", ";
            line += summary.winners[i];
        }
    }
    // This case comes first because a folder that cannot be opened has no load report to point to.
    if (summary.outcome == ContestOutcome::kLoadFailed && summary.loadStatus == kLoadNoFolder) {
        line += "; its folder cannot be opened";
    } else if (summary.outcome == ContestOutcome::kLoadFailed) {
        std::string folder = std::filesystem::path(summary.path).parent_path().string();
        // A bare file name has an empty parent path, so "x" is reported with "./loadrep.out"
        // rather than "/loadrep.out" at the root.
        line += "; see " + (folder.empty() ? std::string(".") : folder) + "/loadrep.out";
    }
    if (!summary.unwritten.empty()) {
        line += "; not written whole:";
        for (const std::string& name : summary.unwritten) line += " " + name;
    }
    return line;
}
