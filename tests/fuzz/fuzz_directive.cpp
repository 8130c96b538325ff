// Fuzz target: the directive handler. Each input line is handed to it (with a "." put in
// front when missing), in order, on one fresh election, stopping at the first failure as the
// reader does; then the format check and the threshold run on what the directives set.
#include <sstream>

#include "FuzzSupport.h"
#include "election/Directives.h"
#include "tally/Threshold.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Election election(fuzz::workContext());
    (void)election.loadReport.open("wt");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string text;
    int lines = 0;
    while (std::getline(in, text) && ++lines <= 64) {
        if (text.empty() || text[0] != '.') text.insert(0, ".");
        String line(text.c_str());
        String word;
        if (handleDirective(line, word, election) != kLoadOk) break;
    }
    (void)election.formatCheck();
    fuzz::require(election.rules.numToElect >= 1, "a seat count below one is refused");
    fuzz::require(election.candidates.count() <= CandidateCollection::kIndexLimit,
                  "every candidate has an index of its own");
    election.ballots.totalValue = 100;
    const long double t = computeThreshold(election);
    fuzz::require(t == t && t >= 0, "the threshold is a number");
    election.loadReport.close();
    return 0;
}
