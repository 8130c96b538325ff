// The .BALLOTS-FROM directive: which file, in which format, with which options; reading it,
// storing its ballots, and the lines of the load report that name it and its digest.
#include <filesystem>
#include <string_view>
#include <vector>

#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/Numbers.h"
#include "election/formats/BallotFileReaders.h"
#include "election/formats/BallotFileStore.h"
#include "election/formats/BallotFormats.h"
#include "foundation/Format.h"

namespace {

// The words of the directive: blank-separated, or in double quotes (which may hold blanks).
bool splitWords(std::string_view text, std::vector<std::string>& words, std::string& bad) {
    // For example, CSV "my votes.csv" RANKS 5 gives four words. A quote opens a quoted word only
    // at the start of a word; inside an unquoted word it is an ordinary character.
    std::size_t p = 0;
    for (;;) {
        while (p < text.size() && isBlank(text[p])) ++p;
        if (p == text.size()) return true;
        if (text[p] == '"') {
            std::size_t close = text.find('"', p + 1);
            if (close == std::string_view::npos) {
                // Without a closing quote the whole rest of the line, opening quote included, is
                // handed back as the word not understood.
                bad = std::string(text.substr(p));
                return false;
            }
            // A pair of quotes with nothing between them gives an empty word, so callers must be
            // ready for one; ballotsFrom refuses it as a path.
            words.emplace_back(text.substr(p + 1, close - p - 1));
            p = close + 1;
        } else {
            std::size_t end = p;
            while (end < text.size() && !isBlank(text[end])) ++end;
            words.emplace_back(text.substr(p, end - p));
            p = end;
        }
    }
}

// Reads options as name and value pairs from the third word on, the first two being the format and
// the path. A repeated column, rank count or delimiter replaces the earlier one, while BLANK,
// OVERVOTE and WRITE-IN add to their lists. On false, bad names the word at fault: the option if
// it is unknown or has no value, else the value.
bool readCsvOptions(const std::vector<std::string>& words, CsvLayout& layout, std::string& bad) {
    for (std::size_t i = 2; i < words.size(); i += 2) {
        const std::string& option = words[i];
        if (i + 1 == words.size()) {
            bad = option;
            return false;
        }
        const std::string& value = words[i + 1];
        if (equalFolded(option, "ID-COLUMN")) {
            layout.idColumn = value;
        } else if (equalFolded(option, "FIRST-RANK")) {
            layout.firstRankColumn = value;
        } else if (equalFolded(option, "RANKS")) {
            long n = 0;
            if (readWholeNumber(value, 1, 1000, &n) != NumberRead::kOk) {
                bad = value;
                return false;
            }
            layout.rankCount = static_cast<int>(n);
        } else if (equalFolded(option, "WEIGHT-COLUMN")) {
            layout.weightColumn = value;
        } else if (equalFolded(option, "DELIMITER")) {
            // One character that cannot be part of a cell's text or its quoting.
            const char c = value.size() == 1 ? value[0] : '\0';
            // A value of several characters leaves c at '\0', which fails the test below, so TAB
            // is the one longer word accepted. A semicolon passes; a blank, a double quote, a
            // digit, a letter or a byte outside ASCII does not.
            if (equalFolded(value, "TAB")) {
                layout.delimiter = '\t';
            } else if (c > ' ' && c < 0x7f && c != '"' && !(c >= '0' && c <= '9') &&
                       !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z')) {
                layout.delimiter = c;
            } else {
                bad = value;
                return false;
            }
        } else if (equalFolded(option, "BLANK")) {
            layout.blankMarks.push_back(value);
        } else if (equalFolded(option, "OVERVOTE")) {
            layout.overvoteMarks.push_back(value);
        } else if (equalFolded(option, "WRITE-IN")) {
            layout.writeInMarks.push_back(value);
        } else {
            bad = option;
            return false;
        }
    }
    return true;
}

// Writes a failed record to the load report under the path as the directive gave it.
void writeRecordError(Election& e, const std::string& path, const RecordError& error) {
    e.loadReport.writeText(
        format("ERROR in ballot file \"%s\", %s:\n", path.c_str(), error.record.c_str()));
    if (!error.contents.empty()) {
        // A damaged file can make a record very long, so at most 200 bytes of it reach the report,
        // with "..." showing the cut.
        std::string shown = error.contents.substr(0, 200);
        if (shown.size() < error.contents.size()) shown += "...";
        e.loadReport.writeText("  record contents: \"");
        e.loadReport.writeText(shown);
        e.loadReport.writeText("\"\n");
    }
    e.loadReport.writeText("   error type: ");
    e.loadReport.writeText(error.what);
    e.loadReport.writeText("\n");
}

}  // namespace

// Works in stages: it checks the words, opens the file, reads it all into contents, and only then
// stores it in the election. A file that cannot be read therefore adds no ballots. Blank or null
// text returns kLoadBadWord with word left as the caller had it.
LoadStatus ballotsFrom(const char* text, Election& e, std::string& word) {
    std::vector<std::string> words;
    if (text == nullptr) return kLoadBadWord;
    if (!splitWords(text, words, word)) return kLoadBadWord;
    if (words.empty()) return kLoadBadWord;
    // The order of these values must match kNames below, which is indexed by kind.
    enum { kBlt, kCdf, kCsv } kind;
    if (equalFolded(words[0], "BLT"))
        kind = kBlt;
    else if (equalFolded(words[0], "CDF-JSON"))
        kind = kCdf;
    else if (equalFolded(words[0], "CSV"))
        kind = kCsv;
    else {
        word = words[0];
        return kLoadBadWord;
    }
    if (words.size() < 2 || words[1].empty()) {
        word = words[0];
        return kLoadBadWord;
    }
    CsvLayout layout;
    std::string contest;
    if (kind == kBlt && words.size() > 2) {
        word = words[2];
        return kLoadBadWord;
    }
    if (kind == kCdf) {
        if (words.size() > 3) {
            word = words[3];
            return kLoadBadWord;
        }
        if (words.size() == 3) contest = words[2];
    }
    if (kind == kCsv && !readCsvOptions(words, layout, word)) return kLoadBadWord;

    const std::string& path = words[1];
    static const char* const kNames[] = {"BLT", "CDF-JSON", "CSV"};
    // Quoted as written; a relative path is found from the election file's folder.
    std::filesystem::path where(path);
    // Only the lookup uses the joined path; messages keep the path as written. With no fileFolder
    // set, a relative path is taken from the working directory.
    if (where.is_relative() && !e.fileFolder.empty()) where = e.fileFolder / where;
    BallotFileInput in;
    if (!in.open(where.string(), e.fileSource)) {
        e.loadReport.writeText(
            format("Failed to open file \"%s\".  File is probably missing.\n", path.c_str()));
        return kLoadOpenFailed;
    }
    e.loadReport.writeText(
        format("(Reading %s ballot file \"%s\"...)\n", kNames[kind], path.c_str()));

    BallotFileContents contents;
    RecordError error;
    bool read = false;
    if (kind == kBlt) {
        read = readBlt(in, contents, error);
    } else if (kind == kCdf) {
        read = readCdfJson(in, contest, contents, error);
    } else {
        // The CSV reader is given the codes and names of the candidates defined so far, so the
        // directive's place in the election file matters: candidates defined on later lines are
        // not in this list.
        std::vector<FileCandidate> names;
        for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i) {
            const Candidate& c = e.candidates.get(i);
            names.push_back({std::string(c.code.view()), std::string(c.name.view())});
        }
        if (names.empty()) {
            error.record = "its header";
            error.what =
                "a CSV ballot file needs the candidates defined before the .BALLOTS-FROM line";
        } else {
            read = readCsv(in, layout, names, contents, error);
        }
    }
    if (!read) {
        writeRecordError(e, path, error);
        return kLoadBadBallotFile;
    }
    const std::string digest = in.finishDigest();
    // Asked after finishDigest, so a read failure that shows up by then still rejects the file
    // before any ballot is stored.
    if (in.readFailed()) {
        writeRecordError(e, path,
                         {"the end of the file", "", "the file could not be read to its end"});
        return kLoadBadBallotFile;
    }
    LoadStatus status = storeBallotFile(contents, e, error);
    // Only a bad record is written to the report here; other results, such as a cancelled reading,
    // are just passed on.
    if (status == kLoadBadBallotFile) writeRecordError(e, path, error);
    if (status != kLoadOk) return status;
    // Set aside rather than applied, since the election file may still give its own seats or title
    // further down. With several ballot files the last one that gives a value wins; zero seats or
    // an empty title leaves the earlier value.
    if (contents.seats > 0) e.ballotFileSeats = contents.seats;
    if (!contents.title.empty()) e.ballotFileTitle = contents.title;
    std::error_code ec;
    // Keeps both the path as written and its absolute form. The error_code overload of absolute
    // reports failure through ec instead of throwing, so the load goes on.
    e.filesRead.push_back(
        {path, std::filesystem::absolute(where, ec).lexically_normal().string(), digest});
    e.loadReport.writeText(
        format("(Finished reading ballot file \"%s\": %zu ballots, SHA-256 %s)\n", path.c_str(),
               contents.ballots.size(), digest.c_str()));
    return kLoadOk;
}

// Must run after the whole election file is read, when seatsGiven and the titles are final. What
// the election file states goes before what a ballot file gave.
void applyBallotFileDefaults(Election& e) {
    // The largest seat count BltParser accepts, 32767, is also the largest std::int16_t, so the
    // cast keeps it whole.
    if (!e.seatsGiven && e.ballotFileSeats > 0)
        e.rules.numToElect = static_cast<std::int16_t>(e.ballotFileSeats);
    if (e.titles.count() == 0 && !e.ballotFileTitle.empty())
        (void)e.titles.add(e.ballotFileTitle.c_str());
}
