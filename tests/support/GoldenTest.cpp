// Golden report files: every folder under tests/golden/ is one case. The case's files are
// copied into a fresh temporary folder and talmorex-console is run there on election.in with
// the clock fixed; expected/ holds every report it must write, byte for byte, and console.txt,
// what it prints. An optional file "args" gives further command-line arguments (before the
// file name), and "answers" what the operator types at ties.
//
// QUORVANE_UPDATE_GOLDEN=1 rewrites expected/ from the program's output, for review with
// git diff: every rewritten file must be read against the rules before it is committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "support/Golden.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    const fs::path root = fs::path(QUORVANE_TEST_DATA) / "golden";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_directory() && fs::exists(entry.path() / "election.in"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReportsMatchByteForByte) {
    const fs::path source = fs::path(QUORVANE_TEST_DATA) / "golden" / GetParam();
    const fs::path expected = source / "expected";
    golden::TempDir dir;
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), dir.path() / entry.path().filename());
        else if (entry.is_directory() && entry.path().filename() != "expected")
            fs::copy(entry.path(), dir.path() / entry.path().filename(),
                     fs::copy_options::recursive);
    }
    std::string args =
        fs::exists(source / "args") ? trimmed(golden::readFile(source / "args")) : "";
    std::string answers =
        fs::exists(source / "answers") ? golden::readFile(source / "answers") : "";
    golden::RunResult run = golden::runConsole(dir.path(), args + " election.in", answers);

    std::map<std::string, std::string> produced;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".out")
            produced[entry.path().filename().string()] = golden::readFile(entry.path());
    produced["console.txt"] = run.console;

    if (std::getenv("QUORVANE_UPDATE_GOLDEN") != nullptr) {
        fs::remove_all(expected);
        fs::create_directories(expected);
        for (const auto& [name, text] : produced) golden::writeFile(expected / name, text);
        GTEST_SKIP() << "rewrote " << expected;
    }
    ASSERT_TRUE(fs::is_directory(expected)) << "no expected/ folder in " << source;
    std::set<std::string> wanted;
    for (const auto& entry : fs::directory_iterator(expected))
        wanted.insert(entry.path().filename().string());
    for (const auto& [name, text] : produced)
        EXPECT_TRUE(wanted.count(name)) << "unexpected report " << name;
    for (const std::string& name : wanted) {
        SCOPED_TRACE(name);
        auto it = produced.find(name);
        ASSERT_TRUE(it != produced.end()) << name << " was not written";
        const std::string want = golden::readFile(expected / name);
        EXPECT_EQ(golden::firstDifference(want, it->second), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
