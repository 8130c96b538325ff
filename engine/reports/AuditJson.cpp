// audit.json: the rules, the ballots, the winners, the ties and the files read.
#include "reports/AuditJson.h"

#include "foundation/Context.h"
#include "foundation/ReportFile.h"
#include "reports/ResultText.h"
#include "tally/CountResult.h"

namespace {

// The name goes out without JSON escaping, so pass only plain literals; text that comes from the
// election goes through appendJsonString instead.
void appendMember(std::string& out, const char* indent, const char* name) {
    out += indent;
    out += '"';
    out += name;
    out += "\": ";
}

// A negative p means nobody was chosen and gives null; other values index the candidates
// unchecked. For a real candidate the text must end in the closing brace, because appendTie and
// the winners loop remove that one character to add members of their own.
void appendCandidate(std::string& out, const CountResult& result, int p) {
    if (p < 0) {
        out += "null";
        return;
    }
    out += "{\"name\": ";
    appendJsonString(out, result.candidates[static_cast<std::size_t>(p)].name);
    out += ", \"code\": ";
    appendJsonString(out, result.candidates[static_cast<std::size_t>(p)].code);
    out += "}";
}

// The explanation's lines end in CR LF for the dialog; a JSON reader wants plain line feeds.
std::string plainLines(const std::string& text) {
    std::string out;
    // Every carriage return is dropped, not just those before a line feed.
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// Each step has the method and the chosen candidate, followed by the members that only its method
// can fill. A lot records the clock beside seed and draw, while a random seed records just the
// seed and draw; the two order methods add nothing.
void appendStep(std::string& out, const CountResult& result, const TieStep& step) {
    out += "{\"method\": ";
    appendJsonString(out, tieMethodName(step.method));
    out += ", \"chosen\": ";
    appendCandidate(out, result, step.chosen);
    switch (step.method) {
        case TieMethod::kPreviousRound:
            out += ", \"explanation\": ";
            appendJsonString(out, plainLines(step.explanation));
            break;
        case TieMethod::kLot:
            out += ", \"clock\": " + std::to_string(step.clock) +
                   ", \"seed\": " + std::to_string(step.seed) +
                   ", \"draw\": " + std::to_string(step.draw);
            break;
        case TieMethod::kOperator:
            out += std::string(", \"stopped\": ") + (step.stopped ? "true" : "false");
            break;
        case TieMethod::kRandomSeed:
            out += ", \"seed\": " + std::to_string(step.seed) +
                   ", \"draw\": " + std::to_string(step.draw);
            break;
        case TieMethod::kCandidateOrder:
        case TieMethod::kGivenOrder:
            break;
    }
    out += "}";
}

void appendTie(std::string& out, const CountResult& result, const Tie& tie) {
    out += "    {\n      \"round\": " + std::to_string(tie.round) + ",\n";
    appendMember(out, "      ", "for");
    // The seats flag is tested before the surplus flag, and a tie with neither is a defeat. The
    // name of the last member below is picked by the same tests in the same order; keep the two in
    // step, so that "last-seats" goes with "leftOut" and "surplus-order" with "surplusWaits".
    appendJsonString(out, tie.forSeats          ? "last-seats"
                          : tie.forSurplusOrder ? "surplus-order"
                                                : "defeat");
    out += ",\n      \"tied\": [";
    for (std::size_t k = 0; k < tie.tied.size(); ++k) {
        out += k == 0 ? "\n        " : ",\n        ";
        appendCandidate(out, result, tie.tied[k].candidate);
        // Takes the candidate's closing brace off again so that the votes land in the same object.
        // This relies on each tied candidate having an index of 0 or more, since null has no brace
        // to remove.
        out.pop_back();
        out += ", \"votes\": " + voteNumber(tie.tied[k].votes) + "}";
    }
    out += "\n      ],\n      \"steps\": [";
    for (std::size_t k = 0; k < tie.steps.size(); ++k) {
        out += k == 0 ? "\n        " : ",\n        ";
        appendStep(out, result, tie.steps[k]);
    }
    out += "\n      ],\n";
    // The method that decided it is the last step's; a stopped count decided nothing.
    appendMember(out, "      ", "decidedBy");
    // With a negative choice both this member and the candidate after it become null, even if
    // steps were recorded.
    if (tie.chosen >= 0 && !tie.steps.empty())
        appendJsonString(out, tieMethodName(tie.steps.back().method));
    else
        out += "null";
    out += ",\n";
    appendMember(out, "      ",
                 tie.forSeats          ? "leftOut"
                 : tie.forSurplusOrder ? "surplusWaits"
                                       : "defeated");
    appendCandidate(out, result, tie.chosen);
    out += "\n    }";
}

}  // namespace

// Builds the whole document in memory and touches no file. Commas and brackets are placed by hand,
// so each piece has to leave the text where the next one expects it; a member added or moved must
// take its comma along.
std::string auditJsonText(const CountResult& result, const Clock& clock) {
    std::string out = "{\n";
    appendMember(out, "  ", "contest");
    // The contest is the first title, repeated in the titles array; without titles it is an empty
    // string and the array is empty.
    appendJsonString(out, result.titles.empty() ? std::string() : result.titles.front());
    out += ",\n  \"titles\": [";
    for (std::size_t k = 0; k < result.titles.size(); ++k) {
        out += k == 0 ? "" : ", ";
        appendJsonString(out, result.titles[k]);
    }
    out += "],\n";
    appendMember(out, "  ", "date");
    appendJsonString(out, countDate(clock));
    out += ",\n  \"seats\": " + std::to_string(result.seats) + ",\n  \"rules\": [";
    for (std::size_t k = 0; k < result.rules.size(); ++k) {
        out += k == 0 ? "\n    {\"rule\": " : ",\n    {\"rule\": ";
        appendJsonString(out, result.rules[k].label);
        out += ", \"value\": ";
        appendJsonString(out, result.rules[k].text);
        out += "}";
    }
    // The threshold object opened here stays open across the optional perRound array, and its
    // brace is closed only just before earlyDrop.
    out += "\n  ],\n  \"threshold\": {\"value\": " + voteNumber(result.threshold.value) +
           ", \"formula\": ";
    appendJsonString(out, formulaName(result.threshold.formula));
    out += ", \"validVotes\": " + voteNumber(result.threshold.validVotes) +
           ", \"seats\": " + std::to_string(result.threshold.seats) + ", \"word\": ";
    appendJsonString(out, result.threshold.word);
    out += ", \"note\": ";
    appendJsonString(out, result.thresholdNote);
    if (result.thresholdPerRound) {
        // Recomputed every round: each round's threshold and the votes it is more than half of.
        out += ", \"perRound\": [";
        for (std::size_t k = 0; k < result.rounds.size(); ++k) {
            const ResultRound& round = result.rounds[k];
            out += (k == 0 ? "\n    {\"round\": " : ",\n    {\"round\": ") +
                   std::to_string(round.number) + ", \"value\": " + voteNumber(round.threshold) +
                   ", \"continuingVotes\": " + voteNumber(round.continuingVotes) + "}";
        }
        // With no rounds the bracket closes directly, giving [] rather than an array broken over
        // two lines. Winners, ties and filesRead end the same way.
        out += result.rounds.empty() ? "]" : "\n  ]";
    }
    out += "},\n  \"earlyDrop\": {\"limit\": " + std::to_string(result.earlyDropLimit) +
           ", \"withdrawn\": " + (result.earlyDropWithdrawn ? "true" : "false") + "},\n";
    out += "  \"ballots\": {\"valid\": " + std::to_string(result.validBallots) +
           ", \"invalid\": " + std::to_string(result.invalidBallots) + "},\n";
    appendMember(out, "  ", "outcome");
    appendJsonString(out, outcomeName(result.outcome));
    out += ",\n  \"rounds\": " + std::to_string(result.rounds.size()) + ",\n  \"winners\": [";
    for (std::size_t k = 0; k < result.winners.size(); ++k) {
        const int p = result.winners[k];
        out += k == 0 ? "\n    " : ",\n    ";
        appendCandidate(out, result, p);
        out.pop_back();
        // Places count from 1 in the order of the winners list, so index 0 is place 1. The round
        // is the one stored with the candidate's status.
        out += ", \"place\": " + std::to_string(k + 1) + ", \"round\": " +
               std::to_string(result.candidates[static_cast<std::size_t>(p)].statusRound) + "}";
    }
    out += result.winners.empty() ? "],\n" : "\n  ],\n";
    out += "  \"ties\": [";
    // Ties are spread over the rounds, so a loop index cannot tell which one comes first. The flag
    // lives outside both loops: if round 1 has no tie and round 2 has two, only the second of
    // those gets a comma before it. Still set at the end, it means no tie was written.
    bool first = true;
    for (const ResultRound& round : result.rounds) {
        for (const Tie& tie : round.ties) {
            out += first ? "\n" : ",\n";
            first = false;
            appendTie(out, result, tie);
        }
    }
    out += first ? "],\n" : "\n  ],\n";
    out += "  \"filesRead\": [";
    for (std::size_t k = 0; k < result.filesRead.size(); ++k) {
        out += k == 0 ? "\n    {\"path\": " : ",\n    {\"path\": ";
        appendJsonString(out, result.filesRead[k].path);
        out += ", \"sha256\": ";
        appendJsonString(out, result.filesRead[k].sha256);
        out += "}";
    }
    out += result.filesRead.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// The result of open is dropped on purpose, as failure is asked for once at the end. That question
// comes after close, so that trouble in finishing the file can count too.
bool writeAuditJson(const CountResult& result, Context& context) {
    ReportFile out(context.reportPath("audit.json").c_str());
    out.setReportSet(&context.reports());
    (void)out.open("wt");
    out.writeText(auditJsonText(result, context.clock()));
    out.close();
    return !out.failed();
}
