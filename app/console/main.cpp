// talmorex-console: loads an election file and counts it, as Election > Load and Election >
// Tally of the desktop program would, and says where the reports were written. Given several
// files, it counts them all at once, one summary line each.
//
// The whole run is one unit on disk: every report goes to a temporary file and all of them are
// put in place together when the run ends, so an interrupted run (Ctrl+C, kill, a closed
// terminal) leaves every report as the previous run left it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>
#ifdef __GLIBC__  // known once a C library header is in
#include <malloc.h>
#endif

#include "ConsoleOperations.h"
#include "ConsoleText.h"
#include "ContestBatch.h"
#include "Convert.h"
#include "InterruptCleanup.h"
#include "QvaneApp.h"
#include "foundation/Sha256.h"
#include "reports/Manifest.h"

namespace {

constexpr const char* kProgram = "talmorex-console";

// Exit statuses; talmorex-console(1) lists them.
enum ExitStatus : int {
    kExitCounted = 0,           // loaded and counted, every report written
    kExitLoadFailed = 1,        // the load failed: loadrep.out says why (the first error is shown)
    kExitUsage = 2,             // the command line was not understood
    kExitStopped = 3,           // the operator stopped the count at a tie: it was not completed
    kExitReportFailed = 4,      // a report could not be written whole (it is named)
    kExitFolderLocked = 5,      // another run is writing reports in the folder: nothing was done
    kExitManifestMismatch = 6,  // --check-manifest: a file is missing or differs from the manifest
};

void usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: %s [--randomize] ELECTION_FILE...\n"
                 "       %s --convert-to blt|election IN OUT\n"
                 "       %s --check-manifest FOLDER\n"
                 "Loads ELECTION_FILE and counts it, as Election > Load and Election > Tally of\n"
                 "the desktop program do. The reports are written into the folder of the\n"
                 "election file, all of them together when the run ends: an interrupted run\n"
                 "changes no report.\n"
                 "\n"
                 "Several files, each in a folder of its own, are counted at once, one per core,\n"
                 "with one summary line each: the file, how the count ended and who was\n"
                 "elected. Each contest's reports are put in place when its count ends; the\n"
                 "exit status is the highest of the contests'.\n"
                 "\n"
                 "  --randomize  put the ballots into random order before the count and write\n"
                 "               ballot.out (only when the surplus moves as whole ballots)\n"
                 "  --convert-to blt|election IN OUT\n"
                 "               write IN (an election file, or a .blt or .json ballot file)\n"
                 "               as the BLT or election file OUT, without counting it\n"
                 "  --check-manifest FOLDER\n"
                 "               check every file FOLDER/manifest.sha256 names against its\n"
                 "               SHA-256 (the count writes the manifest beside its reports)\n"
                 "  -h, --help   show this text and exit\n"
                 "  --version    show the version and exit\n"
                 "\n"
                 "Exit status:\n"
                 "  0    counted; every report written (--convert-to: the file written)\n"
                 "  1    the load failed (its first error is shown; loadrep.out has the rest),\n"
                 "       or --convert-to could not write its file\n"
                 "  2    the command line was not understood\n"
                 "  3    the operator stopped the count at a tie: it was not completed\n"
                 "  4    a report could not be written whole (named; its previous file stays)\n"
                 "  5    another run is writing reports in that folder (quorvane.lock)\n"
                 "  6    --check-manifest: a file is missing or differs, or the manifest is\n"
                 "       unreadable\n"
                 "  128+ interrupted by a signal (130 Ctrl+C, 143 SIGTERM); no report changed\n",
                 kProgram, kProgram, kProgram);
}

int usageError(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kExitUsage;
}

bool isReadingLine(const std::string& line) {
    for (const char* start :
         {"(Reading file", "(Finished reading file", "(Processing wildcard",
          "(End of processing wildcard", "(Reading BLT ballot file",
          "(Reading CDF-JSON ballot file", "(Reading CSV ballot file",
          "(Finished reading ballot file", "Candidates taken from the ballot file:",
          "Write-ins the ballot file does not name count for:", "    .CANDIDATE "})
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// The first problem a load report tells of: its first line that is not a reading line and,
// for a failing line of the election file, the line's contents and the error type after it.
std::string firstLoadError(const std::string& report) {
    std::istringstream in(report);
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        if (line.empty() || isReadingLine(line)) continue;
        found = line + "\n";
        break;
    }
    const bool ballotFile = found.rfind("ERROR in ballot file", 0) == 0;
    if (!ballotFile && found.rfind("ERROR on reading a line:", 0) != 0) return found;
    bool typeSeen = false;
    while (std::getline(in, line)) {
        const bool contents =
            !typeSeen && line.rfind(ballotFile ? "  record contents:" : "  line contents:", 0) == 0;
        const bool type = !typeSeen && line.rfind("   error type:", 0) == 0;
        const bool typeGoesOn =
            typeSeen && line.rfind("               ", 0) == 0;  // a wrapped type
        if (!contents && !type && !typeGoesOn) break;
        typeSeen = typeSeen || type;
        found += line + "\n";
    }
    return found;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A failed load: what the operator needs on standard error, and the exit status.
int loadFailed(CQvaneApp& app, LoadStatus status, const std::string& path,
               const std::string& folder) {
    if (status == kLoadFolderLocked) {
        std::fprintf(stderr, "%s: refused: another run is writing reports in %s\n", kProgram,
                     escapeControls(folder).c_str());
        return kExitFolderLocked;
    }
    {
        InterruptsDeferred whole;
        (void)app.commitReports();  // loadrep.out, and any report that failed named to the operator
    }
    if (status == kLoadNoFolder) {
        std::fprintf(
            stderr,
            "%s: the load failed: the folder of \"%s\" cannot be opened; no report was written\n",
            kProgram, escapeControls(path).c_str());
        return kExitLoadFailed;
    }
    const std::string report = app.context().reportPath("loadrep.out");
    if (!holds(app.reports().written(), report)) {
        std::fprintf(stderr, "%s: the load failed, and loadrep.out could not be written\n",
                     kProgram);
        return kExitLoadFailed;
    }
    const std::string error = firstLoadError(readWhole(report));
    if (!error.empty())
        std::fprintf(stderr, "%s: the load failed; the first error in loadrep.out:\n%s", kProgram,
                     escapeControls(error).c_str());
    std::fprintf(stderr, "The load report is in %s/loadrep.out\n", escapeControls(folder).c_str());
    return kExitLoadFailed;
}

int exitStatusOf(const ContestSummary& summary) {
    switch (summary.outcome) {
        case ContestOutcome::kLoadRefused:
            return kExitFolderLocked;
        case ContestOutcome::kLoadFailed:
        case ContestOutcome::kLoadCancelled:
            return kExitLoadFailed;
        default:
            break;
    }
    if (!summary.unwritten.empty()) return kExitReportFailed;
    return summary.outcome == ContestOutcome::kStoppedByOperator ? kExitStopped : kExitCounted;
}

// What the summary line does not already say: the reporter's warnings and errors.
bool worthShowing(const ContestConsoleOperations::Message& m) {
    if (m.kind == MessageKind::kInformation) return false;
    for (const char* said :
         {kLoadUnsuccessful, kTallySuccessful, kTallyNotCompleted, kLoadNoFolderText})
        if (m.text == said) return false;
    return m.text.rfind("Election load refused.", 0) != 0 &&
           m.text.rfind("The report file \"", 0) != 0;
}

// Every file at once, each in its own folder; one summary line per contest, in the order
// given, each followed by the warnings its count raised.
int countMany(const std::vector<std::string>& paths, bool randomize) {
    if (std::size_t shared = firstSharedFolder(paths); shared < paths.size()) {
        std::size_t earlier = 0;
        while (earlier < shared && firstSharedFolder({paths[earlier], paths[shared]}) == 2)
            ++earlier;
        return usageError("'" + paths[shared] + "' is in the folder of '" + paths[earlier] +
                          "': each contest needs a folder of its own, or their reports " +
                          "overwrite each other");
    }
#ifdef __GLIBC__
    // The store's blocks and the count's buffers are large: the C library would map and unmap
    // each of them, and the mappings of one process are changed one at a time, so contests on
    // several threads would wait for each other. Kept on the heap, they are reused instead.
    (void)mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    (void)mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    std::mutex consoleLock;
    std::vector<std::unique_ptr<ContestConsoleOperations>> owned;
    std::vector<Operations*> operations;
    for (const std::string& path : paths) {
        owned.push_back(std::make_unique<ContestConsoleOperations>(path, consoleLock));
        operations.push_back(owned.back().get());
    }
    BatchOptions options;
    options.randomize = randomize;
    const std::vector<ContestSummary> summaries = countContests(paths, operations, options);
    int exitStatus = kExitCounted;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        std::printf("%s\n", escapeControls(summaryLine(summaries[i])).c_str());
        for (const ContestConsoleOperations::Message& m : owned[i]->messages())
            if (worthShowing(m)) std::printf("  %s\n", escapeControls(m.text).c_str());
        exitStatus = std::max(exitStatus, exitStatusOf(summaries[i]));
    }
    return exitStatus;
}

// --check-manifest: every file the folder's manifest names, read again and its SHA-256
// compared; one line per file as sha256sum -c gives it ("NAME: OK", "NAME: FAILED").
int checkManifest(const std::string& folder) {
    const std::filesystem::path manifest = std::filesystem::path(folder) / "manifest.sha256";
    std::ifstream in(manifest, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", kProgram,
                     escapeControls(manifest.string()).c_str());
        return kExitManifestMismatch;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ManifestEntry> entries;
    int badLine = 0;
    if (!parseManifest(text.str(), entries, badLine) || entries.empty()) {
        std::fprintf(stderr, "%s: %s: line %d is not a line of a SHA-256 manifest\n", kProgram,
                     escapeControls(manifest.string()).c_str(), badLine);
        return kExitManifestMismatch;
    }
    int failed = 0;
    for (const ManifestEntry& entry : entries) {
        const std::filesystem::path file = std::filesystem::path(folder) / entry.name;
        std::ifstream f(file, std::ios::binary);
        const bool readable = static_cast<bool>(f);
        Sha256 sum;
        std::vector<char> block(1 << 16);
        while (f) {
            f.read(block.data(), static_cast<std::streamsize>(block.size()));
            if (f.gcount() > 0) sum.update(block.data(), static_cast<std::size_t>(f.gcount()));
        }
        const bool ok = readable && f.eof() && !f.bad() && sum.hexDigest() == entry.sha256;
        std::printf("%s: %s\n", escapeControls(entry.name).c_str(),
                    ok         ? "OK"
                    : readable ? "FAILED"
                               : "FAILED open or read");
        failed += ok ? 0 : 1;
    }
    if (failed > 0) {
        std::fprintf(stderr, "%s: %d of %zu files do not match %s\n", kProgram, failed,
                     entries.size(), escapeControls(manifest.string()).c_str());
        return kExitManifestMismatch;
    }
    return kExitCounted;
}

// The winners in the order they were elected, each with the round that elected them.
void printWinners(const CountResult& result) {
    if (result.winners.empty()) {
        std::printf("Nobody was elected.\n");
        return;
    }
    std::printf("Elected, in order of election:\n");
    int place = 0;
    for (int p : result.winners) {
        const ResultCandidate& c = result.candidates[static_cast<std::size_t>(p)];
        std::printf("  %d. %s (%s %d)\n", ++place, escapeControls(c.name, false).c_str(),
                    result.roundWord.c_str(), c.statusRound);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool randomize = false;
    bool optionsEnd = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (!optionsEnd && std::strcmp(arg, "--convert-to") == 0) {
            if (i + 4 != argc)
                return usageError("--convert-to takes blt or election, then IN and OUT");
            const std::string to = argv[i + 1];
            if (to != "blt" && to != "election")
                return usageError("--convert-to takes blt or election, not '" + to + "'");
            return convertElection(argv[i + 1], argv[i + 2], argv[i + 3]);
        } else if (!optionsEnd && std::strcmp(arg, "--check-manifest") == 0) {
            if (i + 2 != argc) return usageError("--check-manifest takes one folder");
            return checkManifest(argv[i + 1]);
        } else if (!optionsEnd && std::strcmp(arg, "--randomize") == 0) {
            randomize = true;
        } else if (!optionsEnd &&
                   (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            usage(stdout);
            return kExitCounted;
        } else if (!optionsEnd && std::strcmp(arg, "--version") == 0) {
            std::printf("%s (Quorvane Lite) %s\n", kProgram, QUORVANE_VERSION);
            return kExitCounted;
        } else if (!optionsEnd && arg[0] == '-' && arg[1] != '\0') {
            return usageError(std::string("unknown option '") + arg + "'");
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty()) return usageError("no election file given");
    if (paths.size() > 1) return countMany(paths, randomize);
    const std::string path = paths.front();

    ConsoleOperations ops(path);
    CQvaneApp app(ops);
    app.holdReports(true);
    InterruptCleanup cleanup(app.reports());
    // The reports are in the folder of the election file, shown as it was given.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";

    LoadStatus status = app.loadElection();
    if (status == kLoadCancelled) {
        // Ctrl+C while the ballots were read: the run ends as any interrupted run does.
        app.discardReports();
        app.reports().unlockFolder();
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return 128 + SIGINT;
    }
    if (status != kLoadOk) return loadFailed(app, status, path, folder);
    if (randomize) {
        if (app.canRandomize())
            app.randomizeBallots();
        else
            std::fprintf(
                stderr,
                "Randomize is not available: the surplus of this election moves fractionally.\n");
    }
    app.tallyElection();
    const bool stopped = app.count() != nullptr && app.count()->stopRequested;
    std::vector<std::string> failed;
    {
        InterruptsDeferred whole;  // all of this run's reports, or none
        failed = app.commitReports();
    }

    printWinners(app.result());

    // Only the reports this run wrote are listed; when it wrote none the line says so, rather
    // than a heading standing over an empty list.
    const std::vector<std::string>& written = app.reports().written();
    std::string listing;
    for (const char* name :
         {"loadrep.out", "election.out", "transfer.out", "tabrpt.out", "finpiles.out", "ballot.out",
          "results.json", "results.csv", "results.html", "audit.json", "manifest.sha256"})
        if (holds(written, app.context().reportPath(name)))
            listing += "  " + std::string(name) + "\n";
    if (listing.empty())
        std::printf("Reports written in %s: none\n", escapeControls(folder).c_str());
    else
        std::printf("Reports written in %s:\n%s", escapeControls(folder).c_str(), listing.c_str());
    if (!failed.empty()) {
        std::string names;
        for (const std::string& name : failed) names += " " + name;
        std::fprintf(stderr,
                     "%s: not written whole (the file of that name was left as it was):%s\n",
                     kProgram, escapeControls(names).c_str());
        return kExitReportFailed;
    }
    return stopped ? kExitStopped : kExitCounted;
}
