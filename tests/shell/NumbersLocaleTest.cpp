// Numbers keep their point whatever the process's locale: the desktop program runs under the
// user's language, where printf and strtod would write and read "1,5". Each golden case is
// counted in the process under a locale with a decimal comma and must give its reports byte
// for byte; a ballot file's weight with a point is read whole.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "QvaneApp.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"

namespace fs = std::filesystem;

namespace {

// A locale whose decimal point is a comma, made with localedef into a folder of its own;
// LC_NUMERIC goes back to "C" when the object goes.
class CommaNumbers {
public:
    CommaNumbers() {
        const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                    (dir_.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !fs::exists(dir_.path() / "de_DE.UTF-8")) return;
        setenv("LOCPATH", dir_.path().c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) return;
        char text[8];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        active_ = std::string(text) == "1,5";
    }
    ~CommaNumbers() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    golden::TempDir dir_;
    bool active_ = false;
};

// Loads and counts election.in of dir in the process, as the desktop program's commands do,
// from the folder itself as the console is run there.
void countInProcess(const fs::path& dir) {
    const fs::path saved = fs::current_path();
    fs::current_path(dir);
    {
        ScriptedOperations ops;
        CQvaneApp app(ops);
        EXPECT_EQ(app.loadElectionFile("election.in"), kLoadOk);
        app.tallyElection();
    }
    fs::current_path(saved);
}

TEST(NumbersLocale, GoldenCasesUnderADecimalCommaGiveTheirReports) {
    CommaNumbers comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    const fs::path root = fs::path(QUORVANE_TEST_DATA) / "golden";
    int counted = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        const fs::path source = entry.path();
        const std::string name = source.filename().string();
        // Cases that need options or a typed answer, or whose load fails, are the console's.
        if (name.rfind("count-", 0) != 0 && name.rfind("sample-", 0) != 0) continue;
        if (fs::exists(source / "args") || fs::exists(source / "answers")) continue;
        SCOPED_TRACE(name);
        golden::TempDir dir;
        for (const auto& file : fs::directory_iterator(source))
            if (file.is_regular_file())
                fs::copy_file(file.path(), dir.path() / file.path().filename());
        countInProcess(dir.path());
        for (const auto& want : fs::directory_iterator(source / "expected")) {
            if (want.path().extension() != ".out") continue;
            const std::string file = want.path().filename().string();
            SCOPED_TRACE(file);
            EXPECT_EQ(golden::firstDifference(golden::readFile(want.path()),
                                              golden::readFile(dir.path() / file)),
                      "");
        }
        ++counted;
    }
    EXPECT_GT(counted, 20);
}

// A BLT weight of 1.5 is one and a half votes, not 1 read up to the comma the locale expects.
TEST(NumbersLocale, ABallotFileWeightWithAPointIsReadWhole) {
    CommaNumbers comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    golden::TempDir dir;
    golden::writeFile(dir.path() / "b.blt",
                      "3 1\n1.5 1 0\n1 2 0\n2 3 0\n0\n\"Ann\"\n\"Ben\"\n\"Cy\"\n\"Town\"\n");
    golden::writeFile(dir.path() / "election.in", ".BALLOTS-FROM BLT \"b.blt\"\n");
    countInProcess(dir.path());
    const std::string result = golden::readFile(dir.path() / "election.out");
    EXPECT_NE(result.find("\n4.5 votes.\n"), std::string::npos) << result;
    EXPECT_NE(result.find("  Ann                            +1.5000         1.5000   CONTINUING"),
              std::string::npos)
        << result;
    EXPECT_EQ(result.find("1,5"), std::string::npos) << result;
}

}  // namespace
