// Fuzz target: the ballot-line parser under several layouts. The first input byte picks the
// layout; the rest (to the first NUL) is the ballot line.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "election/BallotLineParser.h"
#include "election/Directives.h"

namespace {

// Each input is one ballot line, parsed against an election whose directives come from a row of
// this table, and the parsed ballot is checked for broken rules. The elections are built on first
// use and kept for the whole process, so inputs share them and the target must clear what a parse
// leaves behind. Which checks run depends on the status the parser gave the line. A row ends at
// its nullptr, so it has room for three directives.
const char* const kLayouts[][4] = {
    {".CANDIDATE A, \"A\"", ".CANDIDATE B, \"B\"", ".CANDIDATE Cx, \"C\"", nullptr},
    {".CANDIDATE 1, \"One\"", ".CANDIDATE 2, \"Two\"",
     ".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC IGNORE-FIELD RANKINGS-NUMERIC", nullptr},
    {".SURPLUS RANDOM", ".CANDIDATE A, \"A\"",
     ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA", nullptr},
    {".CANDIDATE A, \"A\"", ".CANDIDATE B, \"B\"", ".BALLOT-FORMAT-SEPS  |", nullptr},
    {".COMPLY-WITH CAMBRIDGE", ".CANDIDATE A, \"A\"", ".CANDIDATE B, \"B\"", nullptr},
    {".COMPLY-WITH NEW-YORK-CITY", ".CANDIDATE A, \"A\"", ".CANDIDATE B, \"B\"", nullptr},
    {".CANDIDATE A, \"A\"",
     ".BALLOT-FORMAT-FIELDS PRECINCT-NUM-ALPHA SORT-ORDER BALLOT-VALUE BALLOT-TOP-ALPHA RANKINGS-ALPHA",
     ".BALLOT-FORMAT-SEPS  ", nullptr},
};
constexpr std::size_t kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];

Election& electionFor(std::size_t layout) {
    static std::vector<std::unique_ptr<Election>> elections(kLayoutCount);
    // A reference to the slot, so that the election made below stays there for later inputs.
    std::unique_ptr<Election>& e = elections[layout];
    if (!e) {
        e = std::make_unique<Election>(fuzz::workContext());
        for (const char* const* line = kLayouts[layout]; *line != nullptr; ++line) {
            String text(*line);
            String word;
            fuzz::require(handleDirective(text, word, *e) == kLoadOk, "layout directives load");
        }
    }
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no layout to pick, and size - 1 would wrap around.
    if (size == 0) return 0;
    // With seven layouts, a first byte of 9 picks row 2, the one with .SURPLUS RANDOM.
    Election& election = electionFor(data[0] % kLayoutCount);
    std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
    Ballot ballot;
    std::vector<RankingEntry> rankings;
    String badWord;
    parseBallotLine(line.c_str(), election, ballot, rankings, badWord);

    fuzz::require(ballot.rankings == LooseRankings::kReference,
                  "the ballot reads the rankings given");
    const LooseRankings loose(rankings.data());
    const std::size_t ranked = rankingsLength(rankings.data());
    const BallotId id = ballot.id(loose.view());
    const std::size_t idLength = id.size();
    // One vector holds the ranking, its end entry and then the ID, with no entry left over.
    fuzz::require(ranked + idRoom(id.view()) == rankings.size(),
                  "the ID fills the entries after the end entry");
    fuzz::require(std::strlen(id.c_str()) == idLength, "an ID holds no zero byte");
    fuzz::require(idLength <= static_cast<std::size_t>(Ballot::kMaxIdLength),
                  "an ID fits its field");
    if (ballot.lineStatus == kLoadOk || ballot.lineStatus == kLoadInvalidBallot) {
        // The length counts the end entry: a ballot for A, B has length 3 and two entries to
        // check. Writing i + 1 < ranked avoids a subtraction that would wrap at 0.
        for (std::size_t i = 0; i + 1 < ranked; ++i) {
            const int c = entryCandidate(rankings[i]);
            fuzz::require(c >= 4 && c < election.candidates.count(),
                          "rankings name real candidates");
        }
        fuzz::require(ballot.value >= 0 && ballot.value <= 32767, "ballot values stay in range");
    }
    if (ballot.lineStatus == kLoadOk) {
        fuzz::require(ranked >= 2, "a valid ballot ranks somebody");
        fuzz::require(ballot.holder == entryCandidate(rankings[0]),
                      "the holder is the first choice");
    }
    // The election outlives this input. Values noted from this ballot would otherwise affect the
    // next one, and a failure might not replay from its input alone.
    election.varyingValues = VaryingValuesCheck{election.varyingValues.armed, false, 0.0L};
    return 0;
}
