// Helpers of the ballot-file tests: the ballots an election stored, one line each, in a form
// that shows what the count will see (rankings, value, invalid).
#pragma once

#include <string>

#include "election/Election.h"
#include "foundation/Format.h"

inline std::string storedBallots(const Election& e) {
    std::string out;
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
        std::string text = b->asText(e.ballots.rankingsView(), e.candidates);
        text.pop_back();  // the line feed
        if (b->value != 1.0L) text += format(" [value %Lg]", static_cast<long double>(b->value));
        if (b->lineStatus == kLoadInvalidBallot) text += " [invalid]";
        out += text + "\n";
    }
    return out;
}
