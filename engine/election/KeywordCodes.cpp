// The directive and keyword tables, in their fixed order, and word matching.
#include "election/KeywordCodes.h"

#include "foundation/String.h"

namespace {

const KeywordRow kDirectiveRows[] = {
    {2, ".BALLOT-FORMAT-FIELDS"}, {3, ".BALLOT-FORMAT-SEPS"}, {4, ".CAMBRIDGE-VACANCY-RECOUNT"},
    {5, ".CANDIDATE"},  {5, ".WRITE-IN"},       {6, ".COMPLY-WITH"},
    {7, ".DOUBLE-ENTRY-VERIFICATION"},           {8, ".ELECT"},
    {9, ".ELIMINATE"},  {10, ".EXCLUDE-CANDIDATE"}, {11, ".FINAL-PILE"},
    {12, ".INCLUDE"},   {13, ".INITIAL-DROP"},  {14, ".NON-CANDIDATE"},
    {15, ".OFFICE"},    {16, ".SORT-BALLOTS"},  {17, ".SPECIAL"},
    {18, ".START-VERIFICATION"},                 {19, ".SURPLUS"},
    {20, ".TEST"},      {21, ".TEST-RESULTS"},  {22, ".THRESHOLD"},
    {23, ".TIES"},      {24, ".TITLE"},         {12, ".USE"},
    {25, ".VALID-BALLOTS"},                      {80, ".BALLOTS-FROM"},
    {0, ""},
};

const KeywordRow kKeywordRows[] = {
    {47, "ASCENDING"},        {33, "AVOID-EXHAUSTED-BALLOTS"}, {38, "BALLOT-ID-ALPHA"},
    {39, "BALLOT-ID-NUMERIC"}, {40, "BALLOT-TOP-ALPHA"},       {41, "BALLOT-VALUE"},
    {57, "CAMBRIDGE"},        {42, "CAND-IDS-NUM-RANKED"},     {42, "RANKINGS-NUMERIC"},
    {43, "RANKINGS-ALPHA"},   {50, "CANDIDATE#"},              {27, "DROOP"},
    {49, "DUPLICATES"},       {34, "EVERY-NTH-CAMBRIDGE"},     {29, "FRACTIONAL"},
    {28, "HARE"},             {53, "BY-HUMAN"},                {45, "IGNORE-FIELD"},
    {51, "LESS-THAN"},        {56, "NEW-YORK-CITY"},           {48, "NO-DUPLICATES"},
    {59, "OFF"},              {58, "ON"},                      {44, "PRECINCT-NUM-ALPHA"},
    {55, "PREVIOUS-ROUND"},   {30, "RANDOM"},                  {52, "BY-LOT-COMPUTER"},
    {36, "SIMUL-XFER-WINNERS"}, {37, "DON'T-SIMUL-XFER-WINNERS"}, {46, "SORT-ORDER"},
    {35, "STOP-ON-THRESHOLD"}, {0, ""},
};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int compareFolded(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(fold(a[i]));
        unsigned char y = static_cast<unsigned char>(fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareFolded(a, b) == 0;
}

std::int16_t matchWord(std::string_view word, WordTable table) {
    std::size_t start = 0;
    while (start < word.size() && isBlank(word[start])) ++start;
    word.remove_prefix(start);
    if (word.empty()) return kNoWord;
    const KeywordRow* rows = table == WordTable::kDirectives ? kDirectiveRows : kKeywordRows;
    for (const KeywordRow* row = rows; row->name[0] != '\0'; ++row)
        if (equalFolded(word, row->name)) return row->code;
    return kUnknownWord;
}
