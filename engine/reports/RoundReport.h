// The round-by-round results report: one table per round in election.out, with the display
// order of the candidates, their status texts and the reasons for the round's decisions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "election/Candidate.h"

class CandidateCollection;
class Election;
struct RoundRecord;

// A status's place in the table: elected 0, continuing 1, defeated 2, excluded 3.
int displayStatusRank(CandStatus status);

// Sorts the round's order into display order: elected first (earliest first), then
// continuing, defeated (most recent first) and excluded; decided candidates keep the previous
// table's order; then votes, then name.
void sortForDisplay(RoundRecord& round, const CandidateCollection& candidates);
// The texts of a count's round tables that stay from one round to the next, kept for the rows
// of a count without .DECIMALS: each candidate's name fitted to its column, and its status
// with the whole row of a candidate whose change and total are both 0, kept while its status
// stays. A count of 250 candidates writes a row for each in every round, most of them the
// same as the round before. One count's: its candidates and rules must not change meanwhile.
class RoundRowTexts {
public:
    // Forgets the texts of any count before and takes election's words and rules.
    void begin(Election& election);
    // begin() was called.
    bool ready() const { return ready_; }
    // Appends candidate c's row of the table, its change and its total in the round, to line.
    void appendRow(std::string& line, const Candidate& c, long double change, long double total);

private:
    struct Texts {
        bool made = false;
        CandStatus status = CONTINUING;  // the status the row is of
        std::int16_t statusRound = 0;
        // The whole row when change and total are both 0: the name in its column, the
        // figures from kFiguresAt on, the status and the line feed.
        std::string zeroRow;
    };
    void make(Texts& texts, const Candidate& c);
    // Where a row's figures begin: after two blanks, the name in its 23 bytes and two blanks.
    static constexpr std::size_t kFiguresAt = 2 + 23 + 2;

    bool ready_ = false;
    bool fractional_ = false;
    std::string roundTerm_;
    std::string zeroFigures_;
    std::vector<Texts> texts_;  // by candidate index
};

// Appends the round's table to election.out and fills its remarks and display positions.
// rowTexts are the texts kept for the count's rows, begun here when they are not yet.
// groupMemory holds the last round each group reason (rest elected, rest defeated, early drop,
// batch) was written for; the report updates it, so each group line appears once per round.
// tieNotes, by candidate index, says how a tie that named the candidate was broken; it is
// written under the round that sets the candidate's status.
void writeRoundReport(Election& election, RoundRecord& round, RoundRowTexts& rowTexts,
                      std::int16_t (&groupMemory)[4], const std::vector<std::string>& tieNotes);
// n with its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 21st, 101st, 111th.
std::string ordinalText(int n);
// A value of magnitude below 0.00005 is shown as 0.
long double zeroIfTiny(long double v);
// The first bytes of text, at most width of them, never cut inside a UTF-8 character, padded
// with blanks to width bytes.
std::string fitName(const char* text, std::size_t width);
