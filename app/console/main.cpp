// talmorex-console: loads an election file and counts it, as Election > Load and Election >
// Tally of the desktop program would, and says where the reports were written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ConsoleOperations.h"
#include "QvaneApp.h"

namespace {

constexpr const char* kProgram = "talmorex-console";

// Exit statuses; talmorex-console(1) lists them.
enum ExitStatus : int {
    kExitCounted = 0,     // loaded and counted
    kExitLoadFailed = 1,  // the load failed or was cancelled; the reasons are in loadrep.out
    kExitUsage = 2,       // the command line was not understood
};

void usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: %s [--randomize] ELECTION_FILE\n"
                 "Loads ELECTION_FILE and counts it, as Election > Load and Election > Tally of\n"
                 "the desktop program do. The reports are written into the folder of the\n"
                 "election file.\n"
                 "\n"
                 "  --randomize  put the ballots into random order before the count and write\n"
                 "               ballot.out (only when the surplus moves as whole ballots)\n"
                 "  -h, --help   show this text and exit\n"
                 "  --version    show the version and exit\n"
                 "\n"
                 "Exit status: 0 counted, 1 the load failed (see loadrep.out), 2 usage error.\n",
                 kProgram);
}

int usageError(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    bool randomize = false;
    bool optionsEnd = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (!optionsEnd && std::strcmp(arg, "--randomize") == 0) {
            randomize = true;
        } else if (!optionsEnd && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            usage(stdout);
            return kExitCounted;
        } else if (!optionsEnd && std::strcmp(arg, "--version") == 0) {
            std::printf("%s (Quorvane Lite) %s\n", kProgram, QUORVANE_VERSION);
            return kExitCounted;
        } else if (!optionsEnd && arg[0] == '-' && arg[1] != '\0') {
            return usageError(std::string("unknown option '") + arg + "'");
        } else if (path.empty()) {
            path = arg;
        } else {
            return usageError(std::string("one election file at a time: '") + arg + "' is one too many");
        }
    }
    if (path.empty()) return usageError("no election file given");

    ConsoleOperations ops(path);
    CQvaneApp app(ops);
    LoadStatus status = app.loadElection();
    std::error_code ec;
    // The reports are in the folder of the election file, shown as it was given.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    if (status != kLoadOk) {
        std::fprintf(stderr, "The load report is in %s/loadrep.out\n", folder.c_str());
        return kExitLoadFailed;
    }
    if (randomize) {
        if (app.canRandomize())
            app.randomizeBallots();
        else
            std::fprintf(stderr, "Randomize is not available: the surplus of this election moves fractionally.\n");
    }
    app.tallyElection();
    std::printf("Reports written in %s:\n", folder.c_str());
    for (const char* name : {"loadrep.out", "election.out", "transfer.out", "tabrpt.out", "finpiles.out", "ballot.out"})
        if (std::filesystem::is_regular_file(app.context().reportPath(name), ec)) std::printf("  %s\n", name);
    return kExitCounted;
}
