// The fuzz targets' work folder, context and election-file writing.
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

// 1 January 2000, 00:00 UTC.
constexpr std::time_t kFixedTime = 946684800;

std::string makeWorkFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

}  // namespace

Context& workContext() {
    static SilentOperations absent;
    static Context context(absent, makeWorkFolder());
    // A load report ends with the time to the minute, and a file read seeds the generator
    // from the clock: on the system's clock, two loads of one input that a minute's turn
    // falls between would give different reports, and a tie drawn by lot would not replay.
    static const bool fixed = (context.clock() = Clock(kFixedTime), true);
    (void)fixed;
    return context;
}

std::string writeElectionFile(const std::string& bytes) {
    return writeWorkFile("election.in", bytes);
}

std::string writeWorkFile(const std::string& name, const std::string& bytes) {
    const std::string path = workContext().reportPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
