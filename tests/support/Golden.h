// Support for golden-file tests: running talmorex-console on a case folder in a temporary
// directory with a fixed clock, and comparing every report byte for byte.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace golden {

// A fresh temporary directory, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

// The names of the entries of a folder, without the folder.
std::set<std::string> listFolder(const std::filesystem::path& dir);

struct RunResult {
    int exitCode = -1;
    std::string console;  // standard output and standard error, in the order a terminal shows them
};

// Runs talmorex-console with args in dir, standard input from the text given, the clock fixed
// (SOURCE_DATE_EPOCH) and TZ=UTC.
RunResult runConsole(const std::filesystem::path& dir, const std::string& args,
                     const std::string& input = "");

// The first difference of two texts as "line N: want <...> got <...>", blanks, CRs, tabs and
// form feeds made visible; empty when equal.
std::string firstDifference(const std::string& want, const std::string& got);

}  // namespace golden
