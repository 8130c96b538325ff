// TabularReport: tabrpt.out, the whole count on fixed-width pages — one line per candidate,
// one column per round, each cell the gain or loss of the round and the resulting total,
// in blocks of at most 20 lines by 8 rounds.
//
// The tally records into it after every round and has it written once the count has ended.
// The matrix grows with the count, so every round the count makes is printed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ReportFile.h"

class CandidateCollection;
struct Candidate;
class Election;

class TabularReport {
public:
    // rows is n + 2 (the real candidates, the exhausted ballots and the TOTAL line); columns
    // is the number of rounds to make room for at first.
    TabularReport(int rows, int columns, CandidateCollection& candidates, Election& election);

    // The first candidate of the action list decided at the end of round `column`.
    void recordAction(int column, Candidate* head);
    void recordTotal(int row, int column, long double value);
    // Under .THRESHOLD CONTINUING-MAJORITY: half the votes of the candidates still in the
    // count at the end of round `column`, which a candidate must exceed to win.
    void recordHalf(int column, long double value);
    // Opens tabrpt.out, so that it stands before the reports opened after it (the manifest
    // names them in the order opened) while its text is written later.
    void openFile();
    // Makes the text of tabrpt.out for a count of this many rounds, without writing it: it
    // reads only the candidates, the election's titles and rules and what was recorded, and
    // may run on a thread of its own while no other thread uses the election.
    void makeText(int rounds);
    // Writes tabrpt.out for a count of this many rounds (opening it first when it is not open)
    // with the text made for it, or made now when none was.
    void writeTabularReport(int rounds);

    // Rounds votes to whole votes: halves to even; a negative value loses its fraction.
    static long wholeVotes(long double v);
    // The short label of a name: the text before its first comma, else from its last blank.
    static std::string transferLabel(const std::string& name);

    const ReportFile& file() const { return file_; }

private:
    void ensureColumn(int column);
    void writeBlockHead();
    void writeHeadings(int a, int b);
    void writeSeparator(int a, int b);
    void writeRows(int first, int last, int a, int b);
    void put(std::string_view text) { text_ += text; }
    std::string labelCell(const Candidate* head) const;

    std::int16_t roundCount_ = 0;
    std::int16_t rowCount_;
    std::int16_t sectionCount_ = 0;
    std::int16_t pageCount_ = 0;
    const std::int16_t roundsPerSection_ = 8;
    const std::int16_t rowsPerPage_ = 20;
    std::vector<Candidate*> actionHeads_;
    ReportFile file_;
    Election& election_;
    CandidateCollection& candidates_;
    std::vector<std::vector<long double>> cells_;
    std::vector<long double> halves_;  // by round, for CONTINUING-MAJORITY
    long double totalVotesCast_ = 0;
    bool opened_ = false;  // openFile() was called
    std::string text_;     // the report, while it is made and until it is written
    bool made_ = false;    // text_ holds the whole report
};
