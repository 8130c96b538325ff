// Turning one ballot line into a ballot, by the election's layout (field kinds and
// separators), and the check that a custom layout says where the rankings are.
//
// The parse is in two steps. parseLineText depends on the line and the layout only, which
// no ballot line changes, so lines between two directives may be parsed on any thread in any
// order. finishInOrder then takes the step that depends on the lines before: the check of
// varying values. parseBallotLine does both at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "election/Ballot.h"
#include "election/IdIndex.h"
#include "foundation/Status.h"

class Election;
class String;

// What parseLineText reads of the election: its layout, its candidates and its rules, all
// fixed while ballot lines are read.
struct BallotLineLayout {
    explicit BallotLineLayout(const Election& election);
    bool isSeparator(char ch) const {
        const auto c = static_cast<unsigned char>(ch);
        return ((separators[c >> 6] >> (c & 63)) & 1) != 0;
    }
    const Election* election;
    std::uint64_t separators[4] = {0, 0, 0, 0};  // the separators as a set of byte values
    bool noSeparators = true;
    bool idKeys = false;  // the ballots go in ID order: each line's ID is keyed for the index
};

// One line's parse before the varying-values check.
struct ParsedLine {
    LoadStatus status = kLoadOk;  // kLoadOk, kLoadInvalidBallot or the status refusing it
    bool valueTaken = false;      // a value field was read (the check applies to it)
    std::int16_t value = 1;
    std::int16_t position = 0;
    std::string_view id;  // in the line's text; at most Ballot::kMaxIdLength bytes
    // With the layout's idKeys, the ID's key for the store's ID index, made with the parse.
    bool idKeyed = false;
    // Whether the ID is kept as a number (idAsNumber), and the number, found with the parse.
    bool idNumeric = false;
    std::uint32_t idNumber = 0;
    IdIndex::Prekey idKey;
};

// Parses text into line and rankings (ended by the end entry); badWord is set for
// kLoadBadWord to the text that named nothing. The line is read where it lies: text needs
// no ending NUL.
void parseLineText(std::string_view text, const BallotLineLayout& layout, ParsedLine& line,
                   std::vector<RankingEntry>& rankings, String& badWord);

// The varying-values check of a parsed line, in file order: the line's status, or
// kLoadVaryingValues when its value differs from the one remembered and whole ballots move.
LoadStatus finishInOrder(const ParsedLine& line, Election& election);

// Fills ballot (value, lineStatus, holder, position) and rankings (ended by the end entry,
// then the ID, as a stored ballot keeps them) from the line. lineStatus is kLoadOk,
// kLoadInvalidBallot, or the status that refuses the line (kLoadBadWord with badWord set to the
// ranking text that named no candidate, kLoadIdTooLong, kLoadVaryingValues). ballot.rankings is
// LooseRankings::kReference: a LooseRankings of rankings.data() reads it.
void parseBallotLine(const char* text, Election& election, Ballot& ballot,
                     std::vector<RankingEntry>& rankings, String& badWord);
