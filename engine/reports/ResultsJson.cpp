// results.json: the rounds, the tallies and the transfers in the summary shape.
#include "reports/ResultsJson.h"

#include <algorithm>
#include <string_view>

#include "foundation/Context.h"
#include "foundation/ReportFile.h"
#include "reports/ResultText.h"
#include "tally/CountResult.h"

namespace {

// Builds the JSON text of a count in one string, piece by piece, and writes it out through a
// ReportFile. For each round it lists the totals of the candidates still in the count, then those
// elected or defeated in it. The votes a decision moved are not stored with the decision, so they
// are looked up in the later round that carried it out. Building needs only the result and the
// clock, while writing needs only the text and the context, so the two steps can run apart.
bool counted(ResultStatus s) {
    return s != ResultStatus::kDefeated && s != ResultStatus::kExcluded;
}

// The transfers of the next round that passes on the candidate's ballots or surplus after
// round index r: the votes that candidate's decision in round r moved.
const ResultRound* nextTransferOf(const CountResult& result, std::size_t r, int candidate) {
    // Starts at r + 1 because a decision's votes move in a later round, and stops at the first
    // match: for a decision at index 1 carried out at index 3, rounds[3] is returned.
    for (std::size_t s = r + 1; s < result.rounds.size(); ++s) {
        const std::vector<int>& passed = result.rounds[s].carriedOut.candidates;
        if (std::find(passed.begin(), passed.end(), candidate) != passed.end())
            return &result.rounds[s];
    }
    // Null means nothing was passed on; appendTransfers then writes an empty object.
    return nullptr;
}

void appendTransfers(std::string& out, const CountResult& result,
                     const std::vector<std::string>& names, std::size_t r, int candidate) {
    out += "\"transfers\": {";
    const ResultRound* next = nextTransferOf(result, r, candidate);
    bool first = true;
    if (next != nullptr) {
        for (const Transfer& t : next->transfers) {
            // One round can pass on the votes of several candidates, so the others' transfers are
            // skipped.
            if (t.from != candidate) continue;
            if (!first) out += ", ";
            first = false;
            // kExhausted is checked first because it marks no candidate and must not index names.
            appendJsonString(out, t.to == Transfer::kExhausted
                                      ? std::string("exhausted")
                                      : names[static_cast<std::size_t>(t.to)]);
            out += ": ";
            appendVoteNumber(out, t.votes);
        }
    }
    out += "}";
}

}  // namespace

std::string resultsJsonText(const CountResult& result, const Clock& clock) {
    const std::vector<std::string> names = resultNames(result);
    std::string out = "{\n  \"config\": {\n    \"contest\": ";
    appendJsonString(out, result.titles.empty() ? std::string() : result.titles.front());
    out += ",\n    \"date\": ";
    appendJsonString(out, countDate(clock));
    // The election file names no jurisdiction or office; readers require the members.
    out += ",\n    \"jurisdiction\": \"\",\n    \"office\": \"\",\n    \"threshold\": ";
    out += voteNumber(result.threshold.value);
    out += "\n  },\n  \"results\": [";
    for (std::size_t r = 0; r < result.rounds.size(); ++r) {
        const ResultRound& round = result.rounds[r];
        const bool last = r + 1 == result.rounds.size();
        out += r == 0 ? "\n" : ",\n";
        out += "    {\n      \"round\": " + std::to_string(round.number) + ",\n      \"tally\": {";
        // Still counted: not defeated or excluded before this round began.
        bool first = true;
        for (std::size_t p = 0; p < round.candidates.size(); ++p) {
            // Position p must mean the same candidate in every round. Judging by the round before
            // keeps a candidate defeated at index 2 in that round's tally and drops them from
            // index 3 on.
            const ResultStatus before =
                r == 0 ? ResultStatus::kContinuing : result.rounds[r - 1].candidates[p].status;
            // An exclusion, unlike a defeat, takes effect in the very round that records it.
            if (!counted(before) || round.candidates[p].status == ResultStatus::kExcluded) continue;
            out += first ? "" : ", ";
            first = false;
            appendJsonString(out, names[p]);
            out += ": ";
            appendVoteNumber(out, round.candidates[p].total);
        }
        out += "},\n      \"tallyResults\": [";
        // The lambda below captures this flag by reference, so it is reset before any entry is
        // written.
        first = true;
        auto entry = [&](const char* kind, int candidate) {
            out += first ? "\n" : ",\n";
            first = false;
            out += std::string("        {\"") + kind + "\": ";
            appendJsonString(out, names[static_cast<std::size_t>(candidate)]);
            out += ", ";
            appendTransfers(out, result, names, r, candidate);
            out += "}";
        };
        for (const Decision& d : round.elected) entry("elected", d.candidate);
        // Candidates left defeated when the count ends are not eliminations: no ballot of
        // theirs moves again.
        if (!last)
            for (const Decision& d : round.defeated) entry("eliminated", d.candidate);
        // If first is still true there were no entries, and the array closes as [] on the same
        // line.
        out += first ? "]\n    }" : "\n      ]\n    }";
    }
    out += "\n  ]\n}\n";
    return out;
}

bool writeResultsJson(const CountResult& result, Context& context) {
    return writeResultsJsonText(resultsJsonText(result, context.clock()), context);
}

bool writeResultsJsonText(std::string_view text, Context& context) {
    ReportFile out(context.reportPath("results.json").c_str());
    out.setReportSet(&context.reports());
    (void)out.open("wt");
    out.writeText(text);
    out.close();
    // Asked only after close(), so that a failure while closing can count too.
    return !out.failed();
}
