// The fuzz targets' work folder, context and election-file writing.
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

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
