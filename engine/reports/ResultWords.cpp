// The words of a count result, as the reports say them.
#include "reports/ResultWords.h"

#include <cmath>

#include "foundation/Figures.h"
#include "tally/Decimals.h"

// Turns the outcome, figures and reasons of a count into the English text shown to people. Each
// function depends on its arguments alone, and an outcome or reason with no wording gives an empty
// string, which the caller can test for. voteText is a wrapper over appendVoteText, so both print
// a figure alike.
std::string outcomeLine(CountOutcome outcome) {
    switch (outcome) {
        case CountOutcome::kCompleted:
            return "ELECTION COUNT SUCCESSFULLY COMPLETED";
        case CountOutcome::kStoppedByOperator:
            return "ELECTION NOT COMPLETED -- STOPPED BY USER";
        case CountOutcome::kCouldNotElectEnough:
            return "ELECTION COMPLETE -- BUT COULD NOT ELECT ENOUGH CANDIDATES";
        case CountOutcome::kStalled:
            return "ELECTION NOT COMPLETED -- THE COUNT STOPPED MAKING PROGRESS";
        case CountOutcome::kNotCounted:
        case CountOutcome::kTooManyElected:
            break;
    }
    return {};
}

std::string voteText(long double votes, bool fractional, int decimals) {
    std::string text;
    appendVoteText(text, votes, fractional, decimals);
    return text;
}

void appendVoteText(std::string& out, long double votes, bool fractional, int decimals) {
    // A decimals value of 0 or more takes over and fractional is then ignored; the default of -1
    // leaves the choice to fractional.
    if (decimals >= 0) {
        out += DecimalCut(decimals).text(votes);
        return;
    }
    // A trace of rounding below the printed digits would show as "-0".
    if (std::fabs(votes) < 0.00005L) votes = 0.0L;
    appendFixed(out, votes, fractional ? 4 : 0);
}

std::string thresholdText(long double value) {
    if (value == std::trunc(value)) return wholeText(static_cast<long>(value));
    return fixedText(value, 4);
}

std::string reasonNote(ResultReason reason) {
    switch (reason) {
        case ResultReason::kRestElected:
            return "the candidates left fill the open seats";
        case ResultReason::kRestDefeated:
            return "the seats are filled";
        default:
            return {};
    }
}

std::string roundName(const CountResult& result, int number) {
    std::string word = result.roundWord.empty() ? std::string("round") : result.roundWord;
    // Only ASCII a to z is shifted, by 32, so "count" and 3 give "Count 3"; the fallback above
    // ensures there is a first character.
    word[0] = static_cast<char>(word[0] - ('a' <= word[0] && word[0] <= 'z' ? 'a' - 'A' : 0));
    word += ' ';
    appendWhole(word, number);
    return word;
}
