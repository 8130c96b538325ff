// The conversion command of talmorex-console.
#include "Convert.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ConsoleOperations.h"
#include "QvaneApp.h"
#include "election/formats/BallotFormats.h"

namespace {

// Converts by loading the input through the same application class as a count and handing the
// loaded election to one of two writers. A ballot file is first wrapped in a one-line election
// file in a temporary folder, so both kinds of input take the same path from there on. The load
// report is read back for the error text, which has to happen before that folder is removed.
bool endsWithFolded(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        // Only text is folded, so end must be given in lower case: "A.BLT" matches ".blt".
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

// A file that cannot be opened yields an empty string, not an error.
std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int convertElection(const std::string& to, const std::string& in, const std::string& out) {
    const bool toBlt = to == "blt";
    std::error_code ec;
    // Both paths are fixed before the load, whose reports go into the folder of the file.
    const std::filesystem::path inPath = std::filesystem::absolute(in, ec);
    const std::filesystem::path outPath = std::filesystem::absolute(out, ec);
    const char* format = endsWithFolded(in, ".blt")    ? "BLT"
                         : endsWithFolded(in, ".json") ? "CDF-JSON"
                                                       : nullptr;

    std::filesystem::path electionPath = inPath;
    std::filesystem::path folder;
    if (format != nullptr) {
        // The process id keeps conversions running at the same time in separate folders.
        folder = std::filesystem::temp_directory_path(ec) /
                 ("talmorex-convert-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(folder, ec);
        electionPath = folder / "election.in";
        std::ofstream wrapper(electionPath, std::ios::binary);
        wrapper << ".BALLOTS-FROM " << format << " \"" << inPath.string() << "\"\n";
    }

    int code = 0;
    {
        // Swallows the informational messages of the load; failures still reach standard error
        // through the default err stream.
        std::FILE* quiet = std::fopen("/dev/null", "w");
        ConsoleOperations ops(electionPath.string(), stdin, quiet != nullptr ? quiet : stdout);
        CQvaneApp app(ops);
        LoadStatus status = app.loadElection();
        if (quiet != nullptr) std::fclose(quiet);
        const std::filesystem::path report = electionPath.parent_path() / "loadrep.out";
        if (status != kLoadOk) {
            std::fprintf(stderr, "talmorex-console: the load of %s failed:\n%s", in.c_str(),
                         readWhole(report).c_str());
            code = 1;
        } else {
            std::string error;
            bool written = toBlt ? writeBlt(*app.election(), outPath.string(), error)
                                 : writeElectionFile(*app.election(), outPath.string(), error);
            if (written) {
                std::printf("Written %s\n", out.c_str());
            } else {
                std::fprintf(stderr, "talmorex-console: %s\n", error.c_str());
                code = 1;
            }
        }
    }
    // folder is set only for a wrapped ballot file, so a plain election file's own folder is never
    // removed. The block above has ended by now, so app is already destroyed.
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    return code;
}
