// The CSV reader: cast vote records as a header row and one row per ballot, fields separated
// by commas (or the layout's delimiter), quoted with double quotes where they hold the
// delimiter, quotes or line ends.
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "election/KeywordCodes.h"
#include "election/formats/BallotFileReaders.h"
#include "foundation/Format.h"

namespace {

// Turns delimited text into the candidates and ballots of a BallotFileContents. readCsv draws one
// row at a time from CsvRecords, which undoes the quoting and keeps the line number and raw text
// that error reports use. The first row fixes where the ID, rank and weight columns lie. Each
// later row that is not empty becomes one beginBallot, one ranking per rank column and one
// endBallot. Cells are trimmed before they are compared, and the first fault ends the reading with
// the error filled in.
std::string trimmed(std::string_view text) {
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return std::string(text.substr(a, b - a));
}

// Folds ASCII letters only; other bytes, such as those of UTF-8 letters, pass unchanged. Keys and
// lookups in byText must both go through here to meet.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Reads one record (row) of fields. False at the end of the file; a quoted field that does
// not end is an error.
class CsvRecords {
public:
    CsvRecords(BallotFileInput& in, char delimiter) : in_(in), delimiter_(delimiter) {}

    // True with the fields of the next row; false at the end or on error (error() then set).
    bool next(std::vector<std::string>& fields) {
        fields.clear();
        raw_.clear();
        // An end before any byte of a row is the normal end: error_ stays empty, which is how the
        // caller tells it from a fault. A line end closing the last row therefore adds no further
        // row.
        if (in_.atEnd()) return false;
        // Kept apart from line_, which moves on inside a quoted cell that spans lines; errors name
        // the line where the row began.
        startLine_ = line_;
        std::string field;
        bool quoted = false;
        // Set once the cell has opened a quote, until the next delimiter; after the closing quote
        // only blanks may follow.
        bool wasQuoted = false;
        for (;;) {
            if (in_.atEnd()) {
                if (quoted) {
                    error_ = "a quoted cell has no closing double quote";
                    return false;
                }
                break;
            }
            char c = in_.take();
            // The cap keeps an unclosed quote from copying the rest of the file into the error
            // text.
            if (raw_.size() < 300) raw_ += c;
            if (quoted) {
                if (c == '"') {
                    // A doubled quote stands for one quote within the cell: "a ""b""" gives a "b".
                    // A single one closes the cell.
                    if (in_.peek() == '"' && !in_.atEnd()) {
                        in_.take();
                        field += '"';
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n') ++line_;
                    field += c;
                }
                continue;
            }
            // A quote opens a cell only when nothing but blanks precede it, and those are dropped;
            // in ab"c it is plain text. Without the wasQuoted test, "" "x" would pass as x instead
            // of being refused.
            if (c == '"' && trimmed(field).empty() && !wasQuoted) {
                quoted = wasQuoted = true;
                field.clear();
            } else if (c == delimiter_) {
                fields.push_back(std::move(field));
                field.clear();
                wasQuoted = false;
            } else if (c == '\n') {
                ++line_;
                break;
            } else if (c == '\r' && (in_.peek() == '\n' || in_.atEnd())) {
                // the carriage return of a CR LF line end
            } else if (wasQuoted && c != ' ' && c != '\t') {
                error_ = "text follows the closing double quote of a cell";
                return false;
            } else if (!wasQuoted) {
                field += c;
            }
        }
        // The last cell has no delimiter after it, so it is added here even when empty: "a," gives
        // two cells, and an empty line gives one empty cell, which readCsv skips.
        fields.push_back(std::move(field));
        if (!raw_.empty() && raw_.back() == '\n') raw_.pop_back();
        if (!raw_.empty() && raw_.back() == '\r') raw_.pop_back();
        return true;
    }
    const std::string& error() const { return error_; }
    long startLine() const { return startLine_; }
    const std::string& raw() const { return raw_; }

private:
    BallotFileInput& in_;
    const char delimiter_;
    long line_ = 1;
    long startLine_ = 1;
    std::string raw_;
    std::string error_;
};

// The cell must come trimmed; only the marks are trimmed here.
bool isMark(const std::string& cell, const std::vector<std::string>& marks) {
    for (const std::string& m : marks)
        if (equalFolded(cell, trimmed(m))) return true;
    return false;
}

constexpr double kMaxWeight = 1e9;

// A weight as a BLT ballot line writes it: a whole or decimal number such as 1 or 2.5.
bool readWeight(const std::string& cell, double& weight) {
    bool digitBefore = false;
    bool point = false;
    bool digitAfter = false;
    for (char c : cell) {
        if (c >= '0' && c <= '9') {
            (point ? digitAfter : digitBefore) = true;
        } else if (c == '.' && !point && digitBefore) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digitBefore || (point && !digitAfter)) return false;
    // Not the locale's point. A weight beyond a double's range is too large, one below it no
    // weight (the cell is digits and one point).
    if (std::from_chars(cell.data(), cell.data() + cell.size(), weight).ec != std::errc())
        weight = cell.find_first_of("123456789") < cell.find('.') ? 2 * kMaxWeight : 0;
    return true;
}

}  // namespace

// On false, contents may already hold ballots from earlier rows and one begun but not ended, so it
// is usable only after true.
bool readCsv(BallotFileInput& in, const CsvLayout& layout, const std::vector<FileCandidate>& names,
             BallotFileContents& contents, RecordError& error) {
    CsvRecords records(in, layout.delimiter);
    std::vector<std::string> header;
    std::vector<std::string> row;
    auto fail = [&](const std::string& what) {
        error.record = format("line #%ld", records.startLine());
        error.contents = records.raw();
        error.what = what;
        return false;
    };
    if (!records.next(header)) {
        if (!records.error().empty()) return fail(records.error());
        error.record = "the end of the file";
        error.what = "the file holds no header row";
        return false;
    }
    // The zero-based place of the first header cell that matches, or -1; with duplicate headings
    // the leftmost wins.
    auto column = [&](const std::string& name) -> long {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (equalFolded(trimmed(header[i]), trimmed(name))) return static_cast<long>(i);
        return -1;
    };
    long idColumn = 0;
    if (!layout.idColumn.empty() && (idColumn = column(layout.idColumn)) < 0)
        return fail(format("the header row has no column \"%s\" for the ballot IDs",
                           layout.idColumn.c_str()));
    long firstRank = idColumn + 1;
    if (!layout.firstRankColumn.empty() && (firstRank = column(layout.firstRankColumn)) < 0)
        return fail(format("the header row has no column \"%s\" for the first rank",
                           layout.firstRankColumn.c_str()));
    // Without a rank count, the ranks run to the last header column: six columns with the first
    // rank at 2 give four ranks.
    long ranks = static_cast<long>(header.size()) - firstRank;
    if (layout.rankCount > 0) {
        if (layout.rankCount > ranks)
            return fail(format("the header row has %ld columns from the first rank on, not %d",
                               ranks < 0 ? 0 : ranks, layout.rankCount));
        ranks = layout.rankCount;
    }
    if (ranks <= 0) return fail("the header row has no rank column");
    if (idColumn >= firstRank && idColumn < firstRank + ranks)
        return fail("the ballot ID column is one of the rank columns");
    long weightColumn = -1;
    if (!layout.weightColumn.empty()) {
        if ((weightColumn = column(layout.weightColumn)) < 0)
            return fail(format("the header row has no column \"%s\" for the ballot weights",
                               layout.weightColumn.c_str()));
        // A weight column after the ranks needs a rank count that stops before it. With the header
        // ID,R1,R2,W and no count, the ranks would cover W too and end here.
        if (weightColumn >= firstRank && weightColumn < firstRank + ranks)
            return fail("the weight column is one of the rank columns");
        if (weightColumn == idColumn) return fail("the weight column is the ballot ID column");
    }

    std::unordered_map<std::string, std::uint32_t> byText;
    contents.candidates = names;
    for (std::size_t k = 0; k < names.size(); ++k)
        byText.emplace(folded(trimmed(names[k].name)), k);
    // emplace keeps an existing entry, so names, entered first, win over an equal ID, and the
    // earlier of two equal names wins. The value is the index into contents.candidates.
    for (std::size_t k = 0; k < names.size(); ++k) byText.emplace(folded(names[k].id), k);

    while (records.next(row)) {
        if (row.size() == 1 && trimmed(row[0]).empty()) continue;  // an empty line
        // Only longer rows are refused. A shorter row is read as if its missing cells were empty,
        // so missing ranks become skipped ones.
        if (row.size() > header.size())
            return fail(
                format("the row has %zu cells, the header row %zu", row.size(), header.size()));
        const std::string id =
            idColumn < static_cast<long>(row.size()) ? trimmed(row[idColumn]) : "";
        if (id.empty()) return fail("the ballot ID is empty");
        if (id.size() > 30) return fail("the ballot ID is longer than 30 characters");
        if (holdsControl(id)) return fail("the ballot ID holds a control character");
        double weight = 1.0;
        if (weightColumn >= 0) {
            const std::string cell =
                weightColumn < static_cast<long>(row.size()) ? trimmed(row[weightColumn]) : "";
            if (!readWeight(cell, weight))
                return fail(format("the weight \"%s\" under \"%s\" is no number such as 1 or 2.5",
                                   cell.c_str(), trimmed(header[weightColumn]).c_str()));
            if (weight > kMaxWeight) return fail("a ballot weight must not exceed 1000000000");
            if (!(weight > 0)) return fail("a ballot weight must be more than 0");
        }
        contents.ballots.beginBallot(id, weight, static_cast<std::uint32_t>(records.startLine()));
        // Every rank column adds a ranking, even a blank one, so that later choices keep their
        // rank: A,,B gives a mark, a skip and a mark.
        for (long r = firstRank; r < firstRank + ranks; ++r) {
            const std::string cell = r < static_cast<long>(row.size()) ? trimmed(row[r]) : "";
            // The order decides when texts coincide: blank, overvote and write-in marks are tried
            // before candidates, so a candidate named like a mark is never found here.
            if (cell.empty() || isMark(cell, layout.blankMarks)) {
                contents.ballots.addRanking(RankingKind::kSkipped);
            } else if (isMark(cell, layout.overvoteMarks)) {
                contents.ballots.addRanking(RankingKind::kOvervote);
            } else if (isMark(cell, layout.writeInMarks)) {
                contents.ballots.addRanking(RankingKind::kMarked);
                contents.ballots.addMark(kWriteInMark);
            } else {
                auto found = byText.find(folded(cell));
                if (found == byText.end())
                    return fail(format(
                        "the cell \"%s\" under \"%s\" names no candidate, and is no blank, overvote or write-in mark",
                        cell.c_str(), trimmed(header[r]).c_str()));
                contents.ballots.addRanking(RankingKind::kMarked);
                contents.ballots.addMark(found->second);
            }
        }
        contents.ballots.endBallot();
    }
    // next returns false both at the end and on a fault, so the loop's end alone does not mean
    // that all rows were read.
    if (!records.error().empty()) return fail(records.error());
    if (in.readFailed()) {
        error.record = "the end of the file";
        error.what = "the file could not be read to its end";
        return false;
    }
    return true;
}
