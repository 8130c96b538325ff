// tabrpt.out: the tabular transfer report.
#include "reports/TabularReport.h"

#include <cmath>

#include "election/Election.h"
#include "foundation/Figures.h"
#include "foundation/Format.h"
#include "foundation/StringList.h"
#include "reports/RoundReport.h"
#include "tally/RoundRecord.h"

// Collects the count's figures in a matrix of rows by rounds and turns them into fixed-width text.
// The record methods fill the cells, the heads of the actions and the halves while the count runs.
// makeText then cuts the matrix into pages of rows and sections of rounds, and appends a block
// head, the column headings and the rows for each block to text_. writeTabularReport hands that
// text to the file, making it first when made_ is not set. The TOTAL row is summed as the other
// rows are written, so the blocks must be made in row and column order.
TabularReport::TabularReport(int rows, int columns, CandidateCollection& candidates,
                             Election& election)
    : rowCount_(static_cast<std::int16_t>(rows)), election_(election), candidates_(candidates) {
    // At least one column is made, even for a count of 0 or less, and the rows of cells_ take
    // their width from this vector.
    actionHeads_.assign(static_cast<std::size_t>(columns > 0 ? columns : 1), nullptr);
    cells_.assign(static_cast<std::size_t>(rows),
                  std::vector<long double>(actionHeads_.size(), 0.0L));
}

// Heads and cells widen together, so that one column index fits both. New cells hold 0 and new
// heads are nullptr; the matrix is never narrowed.
void TabularReport::ensureColumn(int column) {
    if (column < static_cast<int>(actionHeads_.size())) return;
    const std::size_t wanted = static_cast<std::size_t>(column) + 1;
    actionHeads_.resize(wanted, nullptr);
    for (auto& row : cells_) row.resize(wanted, 0.0L);
}

// Column c is printed over round c + 1, so a list decided at the end of round 1 stands over round
// 2, which passes it on.
void TabularReport::recordAction(int column, Candidate* head) {
    if (column < 0) return;
    ensureColumn(column);
    actionHeads_[column] = head;
}

void TabularReport::recordTotal(int row, int column, long double value) {
    if (row < 0 || row >= rowCount_ || column < 0) return;
    ensureColumn(column);
    cells_[row][column] = value;
    // The votes cast are the sum of the rows' first column. Record a row's column 0 once: a second
    // call would replace the cell but add to this sum again.
    if (column == 0) totalVotesCast_ += value;
}

void TabularReport::recordHalf(int column, long double value) {
    if (column < 0) return;
    ensureColumn(column);
    // halves_ grows apart from the matrix and stays empty until a half is recorded, so a reader
    // must check its length first.
    if (halves_.size() <= static_cast<std::size_t>(column))
        halves_.resize(static_cast<std::size_t>(column) + 1, 0.0L);
    halves_[static_cast<std::size_t>(column)] = value;
}

// The whole part and the fraction are judged apart: 2.5 stays 2 because 2 is even, 3.5 becomes 4
// and 2.6 becomes 3. For -2.6 the fraction is -0.6, which passes neither test, so the result is
// -2.
long TabularReport::wholeVotes(long double v) {
    long double i = std::trunc(v);
    long double f = v - i;
    long whole = static_cast<long>(i);
    if (f > 0.5L || (f == 0.5L && (whole % 2 != 0))) ++whole;
    return static_cast<long>(static_cast<std::int32_t>(whole));
}

// "Green, Ann" gives "Green", while "Ann Green" gives " Green" with the blank still in front. A
// name with neither comma nor blank is returned whole.
std::string TabularReport::transferLabel(const std::string& name) {
    std::size_t comma = name.find(',');
    if (comma != std::string::npos) return name.substr(0, comma);
    std::size_t blank = name.rfind(' ');
    if (blank != std::string::npos) return name.substr(blank);
    return name;
}

void TabularReport::writeSeparator(int a, int b) {
    text_ += "\n-----------------------+";
    for (int c = a; c <= b; ++c) text_ += "---------------+";
}

// The candidate is read when the text is made, not when the action was recorded, so its reason and
// its link must still describe that action. Reasons that cover a group are tested before the name
// is used; an undeclared write-in with no successor in the chain gets its own label.
std::string TabularReport::labelCell(const Candidate* head) const {
    if (head == nullptr) return format("%-15s|", "NULL");
    if (head->reason == REASON_BATCH) return format("%-15s|", " SIMULTANEOUS");
    if (head->reason == REASON_UNDECLARED_WRITE_IN && head->nextInAction != nullptr)
        return format("%-15s|", "   WRITE-INS");
    if (head->reason == REASON_EARLY_DROP)
        return format("%-15s|", format(" LESS THAN %d", election_.rules.initialDrop).c_str());
    std::string label = transferLabel(std::string(head->name.view()));
    // Centres the label: " Green" has 6 bytes, so 7 - 3 = 4 blanks go before it. From 14 bytes on
    // no blank is added.
    int pad = 7 - static_cast<int>(label.size() / 2);
    std::string cell = pad > 0 ? std::string(static_cast<std::size_t>(pad), ' ') + label : label;
    // A cell stays 15 characters and a bar, however long the label.
    return fitName(cell.c_str(), 15) + "|";
}

void TabularReport::writeBlockHead() {
    // The titles, one to a line, and a blank line after them.
    const StringList& titles = election_.titles;
    for (int i = 0; i < titles.count(); ++i) text_.append(titles.at(i).view()).append("\n");
    text_ += '\n';
    if (election_.rules.continuingMajority) {
        // The threshold of each round is in the last line of the table.
        put(format("Total Votes Cast: %s   %s:  %16s   Number to be elected: %d\n\n",
                   fixedText(totalVotesCast_, 0, 16).c_str(), election_.termText(0, 2, 0),
                   "each round", election_.rules.numToElect));
        return;
    }
    put(format("Total Votes Cast: %s   %s:  %s   Number to be elected: %d\n\n",
               fixedText(totalVotesCast_, 0, 16).c_str(), election_.termText(0, 2, 0),
               fixedText(election_.threshold, 0, 16).c_str(), election_.rules.numToElect));
}

void TabularReport::writeHeadings(int a, int b) {
    const bool first = a == 0;
    const char* leadIn =
        first ? "\n                       |               |" : "\n                       |";
    put("                       |");
    for (int c = a; c <= b; ++c) {
        // Cut to four bytes to keep the column's width: round 111 is shown as "111t".
        std::string ordinal = ordinalText(c + 1).substr(0, 4);
        put(format("   %4.4s %s  |", ordinal.c_str(), election_.termText(1, 2, 0)));
    }
    writeSeparator(a, b);
    // The first round has no action before it, so the longer lead-in leaves its column blank and
    // the action headings start at column 1.
    const int from = first ? 1 : a;
    put(leadIn);
    for (int c = from; c <= b; ++c) put(" TRANSFERS OF  |");
    put(leadIn);
    for (int c = from; c <= b; ++c) put(labelCell(actionHeads_[c]));
    put(leadIn);
    for (int c = from; c <= b; ++c) {
        const Candidate* head = actionHeads_[c];
        if (head == nullptr)
            put("NULL           |");
        else if (head->status == ELECTED)
            put("    SURPLUS    |");
        else
            put("               |");
    }
    writeSeparator(a, b);
    put(first ? "\nCANDIDATE              |               |" : "\nCANDIDATE              |");
    for (int c = from; c <= b; ++c) put("BALLOTS  RESULT|");
    writeSeparator(a, b);
}

void TabularReport::writeRows(int firstRow, int lastRow, int a, int b) {
    const int totalRow = rowCount_ - 1;
    const int exhaustedRow = rowCount_ - 2;
    // The block is made in one text and written at once: a count of many candidates and
    // rounds has thousands of cells.
    std::string text;
    // Writes to the local text; writeSeparator would append to text_ and put the rules ahead of
    // the rows they belong under.
    const auto separator = [&] {
        text += "\n-----------------------+";
        for (int c = a; c <= b; ++c) text += "---------------+";
    };
    for (int i = firstRow; i <= lastRow; ++i) {
        // Stays nullptr on the TOTAL row, so the branches below must test for that row before they
        // read the candidate.
        const Candidate* candidate = nullptr;
        if (i == totalRow) {
            text += "\nTOTAL                  |";
        } else {
            candidate =
                &candidates_.get(i == exhaustedRow ? CAND_EXHAUSTED : i + kFirstRealCandidate);
            text += '\n';
            text += fitName(candidate->name.text(), 23);
            text += '|';
        }
        for (int c = a; c <= b; ++c) {
            // Each row adds itself to the TOTAL row, which comes last and finds its sums complete.
            // In a later section its change also needs the sum of the column before, made by the
            // section just written.
            if (i != totalRow) cells_[totalRow][c] += cells_[i][c];
            const long double total = cells_[i][c];
            if (c == 0) {
                appendWhole(text, wholeVotes(total), 15);
                text += '|';
                continue;
            }
            // Change and total are rounded apart, so the printed figures need not add up: from 1.5
            // to 2.5 the change is 1, yet both totals print as 2.
            const long double change = total - cells_[i][c - 1];
            // A loss is tested before the status, so a decided candidate still shows the votes it
            // passes on.
            if (change < 0) {
                text += '(';
                appendWhole(text, -wholeVotes(change), 5);
                text += ") ";
                appendWhole(text, wholeVotes(total), 7);
                text += '|';
            } else if (i == exhaustedRow || i == totalRow || c < candidate->statusRound ||
                       (candidate->flags & Candidate::kTakesBallots) != 0) {
                // A winner that still takes ballots (.CONTINUE-UNTIL-TWO) shows its gains.
                text += ' ';
                appendWhole(text, wholeVotes(change), 5);
                text += "  ";
                appendWhole(text, wholeVotes(total), 7);
                text += '|';
            } else if (candidate->status == ELECTED) {
                // Column c is round c + 1, so the test c < statusRound takes in the round of the
                // decision: with statusRound 3, rounds 1 to 3 print figures and the dashes can
                // begin at round 4.
                text += "     -  ";
                appendWhole(text, wholeVotes(total), 7);
                text += '|';
            } else if (candidate->status == DEFEATED) {
                text += "     -        -|";
            } else {
                text += "     *        *|";
            }
        }
        separator();
    }
    if (lastRow == totalRow && election_.rules.continuingMajority) {
        // A candidate wins on more than half the votes of those still in the count.
        text += "\nTHRESHOLD: MORE THAN   |";
        for (int c = a; c <= b; ++c) {
            // A round without a recorded half prints 0.
            appendFixed(text, static_cast<std::size_t>(c) < halves_.size() ? halves_[c] : 0.0L, 1,
                        15);
            text += '|';
        }
        separator();
    }
    text_ += text;
}

void TabularReport::openFile() {
    file_.setName(election_.context().reportPath("tabrpt.out"));
    file_.setReportSet(&election_.context().reports());
    (void)file_.open("wt");
    opened_ = true;
}

void TabularReport::makeText(int rounds) {
    roundCount_ = static_cast<std::int16_t>(rounds);
    // Division rounded up: 8 rounds make (8 - 1) / 8 + 1 = 1 section, 9 make 2. Likewise 21 rows
    // make 2 pages.
    sectionCount_ = static_cast<std::int16_t>((rounds - 1) / roundsPerSection_ + 1);
    pageCount_ = static_cast<std::int16_t>((rowCount_ - 1) / rowsPerPage_ + 1);
    // Gives rounds that were not recorded cells of 0, so the blocks can read up to the last round.
    ensureColumn(rounds > 0 ? rounds - 1 : 0);
    text_.clear();
    for (int p = 0; p < pageCount_; ++p) {
        const int firstRow = p * rowsPerPage_;
        const int lastRow = std::min(firstRow + rowsPerPage_ - 1, rowCount_ - 1);
        for (int s = 0; s < sectionCount_; ++s) {
            const int a = s * roundsPerSection_;
            const int b = std::min(a + roundsPerSection_ - 1, rounds - 1);
            writeBlockHead();
            writeHeadings(a, b);
            writeRows(firstRow, lastRow, a, b);
            text_ += format("\n\nSection %d of %d\nPage %d of %d\n\f", s + 1, sectionCount_, p + 1,
                            pageCount_);
        }
    }
    made_ = true;
}

// rounds matters only when no text has been made yet; a text from makeText is written as it
// stands.
void TabularReport::writeTabularReport(int rounds) {
    if (!opened_) openFile();
    if (!made_) makeText(rounds);
    file_.handOver(std::move(text_));
    // A moved-from string has unspecified content, so it is emptied before made_ says that no text
    // is held.
    text_.clear();
    made_ = false;
    file_.close();
}
