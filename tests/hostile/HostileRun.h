// Running one bad election file through Election > Load and, when the load succeeds,
// Election > Tally, in a folder of its own, and collecting what the operator would see: the
// load status, the messages, loadrep.out and election.out.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Status.h"

namespace hostile {

// The files of one case: name (relative to the case folder) and bytes.
using Files = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    LoadStatus status = kLoadOk;
    bool counted = false;
    std::vector<std::string> messages;
    std::string loadReport;   // loadrep.out
    std::string electionOut;  // election.out
    std::string endState;     // the count's end-state line of election.out, or empty
};

// Writes the files into a fresh folder, lets prepare change the folder (for cases that are
// not files of text), answers the file dialog with "election.in", loads, and counts after a
// successful load; tieRows answers each tie the operator is asked (none expected if empty).
Outcome run(const Files& files,
            const std::function<void(const std::filesystem::path&)>& prepare = {},
            const std::vector<int>& tieRows = {});

// The two lines of loadrep.out around a file that was read without error.
std::string reading(const std::string& file);
std::string finished(const std::string& file);
// The error report of a failing line.
std::string lineError(const std::string& file, int line, const std::string& contents,
                      const std::string& errorType);
// The error type of an unrecognised word.
std::string badWord(const std::string& word);
// The no-valid-ballots remedies with the closing line and the trailer.
std::string noValidBallots();
// The verification line that ends loadrep.out after a successful load without double entry.
inline const char* kVerified = "\nBallot Verification Successful.\n";

}  // namespace hostile
