// The fuzz targets' working folder, absent operator and election-file writing.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fuzz {

std::unique_ptr<ProgressDialog> AbsentOperator::createProgressDialog(const std::string& text,
                                                                     int interval) {
    return std::make_unique<HeadlessProgressDialog>(text, interval, true);
}

void enterWorkFolder() {
    static bool entered = false;
    static AbsentOperator absent;
    if (!entered) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
        entered = true;
    }
    setOperations(&absent);
}

void writeElectionFile(const std::string& bytes) {
    std::ofstream out("election.in", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
