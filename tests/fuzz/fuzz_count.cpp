// Fuzz target: a load followed by a count, under each preset of rules, with nobody at the
// keyboard (ties fall to the lot). The first input byte picks the preset; the rest is the
// election file after the preset's directives.
#include <cmath>
#include <vector>

#include "FuzzSupport.h"

namespace {

const char* const kPresets[] = {
    "",
    ".COMPLY-WITH NEW-YORK-CITY\n.DOUBLE-ENTRY-VERIFICATION OFF\n",
    ".COMPLY-WITH CAMBRIDGE\n",
    ".SURPLUS RANDOM\n",
    ".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS\n.THRESHOLD HARE FRACTIONAL\n",
    ".SURPLUS RANDOM EVERY-NTH-CAMBRIDGE\n.THRESHOLD HARE\n",
    ".VALID-BALLOTS NO-DUPLICATES\n.INITIAL-DROP LESS-THAN 2\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t preset = data[0] % (sizeof kPresets / sizeof kPresets[0]);
    std::string text = kPresets[preset];
    text += ".TIES BY-LOT-COMPUTER\n";
    text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = fuzz::writeElectionFile(text);

    Election election(fuzz::workContext());
    if (election.load(path) != kLoadOk) return 0;
    election.rules.operatorAbsent = 1;
    if (election.verify() == 0) return 0;
    const std::int16_t result = election.tally();
    fuzz::require(!election.countStalled, "the count made progress every round");
    fuzz::require(result == 1, "the count ended without an internal error");
    fuzz::require(election.numElected <= election.rules.numToElect ||
                      election.rules.compliance != 0,
                  "no more candidates elected than seats");

    // Every vote is somewhere: with the candidates, the exhausted ballots or the invalid pile.
    // The invalid pile also takes valid ballots that name no continuing candidate at the first
    // count (only excluded candidates, or choices skipped under the Cambridge rule).
    long double held = election.candidates.get(CAND_EXHAUSTED).votes +
                       election.candidates.get(CAND_INVALID).votes;
    for (int i = 4; i < election.candidates.count(); ++i) held += election.candidates.get(i).votes;
    long double total = election.ballots.totalValue;
    for (const Ballot* b = election.ballots.first(); b != nullptr; b = b->nextInStore)
        if (b->lineStatus == kLoadInvalidBallot) total += b->value;
    const long double slack = 1e-6L * (total > 1 ? total : 1);
    fuzz::require(std::fabs(held - total) <= slack, "the votes held add up to the votes cast");

    // The count result keeps every vote in every round, and its transfers account for every
    // change: what each candidate gained less what it passed on, and what the exhausted pile
    // received.
    const CountResult& r = election.result();
    fuzz::require(!r.rounds.empty() && r.outcome != CountOutcome::kNotCounted, "the count has a result");
    for (std::size_t k = 0; k < r.rounds.size(); ++k) {
        const ResultRound& round = r.rounds[k];
        long double sum = round.exhausted + round.invalid;
        for (const CandidateRound& c : round.candidates) sum += c.total;
        fuzz::require(std::fabs(sum - total) <= slack, "every round of the result holds every vote");
        std::vector<long double> net(round.candidates.size(), 0.0L);
        long double exhausted = 0;
        for (const Transfer& t : round.transfers) {
            net[static_cast<std::size_t>(t.from)] -= t.votes;
            if (t.to == Transfer::kExhausted)
                exhausted += t.votes;
            else
                net[static_cast<std::size_t>(t.to)] += t.votes;
        }
        for (std::size_t p = 0; p < net.size(); ++p)
            fuzz::require(std::fabs(net[p] - (k == 0 ? 0 : round.candidates[p].change)) <= slack,
                          "the transfers account for each candidate's change");
        fuzz::require(std::fabs(exhausted - (k == 0 ? 0 : round.exhaustedChange)) <= slack,
                      "the transfers account for the exhausted ballots");
    }
    return 0;
}
