// The load checks after a successful reading: refusing an election without valid votes,
// fixing the threshold, and the rules summary in election.out.
#include <cmath>
#include <cstdint>
#include <vector>

#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/formats/BallotFormats.h"
#include "foundation/Figures.h"
#include "foundation/Format.h"
#include "foundation/Reporter.h"
#include "tally/Decimals.h"
#include "tally/Threshold.h"

namespace {

// The ballot rules, one line each, only for those whose directive was given: an election file
// without them keeps its summary as it was.
void addBallotRules(const ElectionRules& rules, std::vector<RuleText>& lines) {
    // The default case adds no line, so a value without a case of its own here leaves the summary
    // silent about overvotes.
    switch (rules.overvoteRule) {
        case kSplit:
            lines.push_back({"Overvotes", "Split equally"});
            break;
        case kExhaust:
            lines.push_back({"Overvotes", "Exhaust the ballot"});
            break;
        case kSkipRank:
            lines.push_back({"Overvotes", "Skipped"});
            break;
        case kExhaustIfSeveral:
            lines.push_back({"Overvotes", "Exhaust the ballot if several continue"});
            break;
        default:
            break;
    }
    // The two special values are tested before the number is printed. Any other value is taken as
    // a count of blanks: 2 gives "More than 2 in a row exhaust the ballot".
    if (rules.skippedRankings == kUnlimitedBlanks)
        lines.push_back({"Skipped Rankings", "Passed over, any number in a row"});
    else if (rules.skippedRankings != kBlankInvalidates)
        lines.push_back({"Skipped Rankings", format("More than %ld in a row exhaust the ballot",
                                                    static_cast<long>(rules.skippedRankings))});
    if (rules.repeatedCandidate == kSkip)
        lines.push_back({"Repeated Candidates", "Skipped"});
    else if (rules.repeatedCandidate == kExhaust)
        lines.push_back({"Repeated Candidates", "Exhaust the ballot"});
    // Zero stands for no limit and gets no line.
    if (rules.maxRankings != 0) lines.push_back({"Max Rankings", format("%d", rules.maxRankings)});
}

// The count rules of .SURPLUS-ORDER, .END-WHEN-FILLED and .DECIMALS, and the preset that sets
// them; like the ballot rules, a line only for a rule that was given.
void addCountRules(Election& e, std::vector<RuleText>& lines) {
    const ElectionRules& rules = e.rules;
    if (rules.compliance == kScotland) {
        lines.push_back({"Preset", "Scottish local government STV"});
        // rulesInWords() adds its own "Batch Elimination" line when the directive was given. This
        // one appears only without it, so the label never comes up twice.
        if (!rules.batchEliminationGiven)
            lines.push_back({"Batch Elimination", "Off (one candidate at a time)"});
    }
    // In the format below, "%ss" is the word from termText() followed by a literal plural s.
    if (rules.surplusOrder == kElection)
        lines.push_back({"Surplus Order", "In order of election"});
    else if (rules.surplusOrder == kLargest)
        lines.push_back(
            {"Surplus Order",
             format("Largest first; equal ones by the earlier %ss, then by the tie methods",
                    e.termText(1, 1, 0))});
    if (rules.endWhenFilled)
        lines.push_back({"Count Ends", "When the last seat is filled; no surplus passed on after"});
    if (rules.decimals != kNoDecimals)
        lines.push_back({"Decimals", format("Surplus transfer values cut to %d place%s",
                                            rules.decimals, rules.decimals == 1 ? "" : "s")});
}

}  // namespace

// Settles whether the election can be counted. Both refusals come before electionOut is opened, so
// a refused election writes no summary; loadReport is closed on every path.
LoadStatus Election::loadChecks() {
    LoadStatus status = kLoadOk;
    // Runs ahead of the checks, so that they, the threshold and the summary all see the rules as
    // this call leaves them.
    applyBallotFileDefaults(*this);
    // Either rule works with a single seat only, so two seats are already refused. This path ends
    // the report itself and returns before any threshold is worked out.
    if (rules.numToElect > 1 && (rules.continuingMajority || rules.continueUntilTwo)) {
        // The seats came from a ballot file read after the rule.
        loadReport.writeText(format(
            "\nERROR: A rule of one seat (.THRESHOLD CONTINUING-MAJORITY, .CONTINUE-UNTIL-TWO) met %d seats given by a ballot file.\nELECTION LOAD UNSUCCESSFUL.\n",
            rules.numToElect));
        loadReport.writeText(trailer(context().clock()));
        loadReport.close();
        return kLoadFailed;
    }
    // The test is on the summed value of the ballots, not on their number: ballots that add up to
    // zero are refused as well. This branch only sets the status and goes on to the shared close
    // at the end.
    if (ballots.totalValue == 0) {
        loadReport.writeText("\nERROR: There were no valid ballots found!");
        loadReport.writeText("\nTry these remedies:");
        loadReport.writeText(
            "\n\t1) Check your .INCLUDE directives, make sure they list valid files,");
        loadReport.writeText(
            "\n\t2) If you are using the .BALLOT-FORMAT-FIELDS directive, double check it,");
        loadReport.writeText(
            "\n\t3) If you are doing a .CAMBRIDGE-VACANCY-RECOUNT test, make sure you");
        loadReport.writeText(
            "\n\t   actually specified a candidate that won the first time.  No others");
        loadReport.writeText("\n\t   have any votes.");
        loadReport.writeText("\nELECTION LOAD UNSUCCESSFUL -- READING DATA FAILED.\n");
        loadReport.writeText(trailer(context().clock()));
        status = kLoadFailed;
    } else {
        (void)electionOut.open("wt");
        // election.out now holds this election's summary, no longer a .TEST count's results.
        std::erase(testReports, electionOut.name());
        // The threshold has to be stored before the summary is written, because
        // writeRulesSummary() reads the member and does not work it out itself.
        threshold = computeThreshold(*this);
        writeRulesSummary();
        electionOut.close();
    }
    loadReport.close();
    return status;
}

// Writes to electionOut, which the caller must have opened and closes afterwards. The rule lines
// come from rulesInWords(); the ballot, seat and threshold sentences are put together here.
void Election::writeRulesSummary() {
    ReportFile& out = electionOut;
    titles.write(out, true);
    out.writeText("\n");
    candidates.printCandidates(out);
    out.writeText("ELECTION RULES:\n");
    // Labels are padded on the left to 21 characters so that the colons line up. A longer label is
    // not cut; it only pushes its own row to the right.
    for (const RuleText& rule : rulesInWords())
        out.writeText(format("%21s:  %s\n", rule.label.c_str(), rule.text.c_str()));
    out.writeRule();

    if (ballots.validCount == 1)
        out.writeText("1 valid ballot.");
    else
        out.writeText(format("%ld valid ballots.", static_cast<long>(ballots.validCount)));
    // The votes get a line only when they differ from the number of ballots: 3 ballots worth 7
    // votes show both figures, 3 ballots worth 3 show the ballots alone.
    if (ballots.totalValue != static_cast<long double>(ballots.validCount)) {
        std::string votes = "\n";
        appendSignificant(votes, ballots.totalValue, 6);
        out.writeText(votes + " votes.");
    }
    out.writeText(
        format("\nElecting %d candidate%s.", rules.numToElect, rules.numToElect == 1 ? "" : "s"));

    // Comparing the threshold with its whole part tells the last two branches below apart: 25 is
    // printed as an integer, 25.5 with decimals.
    long double whole = std::trunc(threshold);
    const char* unit = threshold == 1 ? "vote" : "votes";
    // The order of the branches matters. A continuing majority has no fixed number to print, so it
    // comes first; the branch for cut decimals is a narrower case of the one after it and would
    // never be reached if the two were swapped.
    if (rules.continuingMajority) {
        const std::string word = termText(0, 2, 0);  // the two words share one buffer
        out.writeText(format(
            "\n%s to win is more than half of the votes of the continuing candidates,\nrecomputed every %s.",
            word.c_str(), termText(1, 1, 0)));
    } else if (rules.droopFractional && !rules.hareThreshold && rules.surplusFractional &&
               rules.decimals != kNoDecimals) {
        // With a decimals rule the stored threshold itself is the figure to reach, hence "is" here
        // and "is more than" in the next branch.
        out.writeText(format("\n%s to win is %s votes.", termText(0, 2, 0),
                             DecimalCut(rules.decimals).text(threshold).c_str()));
    } else if (rules.droopFractional && !rules.hareThreshold && rules.surplusFractional) {
        // The bound is worked out afresh from the votes instead of taken from the threshold: 100
        // votes and 3 seats give 100 / 4 = 25, which a winner must exceed.
        out.writeText(format("\n%s to win is more than %s votes.", termText(0, 2, 0),
                             fixedText(ballots.totalValue / (rules.numToElect + 1), 4, 4).c_str()));
    } else if (rules.fractionalThreshold || threshold != whole)
        out.writeText(format("\n%s to win is %s %s.", termText(0, 2, 0),
                             fixedText(threshold, 4, 4).c_str(), unit));
    else
        out.writeText(
            format("\n%s to win is %ld %s.", termText(0, 2, 0), static_cast<long>(whole), unit));
    out.writeText(thresholdFallbackText(*this));

    if (ballots.invalidCount == 0)
        out.writeText("\nThere were no invalid ballots.");
    else
        out.writeText(format("\n%ld invalid %s processed.", static_cast<long>(ballots.invalidCount),
                             ballots.invalidCount == 1 ? "ballot" : "ballots"));
    // Valid and invalid ballots together, counted as ballots and not by value: 120 valid and 3
    // invalid give 123.
    long total = static_cast<long>(ballots.invalidCount) + ballots.validCount;
    out.writeText(format("\n(%ld total %s processed.)", total, total == 1 ? "ballot" : "ballots"));
    out.writeRule();
}

// Returns label and text pairs in the order they are printed and writes nothing itself. The one
// string text is reused throughout, so each block must assign or clear it before adding to it.
std::vector<RuleText> Election::rulesInWords() {
    std::vector<RuleText> lines;
    // This base name survives only in part: the continuing majority and the fractional Droop
    // replace it whole, while a plain fractional threshold adds to it, as in "Hare, Fractional".
    // Under Hare the droopFractional flag has no effect on the text.
    std::string text = rules.hareThreshold ? "Hare" : "Droop";
    if (rules.continuingMajority)
        text = "Continuing Majority (more than half of the continuing votes)";
    else if (rules.droopFractional && !rules.hareThreshold)
        text = "Droop, Fractional (more than votes / (seats + 1))";
    else if (rules.fractionalThreshold)
        text += ", Fractional";
    lines.push_back({std::string(termText(0, 2, 0)) + " Type", text});

    text = rules.surplusFractional ? "Fractional" : "Random";
    // Each kind of transfer names only its own options. A Cambridge or exhausted-ballot flag set
    // under fractional transfer is not mentioned, nor is simultaneous transfer under random.
    if (rules.surplusFractional) {
        text += rules.simultaneousWinners ? "; Simultaneously from all winners"
                                          : "; From one winner at a time";
        text +=
            rules.fromAllBallots ? "; From all ballots" : "; From just the last ballots received";
        // Only a preset or .STOP-ON-THRESHOLD puts it in force under fractional transfer.
        if (rules.stopOnThreshold) text += format("; Stop on %s being met", termText(0, 1, 0));
    } else {
        if (rules.everyNthCambridge) text += "; Every nth (Cambridge style)";
        if (rules.avoidExhausted) text += "; Avoid exhausted ballots";
        if (rules.stopOnThreshold) text += format("; Stop on %s being met", termText(0, 1, 0));
    }
    lines.push_back({"Surplus Transfers", text});

    if (rules.initialDrop != 0)
        lines.push_back({"First Drop", format("Those with less than %d votes", rules.initialDrop)});

    // The first match wins: with no duplicates allowed the two other flags are not looked at, and
    // with neither flag set duplicates count as fully accepted.
    if (rules.duplicatesAllowed == 0)
        text = "Invalidates Ballot";
    else if (rules.duplicatesSkipped)
        text = "Skipped (Cambridge)";
    else if (rules.duplicatesMustResolve)
        text = "Must Resolve (New York)";
    else
        text = "Fully Accepted (fractional)";
    lines.push_back({"Duplicate Rankings", text});
    addBallotRules(rules, lines);

    text.clear();
    // The methods are tried in array order, and a zero after the first entry ends the list. The
    // first entry is always put into words, and a value not known here shows as "[ERROR]".
    for (int i = 0; i < 10; ++i) {
        std::int16_t m = rules.tieMethods[i];
        if (m == kByLotComputer)
            text += "Randomly (by Computer)";
        else if (m == kByHuman)
            text += "by Human";
        else if (m == kPreviousRound)
            text += format("by Previous %s method", termText(1, 2, 1));
        else if (m == kCandidateOrder)
            text += "by Candidate Order (the later-listed loses)";
        else if (m == kGivenOrder)
            text += "by the .TIE-ORDER list (the later-listed loses)";
        else if (m == kRandomSeed)
            text +=
                format("by Random Draw from seed %lu", static_cast<unsigned long>(rules.tieSeed));
        else
            text += "[ERROR]";
        // Looks one entry ahead so that ", then " is written only when another method follows. The
        // bound is tested first, which keeps the tenth entry from reading past the array.
        if (i + 1 < 10 && rules.tieMethods[i + 1] != 0)
            text += ", then ";
        else
            break;
    }
    lines.push_back({"Ties", text});
    text.clear();
    // Starts at the first real candidate, so the entries below that index are never listed.
    for (int i = kFirstRealCandidate; i < candidates.count(); ++i)
        if (candidates.get(i).undeclaredWriteIn()) {
            if (!text.empty()) text += ", ";
            text += candidates.get(i).name.view();
        }
    if (!text.empty()) lines.push_back({"Undeclared Write-ins", text});
    if (rules.batchEliminationGiven)
        lines.push_back({"Batch Elimination", rules.batchElimination ? "On" : "Off"});
    if (rules.tieOrderCount != 0) {
        // The .TIE-ORDER list, first to last.
        text.clear();
        // tieOrderPlace is indexed by candidate and holds places counted from 1, so each place is
        // looked up among all the candidates. A later-listed candidate with place 1 is thus
        // written before an earlier one with place 2.
        for (int place = 1; place <= rules.tieOrderCount; ++place)
            for (int i = kFirstRealCandidate; i < candidates.count(); ++i)
                if (rules.tieOrderPlace[i] == place) {
                    if (place > 1) text += ", ";
                    text += candidates.get(i).name.view();
                }
        lines.push_back({"Tie Order", text});
    }
    // Added last, so the preset and the count rules close the list.
    addCountRules(*this, lines);
    return lines;
}
