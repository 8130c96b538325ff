// Counting small election files in tests: a file is loaded through the scripted toolkit, and
// the count, or single steps of it, run on the loaded election in its own folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "election/LoadHarness.h"
#include "tally/RoundRecord.h"

class TallyHarness : public LoadHarness {
public:
    // Loads the text as election.in; the test fails when the load does.
    void loadText(const std::string& text) {
        write("election.in", text);
        ASSERT_EQ(load(), kLoadOk) << report();
    }

    Candidate& cand(const char* code) { return *election().candidates.findByCode(code); }

    // The first count by hand: every valid ballot to its first continuing choice, without a
    // decision, so that single transfer steps can be tried on the piles.
    void placeFirstChoices() {
        Election& e = election();
        count().choiceBuffer.assign(static_cast<std::size_t>(e.candidates.count()) + 1, 0);
        for (Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
            int k = b->findCurrentChoice(e.ballots.rankingsView(), e.candidates,
                                         count().choiceBuffer.data());
            addBallot(*b, BallotStore::numberOf(b),
                      e.candidates.get(k >= 1 ? count().choiceBuffer[0]
                                              : static_cast<int>(CAND_EXHAUSTED)));
        }
    }

    // Opens transfer.out so that moves can be read back with transferLines().
    void openTransferReport() {
        election().transferOut.setName(context().reportPath("transfer.out"));
        ASSERT_TRUE(election().transferOut.open("wt"));
    }
    // The ballot IDs of the move lines written so far, in order.
    std::vector<std::string> movedIds() {
        election().transferOut.close();
        std::vector<std::string> ids;
        const std::string text = report("transfer.out");
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            std::size_t colon = line.find(": ");
            if (colon != std::string::npos && line.find(" -> ") != std::string::npos)
                ids.push_back(line.substr(0, colon));
            at = end + 1;
        }
        return ids;
    }

    // The sum of votes over every candidate, pseudo-candidates included.
    long double allVotes() {
        long double sum = 0;
        for (int i = 0; i < election().candidates.count(); ++i)
            sum += election().candidates.get(i).votes;
        return sum;
    }
    // The sum of the values of the ballots in a candidate's pile.
    long double pileValue(const Candidate& c) {
        long double sum = 0;
        for (BallotNumber n : c.pile)
            if (n != 0) sum += election().ballots.at(n)->value;
        return sum;
    }
    // The votes in the exhausted pile, as a whole number.
    int candidatesExhausted() {
        return static_cast<int>(election().candidates.get(CAND_EXHAUSTED).votes);
    }
    static int pileSize(const Candidate& c) {
        int n = 0;
        for (BallotNumber b : c.pile) n += b != 0 ? 1 : 0;
        return n;
    }
};

// Ballot lines "1) first, second" .. "n) first, second" ("n) first" when second is empty).
inline std::string ballotLines(int from, int to, const std::string& choices) {
    std::string out;
    for (int i = from; i <= to; ++i) out += std::to_string(i) + ") " + choices + "\n";
    return out;
}
