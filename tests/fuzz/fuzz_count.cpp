// Fuzz target: a load followed by a count, under each preset of rules, with nobody at the
// keyboard (ties fall to the lot). The first input byte picks the preset; the rest is the
// election file after the preset's directives.
#include <cmath>
#include <vector>

#include "FuzzSupport.h"
#include "tally/Count.h"

namespace {

const char* const kPresets[] = {
    "",
    ".COMPLY-WITH NEW-YORK-CITY\n.DOUBLE-ENTRY-VERIFICATION OFF\n",
    ".COMPLY-WITH CAMBRIDGE\n",
    ".SURPLUS RANDOM\n",
    ".SURPLUS FRACTIONAL SIMUL-XFER-WINNERS\n.THRESHOLD HARE FRACTIONAL\n",
    ".SURPLUS RANDOM EVERY-NTH-CAMBRIDGE\n.THRESHOLD HARE\n",
    ".VALID-BALLOTS NO-DUPLICATES\n.INITIAL-DROP LESS-THAN 2\n",
    // Whole Hare thresholds can be reached by more candidates than there are seats.
    ".THRESHOLD HARE\n",
    ".SURPLUS RANDOM STOP-ON-THRESHOLD\n.THRESHOLD HARE\n",
    // Elected partway through a fractional transfer.
    ".COMPLY-WITH CAMBRIDGE\n.SURPLUS FRACTIONAL\n.INITIAL-DROP LESS-THAN 0\n",
    ".STOP-ON-THRESHOLD ON\n.THRESHOLD HARE\n",
    ".SURPLUS-ORDER LARGEST\n.BATCH-ELIMINATION OFF\n",
    ".COMPLY-WITH CAMBRIDGE\n.END-WHEN-FILLED\n.SURPLUS-ORDER LARGEST\n",
    // A write-in who can never win; inputs that rank WI give it votes, and inputs with
    // .UNDECLARED-WRITE-IN lines of their own bring more.
    ".UNDECLARED-WRITE-IN WI, \"Write-in\"\n",
    ".COMPLY-WITH SCOTLAND\n",
    ".DECIMALS 2\n.SURPLUS FRACTIONAL SIMUL-XFER-WINNERS\n",
    // Thresholds above a share of the votes, one recomputed every round, and one-seat counts
    // that go on past the winner (whose ballots it still takes).
    ".THRESHOLD DROOP FRACTIONAL\n",
    ".THRESHOLD CONTINUING-MAJORITY\n.CONTINUE-UNTIL-TWO\n",
    ".SURPLUS RANDOM STOP-ON-THRESHOLD\n.THRESHOLD CONTINUING-MAJORITY\n",
    ".COMPLY-WITH NEW-YORK-CITY\n.DOUBLE-ENTRY-VERIFICATION OFF\n.CONTINUE-UNTIL-TWO\n",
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
    Count count(election);
    const std::int16_t result = count.tally();
    fuzz::require(!count.countStalled, "the count made progress every round");
    fuzz::require(result == 1, "the count ended without an internal error");
    int elected = 0;
    for (int i = 4; i < election.candidates.count(); ++i) {
        const Candidate& c = election.candidates.get(i);
        if (c.status == ELECTED) ++elected;
        fuzz::require(!(c.undeclaredWriteIn() && c.status == ELECTED),
                      "an undeclared write-in is never elected");
    }
    fuzz::require(count.numElected <= election.rules.numToElect && elected == count.numElected,
                  "never more elected than seats");

    // Every valid vote is with a candidate or among the exhausted ballots (a valid ballot that
    // names only excluded candidates is exhausted from the first count); the invalid pile holds
    // the invalid ballots and nothing else.
    long double held = election.candidates.get(CAND_EXHAUSTED).votes;
    for (int i = 4; i < election.candidates.count(); ++i) held += election.candidates.get(i).votes;
    const long double total = election.ballots.totalValue;
    long double invalid = 0;
    for (const Ballot* b = election.ballots.first(); b != nullptr; b = election.ballots.next(b))
        if (b->lineStatus == kLoadInvalidBallot) invalid += b->value;
    const long double slack = 1e-6L * (total > 1 ? total : 1);
    fuzz::require(std::fabs(held - total) <= slack, "the votes held add up to the valid votes");
    fuzz::require(election.candidates.get(CAND_INVALID).votes == invalid,
                  "the invalid pile holds the invalid ballots");

    // The count result keeps every valid vote in a row of every round (the candidates and the
    // exhausted ballots), and its transfers account for every change: what each candidate
    // gained less what it passed on, and what the exhausted pile received.
    const CountResult& r = count.result();
    fuzz::require(!r.rounds.empty() && r.outcome != CountOutcome::kNotCounted,
                  "the count has a result");
    for (std::size_t k = 0; k < r.rounds.size(); ++k) {
        const ResultRound& round = r.rounds[k];
        long double sum = round.exhausted;
        for (const CandidateRound& c : round.candidates) sum += c.total;
        fuzz::require(std::fabs(sum - total) <= slack,
                      "every round of the result holds every valid vote");
        fuzz::require(round.invalid == invalid, "every round keeps the invalid ballots apart");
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
