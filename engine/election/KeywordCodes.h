// The numbers of the directive and keyword tables of the election-file language, and the
// matching of a word against a table (whole words, letters A-Z without regard to case).
#pragma once

#include <cstdint>
#include <string_view>

enum KeywordCode : std::int16_t {
    kNoWord = 0,       // no token, or an empty one
    kUnknownWord = 1,  // a word in no table

    // Directives.
    kDirBallotFormatFields = 2,
    kDirBallotFormatSeps = 3,
    kDirCambridgeVacancyRecount = 4,
    kDirCandidate = 5,  // .CANDIDATE and .WRITE-IN
    kDirComplyWith = 6,
    kDirDoubleEntryVerification = 7,
    kDirElect = 8,
    kDirEliminate = 9,
    kDirExcludeCandidate = 10,
    kDirFinalPile = 11,
    kDirInclude = 12,  // .INCLUDE and .USE
    kDirInitialDrop = 13,
    kDirNonCandidate = 14,
    kDirOffice = 15,
    kDirSortBallots = 16,
    kDirSpecial = 17,
    kDirStartVerification = 18,
    kDirSurplus = 19,
    kDirTest = 20,
    kDirTestResults = 21,
    kDirThreshold = 22,
    kDirTies = 23,
    kDirTitle = 24,
    kDirValidBallots = 25,
    kDirBallotsFrom = 80,
    kDirOvervote = 81,
    kDirSkippedRankings = 82,
    kDirRepeatedCandidate = 83,
    kDirMaxRankings = 84,
    kDirTieOrder = 110,
    kDirBatchElimination = 111,
    kDirUndeclaredWriteIn = 140,
    kDirStopOnThreshold = 141,
    kDirDecimals = 130,
    kDirSurplusOrder = 131,
    kDirEndWhenFilled = 132,
    kDirContinueUntilTwo = 120,

    // Keywords.
    kDroop = 27,
    kHare = 28,
    kFractional = 29,
    kRandom = 30,
    kAvoidExhaustedBallots = 33,
    kEveryNthCambridge = 34,
    kStopOnThreshold = 35,
    kSimulXferWinners = 36,
    kDontSimulXferWinners = 37,
    kBallotIdAlpha = 38,
    kBallotIdNumeric = 39,
    kBallotTopAlpha = 40,
    kBallotValue = 41,
    kRankingsNumeric = 42,  // RANKINGS-NUMERIC and CAND-IDS-NUM-RANKED
    kRankingsAlpha = 43,
    kPrecinctNumAlpha = 44,
    kIgnoreField = 45,
    kSortOrder = 46,
    kAscending = 47,
    kNoDuplicates = 48,
    kDuplicates = 49,
    kCandidateNumber = 50,
    kLessThan = 51,
    kByLotComputer = 52,
    kByHuman = 53,
    kPreviousRound = 55,
    kNewYorkCity = 56,
    kCambridge = 57,
    kOn = 58,
    kOff = 59,
    kSplit = 90,
    kExhaust = 91,
    kSkipRank = 92,
    kExhaustIfSeveral = 93,  // EXHAUST-IF-SEVERAL-CONTINUING
    kUnlimited = 94,
    kSkip = 95,
    kCandidateOrder = 100,  // tie method: the later .CANDIDATE line loses
    kRandomSeed = 101,      // tie method: a draw from the generator seeded with the number given
    kGivenOrder = 102,      // tie method: the later code of .TIE-ORDER loses
    kElection = 133,        // .SURPLUS-ORDER: in order of election
    kLargest = 134,         // .SURPLUS-ORDER: the largest surplus first
    kScotland = 135,        // .COMPLY-WITH: Scottish local government STV
    kContinuingMajority = 121,  // .THRESHOLD: more than half of the continuing votes
};

// The ballot-line layout: at most kMaxFormatFields field codes (keyword codes above), ended by
// kFormatEnd; by default an ID and numeric rankings.
inline constexpr int kMaxFormatFields = 20;
inline constexpr std::int16_t kFormatEnd = -1;
inline constexpr std::int16_t kDefaultBallotFormat[] = {kBallotIdNumeric, kRankingsNumeric,
                                                        kFormatEnd};
// The default separators of the fields of a ballot line.
inline constexpr const char* kDefaultBallotSeparators = ",);";

struct KeywordRow {
    std::int16_t code;
    const char* name;
};

enum class WordTable { kDirectives, kKeywords };

// 0 for an empty word (after skipping blanks), the code of the first row whose name equals
// the whole word ignoring the case of A-Z, and 1 when no row matches.
std::int16_t matchWord(std::string_view word, WordTable table);

// Byte comparison with A-Z taken as a-z; negative, 0 or positive.
int compareFolded(std::string_view a, std::string_view b);
bool equalFolded(std::string_view a, std::string_view b);
