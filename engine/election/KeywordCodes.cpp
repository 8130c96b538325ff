// The directive and keyword tables, in their fixed order, and word matching.
#include "election/KeywordCodes.h"

#include "foundation/String.h"

namespace {

// The directives; .WRITE-IN is another name of .CANDIDATE and .USE of .INCLUDE.
const KeywordRow kDirectiveRows[] = {
    {kDirBallotFormatFields, ".BALLOT-FORMAT-FIELDS"},
    {kDirBallotFormatSeps, ".BALLOT-FORMAT-SEPS"},
    {kDirCambridgeVacancyRecount, ".CAMBRIDGE-VACANCY-RECOUNT"},
    {kDirCandidate, ".CANDIDATE"},
    {kDirCandidate, ".WRITE-IN"},
    {kDirComplyWith, ".COMPLY-WITH"},
    {kDirDoubleEntryVerification, ".DOUBLE-ENTRY-VERIFICATION"},
    {kDirElect, ".ELECT"},
    {kDirEliminate, ".ELIMINATE"},
    {kDirExcludeCandidate, ".EXCLUDE-CANDIDATE"},
    {kDirFinalPile, ".FINAL-PILE"},
    {kDirInclude, ".INCLUDE"},
    {kDirInitialDrop, ".INITIAL-DROP"},
    {kDirNonCandidate, ".NON-CANDIDATE"},
    {kDirOffice, ".OFFICE"},
    {kDirSortBallots, ".SORT-BALLOTS"},
    {kDirSpecial, ".SPECIAL"},
    {kDirStartVerification, ".START-VERIFICATION"},
    {kDirSurplus, ".SURPLUS"},
    {kDirTest, ".TEST"},
    {kDirTestResults, ".TEST-RESULTS"},
    {kDirThreshold, ".THRESHOLD"},
    {kDirTies, ".TIES"},
    {kDirTitle, ".TITLE"},
    {kDirInclude, ".USE"},
    {kDirValidBallots, ".VALID-BALLOTS"},
    {kDirBallotsFrom, ".BALLOTS-FROM"},
    {kDirOvervote, ".OVERVOTE"},
    {kDirSkippedRankings, ".SKIPPED-RANKINGS"},
    {kDirRepeatedCandidate, ".REPEATED-CANDIDATE"},
    {kDirMaxRankings, ".MAX-RANKINGS"},
    {kDirTieOrder, ".TIE-ORDER"},
    {kDirBatchElimination, ".BATCH-ELIMINATION"},
    {kDirUndeclaredWriteIn, ".UNDECLARED-WRITE-IN"},
    {kDirStopOnThreshold, ".STOP-ON-THRESHOLD"},
    {kDirDecimals, ".DECIMALS"},
    {kDirSurplusOrder, ".SURPLUS-ORDER"},
    {kDirEndWhenFilled, ".END-WHEN-FILLED"},
    {kDirContinueUntilTwo, ".CONTINUE-UNTIL-TWO"},
    {kNoWord, ""},
};

// The keywords in their fixed order; the first row whose name matches gives the code.
// CAND-IDS-NUM-RANKED is another name of RANKINGS-NUMERIC.
const KeywordRow kKeywordRows[] = {
    {kAscending, "ASCENDING"},
    {kAvoidExhaustedBallots, "AVOID-EXHAUSTED-BALLOTS"},
    {kBallotIdAlpha, "BALLOT-ID-ALPHA"},
    {kBallotIdNumeric, "BALLOT-ID-NUMERIC"},
    {kBallotTopAlpha, "BALLOT-TOP-ALPHA"},
    {kBallotValue, "BALLOT-VALUE"},
    {kCambridge, "CAMBRIDGE"},
    {kRankingsNumeric, "CAND-IDS-NUM-RANKED"},
    {kRankingsNumeric, "RANKINGS-NUMERIC"},
    {kRankingsAlpha, "RANKINGS-ALPHA"},
    {kCandidateNumber, "CANDIDATE#"},
    {kDroop, "DROOP"},
    {kDuplicates, "DUPLICATES"},
    {kEveryNthCambridge, "EVERY-NTH-CAMBRIDGE"},
    {kFractional, "FRACTIONAL"},
    {kHare, "HARE"},
    {kByHuman, "BY-HUMAN"},
    {kIgnoreField, "IGNORE-FIELD"},
    {kLessThan, "LESS-THAN"},
    {kNewYorkCity, "NEW-YORK-CITY"},
    {kNoDuplicates, "NO-DUPLICATES"},
    {kOff, "OFF"},
    {kOn, "ON"},
    {kPrecinctNumAlpha, "PRECINCT-NUM-ALPHA"},
    {kPreviousRound, "PREVIOUS-ROUND"},
    {kRandom, "RANDOM"},
    {kByLotComputer, "BY-LOT-COMPUTER"},
    {kSimulXferWinners, "SIMUL-XFER-WINNERS"},
    {kDontSimulXferWinners, "DON'T-SIMUL-XFER-WINNERS"},
    {kSortOrder, "SORT-ORDER"},
    {kStopOnThreshold, "STOP-ON-THRESHOLD"},
    {kSplit, "SPLIT"},
    {kExhaust, "EXHAUST"},
    {kSkipRank, "SKIP-RANK"},
    {kExhaustIfSeveral, "EXHAUST-IF-SEVERAL-CONTINUING"},
    {kUnlimited, "UNLIMITED"},
    {kSkip, "SKIP"},
    {kCandidateOrder, "CANDIDATE-ORDER"},
    {kRandomSeed, "RANDOM-SEED"},
    {kGivenOrder, "GIVEN-ORDER"},
    {kElection, "ELECTION"},
    {kLargest, "LARGEST"},
    {kScotland, "SCOTLAND"},
    {kContinuingMajority, "CONTINUING-MAJORITY"},
    {kNoWord, ""},
};

// Plain arithmetic on A-Z, so the result does not depend on the locale and bytes of 0x80 and above
// come back unchanged: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The first differing folded byte decides; length counts only when one text is the start of the
// other. Folding goes down to a-z, which fixes where the bytes between 'Z' and 'a' sort: "A_"
// comes before "AB", since '_' is 95 and 'b' is 98. Folding up to A-Z would reverse that pair.
int compareFolded(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Where char is signed, a byte such as 0xE9 would be negative and sort before every
        // letter; as unsigned it is 233 and sorts after them.
        unsigned char x = static_cast<unsigned char>(fold(a[i]));
        unsigned char y = static_cast<unsigned char>(fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // Reached only when the first n bytes agree, so the shorter text comes first: "ON" against
    // "on-x" gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalFolded(std::string_view a, std::string_view b) {
    // The length test rejects most rows without reading a letter, and keeps ".TEST" from matching
    // ".TEST-RESULTS".
    return a.size() == b.size() && compareFolded(a, b) == 0;
}

std::int16_t matchWord(std::string_view word, WordTable table) {
    std::size_t start = 0;
    while (start < word.size() && isBlank(word[start])) ++start;
    // Moves only this function's own view. Blanks after the word are not removed, so "ON " has
    // three characters and does not match "ON".
    word.remove_prefix(start);
    // Without this an empty word would run through the table and come back as kUnknownWord,
    // because the loop stops at the row with the empty name before comparing it.
    if (word.empty()) return kNoWord;
    // The leading dot is part of a directive's name, so the same word can have a code in each
    // table: ".STOP-ON-THRESHOLD" gives 141 among the directives, "STOP-ON-THRESHOLD" 35 among the
    // keywords.
    const KeywordRow* rows = table == WordTable::kDirectives ? kDirectiveRows : kKeywordRows;
    // The row with the empty name is the only end mark, so each table must keep it last; a row
    // placed after it would never be found.
    for (const KeywordRow* row = rows; row->name[0] != '\0'; ++row)
        if (equalFolded(word, row->name)) return row->code;
    return kUnknownWord;
}
