// Runs one hostile case through the shell's Load and Tally commands in a folder of its own.
#include "hostile/HostileRun.h"

#include <sstream>

#include "QvaneApp.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"

namespace hostile {

namespace {

// The last line of election.out that tells how the count ended.
std::string endStateOf(const std::string& report) {
    std::istringstream in(report);
    std::string line;
    std::string found;
    // Every match overwrites the one before, so the last one wins. The test rfind(..., 0) == 0
    // asks whether the line starts with the prefix, and the heading "ELECTION RULES:" is left out
    // because it has the same start. Without a match the result is empty.
    while (std::getline(in, line))
        if (line.rfind("ELECTION ", 0) == 0 && line != "ELECTION RULES:") found = line;
    return found;
}

// Runs a case with its own folder as the working folder (so the reports quote bare names)
// and puts the working folder back afterwards.
class KeepWorkingFolder {
public:
    KeepWorkingFolder() : saved_(std::filesystem::current_path()) {}
    ~KeepWorkingFolder() {
        // The error_code form reports a failure in ec instead of throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }

private:
    std::filesystem::path saved_;
};

}  // namespace

Outcome run(const Files& files, const std::function<void(const std::filesystem::path&)>& prepare,
            const std::vector<int>& tieRows) {
    golden::TempDir dir;
    // The files are written before prepare runs, so prepare can replace or remove any of them.
    for (const auto& [name, bytes] : files) golden::writeFile(dir.path() / name, bytes);
    if (prepare) prepare(dir.path());

    Outcome out;
    {
        // Declared first in the block, so it is destroyed last: app goes, then ops, then the
        // working folder returns. The reports are read only after that.
        KeepWorkingFolder keep;
        std::filesystem::current_path(dir.path());
        ScriptedOperations ops;
        ops.answerFile("election.in");
        // Answers must be queued before the app runs, in the order in which the ties will come up.
        for (int row : tieRows) ops.answerTie(row);
        CQvaneApp app(ops);
        out.status = app.loadElection();
        // The app itself decides whether a count may follow, so counted stays false after a load
        // that leaves nothing to tally.
        if (app.canTally()) {
            app.tallyElection();
            out.counted = true;
        }
        out.messages = ops.messages();
        ops.expectAllUsed();
    }
    std::error_code ec;
    // A report that was not written leaves its string empty and is no error here.
    if (std::filesystem::is_regular_file(dir.path() / "loadrep.out", ec))
        out.loadReport = golden::readFile(dir.path() / "loadrep.out");
    if (std::filesystem::is_regular_file(dir.path() / "election.out", ec))
        out.electionOut = golden::readFile(dir.path() / "election.out");
    out.endState = endStateOf(out.electionOut);
    return out;
}

std::string reading(const std::string& file) { return "(Reading file \"" + file + "\"...)\n"; }

std::string finished(const std::string& file) {
    return "(Finished reading file \"" + file + "\".)\n";
}

std::string lineError(const std::string& file, int line, const std::string& contents,
                      const std::string& errorType) {
    // Adds no newline after the error type, since badWord already ends with one.
    return "ERROR on reading a line:  file \"" + file + "\", line #" + std::to_string(line) +
           "\n  line contents: \"" + contents + "\"\n   error type: " + errorType;
}

std::string badWord(const std::string& word) {
    return "did not recognize a word or term:  \"" + word + "\"\n";
}

std::string noValidBallots() {
    return "\nERROR: There were no valid ballots found!"
           "\nTry these remedies:"
           "\n\t1) Check your .INCLUDE directives, make sure they list valid files,"
           "\n\t2) If you are using the .BALLOT-FORMAT-FIELDS directive, double check it,"
           "\n\t3) If you are doing a .CAMBRIDGE-VACANCY-RECOUNT test, make sure you"
           "\n\t   actually specified a candidate that won the first time.  No others"
           "\n\t   have any votes."
           "\nELECTION LOAD UNSUCCESSFUL -- READING DATA FAILED.\n"
           "\n\n\n\n\nMonday, December 21 1998, 11:24 AM\n"
           "Quorvane Lite Version 1.32\n"
           "Copyright (c) Quorvane developers. All rights reserved.\n";
}

}  // namespace hostile
