// talmorex-console: loads an election file and counts it, as Election > Load and Election >
// Tally of the desktop program would, and says where the reports were written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ConsoleOperations.h"
#include "QvaneApp.h"

namespace {

void usage() {
    std::printf(
        "Usage: talmorex-console [--randomize] [ELECTION_FILE]\n"
        "  Loads ELECTION_FILE (by default the bundled sample election) and counts it.\n"
        "  --randomize  put the ballots into random order before the count and write\n"
        "               ballot.out (only when the surplus moves as whole ballots).\n"
        "  The reports are written into the folder of the election file.\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool randomize = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--randomize") == 0) {
            randomize = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else if (path.empty()) {
            path = argv[i];
        } else {
            usage();
            return 2;
        }
    }
#ifdef QUORVANE_SAMPLE_ELECTION
    if (path.empty()) path = QUORVANE_SAMPLE_ELECTION;
#endif
    if (path.empty()) {
        usage();
        return 2;
    }

    ConsoleOperations ops(path);
    CQvaneApp app(ops);
    LoadStatus status = app.loadElection();
    std::error_code ec;
    // The reports are in the folder of the election file, shown as it was given.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    if (status != kLoadOk) {
        std::printf("The load report is in %s/loadrep.out\n", folder.c_str());
        return 1;
    }
    if (randomize) {
        if (app.canRandomize())
            app.randomizeBallots();
        else
            std::printf("Randomize is not available: the surplus of this election moves fractionally.\n");
    }
    app.tallyElection();
    std::printf("Reports written in %s:\n", folder.c_str());
    for (const char* name : {"loadrep.out", "election.out", "transfer.out", "tabrpt.out", "finpiles.out", "ballot.out"})
        if (std::filesystem::is_regular_file(app.context().reportPath(name), ec)) std::printf("  %s\n", name);
    return 0;
}
