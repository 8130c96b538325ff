// results.csv: the round table of the count, for spreadsheets.
#include "reports/ResultsCsv.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "foundation/Context.h"
#include "foundation/ReportFile.h"
#include "reports/ResultText.h"
#include "tally/CountResult.h"

namespace {

// Builds the whole spreadsheet in memory and then writes it in one go. resultsCsvText lays out a
// header, the candidate rows, then the exhausted and total rows, and writeResultsCsv hands that
// text to writeResultsCsvText. Building needs only the result and no context, so it can be done
// apart from writing. Each row walks result.rounds in the same order and adds two fields per
// round, which keeps the figures under their headings.
std::string capitalised(std::string word) {
    if (!word.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

// The outcome column: "Elected 1" (the first elected), "Defeated in round 3", "Continuing",
// "Excluded".
std::string outcomeText(const CountResult& result, std::size_t p, const std::string& roundWord) {
    const ResultCandidate& c = result.candidates[p];
    switch (c.status) {
        case ResultStatus::kElected:
            // The place is the position in winners plus one, so the candidate at index 0 reads
            // "Elected 1". One marked elected but absent from winners gets the bare word.
            for (std::size_t k = 0; k < result.winners.size(); ++k)
                if (result.winners[k] == static_cast<int>(p))
                    return "Elected " + std::to_string(k + 1);
            return "Elected";
        case ResultStatus::kDefeated:
            return "Defeated in " + roundWord + " " + std::to_string(c.statusRound);
        case ResultStatus::kExcluded:
            return "Excluded";
        case ResultStatus::kContinuing:
            break;
    }
    return "Continuing";
}

void endRecord(std::string& out) { out += "\r\n"; }

}  // namespace

std::string resultsCsvText(const CountResult& result) {
    const std::string word = capitalised(result.roundWord.empty() ? "round" : result.roundWord);
    std::string out = "\xef\xbb\xbf";  // the byte order mark
    out += "Candidate,Code,Outcome";
    for (const ResultRound& round : result.rounds) {
        const std::string n = std::to_string(round.number);
        out += "," + word + " " + n + " votes," + word + " " + n + " change";
    }
    endRecord(out);

    const std::string lower = result.roundWord.empty() ? "round" : result.roundWord;
    for (std::size_t p = 0; p < result.candidates.size(); ++p) {
        appendCsvField(out, result.candidates[p].name);
        out += ',';
        appendCsvField(out, result.candidates[p].code);
        out += ',';
        appendCsvField(out, outcomeText(result, p, lower));
        for (const ResultRound& round : result.rounds) {
            out += ',';
            // A round's entries are looked up by the candidate's position in result.candidates, so
            // every round must hold one for each candidate, in that order.
            appendVoteNumber(out, round.candidates[p].total);
            out += ',';
            appendVoteNumber(out, round.candidates[p].change);
        }
        endRecord(out);
    }
    // The two commas leave Code and Outcome empty; the loop then puts a comma before each figure,
    // so the first lands in the fourth column.
    out += "Exhausted,,";
    for (const ResultRound& round : result.rounds) {
        out += ',';
        appendVoteNumber(out, round.exhausted);
        out += ',';
        appendVoteNumber(out, round.exhaustedChange);
    }
    endRecord(out);
    // As election.out's TOTALS line: the candidates and the exhausted ballots.
    out += "Totals,,";
    for (const ResultRound& round : result.rounds) {
        // The sums start from the exhausted pile, so votes moving from a candidate to it cancel: a
        // change of -5 and an exhausted change of 5 give 0.
        long double total = round.exhausted, change = round.exhaustedChange;
        for (const CandidateRound& c : round.candidates) {
            total += c.total;
            change += c.change;
        }
        // Sums of fractions that should cancel leave a trace of rounding.
        if (std::fabs(change) < 1e-9L) change = 0;
        out += ',';
        appendVoteNumber(out, total);
        out += ',';
        appendVoteNumber(out, change);
    }
    endRecord(out);
    return out;
}

bool writeResultsCsv(const CountResult& result, Context& context) {
    return writeResultsCsvText(resultsCsvText(result), context);
}

bool writeResultsCsvText(std::string_view text, Context& context) {
    ReportFile out(context.reportPath("results.csv").c_str());
    out.setReportSet(&context.reports());
    (void)out.open("wt");
    out.writeText(text);
    out.close();
    return !out.failed();
}
