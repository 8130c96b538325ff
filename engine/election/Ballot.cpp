// Ballot operations: walking the rankings and the text form.
#include "election/Ballot.h"

#include <vector>

#include "election/BallotRules.h"
#include "election/CandidateCollection.h"
#include "election/ElectionRules.h"
#include "election/RankingWalk.h"

// The walks read the rankings through one reference: every ballot the count moves walks its
// rankings from the current choice on. A ballot without rankings stands at its end. The
// steps are inline in RankingWalk.h, where the count takes them too.

int Ballot::findCurrentChoice(RankingsView view, const CandidateCollection& candidates,
                              std::uint8_t* out) {
    return rankingwalk::findCurrentChoice(*this, view, candidates, out);
}

int Ballot::listGroup(RankingsView view, const CandidateCollection& candidates,
                      std::uint8_t* out) const {
    return rankingwalk::listGroupAt(view.at(rankings) + position, candidates, out);
}

bool Ballot::skipGroup(RankingsView view, const ElectionRules& rules) {
    return rankingwalk::skipGroup(*this, view, rules);
}

int Ballot::nextGroup(RankingsView view, const CandidateCollection& candidates,
                      const ElectionRules& rules, std::uint8_t* out) {
    return rankingwalk::nextGroup(*this, view, candidates, rules, out);
}

std::string Ballot::asText(RankingsView view, const CandidateCollection& candidates) const {
    const RankingEntry* r = view.at(rankings);
    std::string out = id(view).str();
    out += ") ";
    for (int i = 0; entryCandidate(r[i]) != 0; ++i) {
        if (i > 0) out += entryTied(r[i - 1]) ? " = " : ", ";
        out += candidates.get(entryCandidate(r[i])).code.view();
    }
    out += "\n";
    return out;
}
