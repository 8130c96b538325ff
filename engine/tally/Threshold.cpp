// The threshold (quota) that elects a candidate, for every combination of threshold kind and
// surplus method.
#include "tally/Threshold.h"

#include <cmath>

#include "election/Election.h"
#include "foundation/Format.h"
#include "tally/Decimals.h"
#include "tally/VoteCompare.h"

long double smallestVoteUnit(const Election& e) {
    if (!e.rules.surplusFractional) return 1.0L;
    return 2 * VoteCompare(e.ballots.totalValue).tolerance();
}

long double thresholdAbove(const Election& e, long double share) {
    // A share that is a whole number in exact arithmetic may be held a little under it (a sum
    // of ballots split in thirds): the next whole vote above it is still one more.
    if (!e.rules.surplusFractional)
        return std::floor(share + VoteCompare(e.ballots.totalValue).tolerance()) +
               smallestVoteUnit(e);
    return share + smallestVoteUnit(e);
}

long double surplusBase(const Election& e) {
    const ElectionRules& rules = e.rules;
    if (rules.droopFractional && !rules.hareThreshold && !rules.continuingMajority &&
        rules.surplusFractional && !DecimalCut(rules.decimals).active())
        return e.threshold - smallestVoteUnit(e);
    return e.threshold;
}

long double continuingMajorityThreshold(const Election& e, long double continuingVotes) {
    return thresholdAbove(e, continuingVotes / 2);
}

long double computeThreshold(const Election& e, ThresholdFormula* formula) {
    ThresholdFormula unused;
    ThresholdFormula& rule = formula != nullptr ? *formula : unused;
    const ElectionRules& rules = e.rules;
    const long double v = e.ballots.totalValue;
    const int s = rules.numToElect;
    const long double droop = s >= 0 ? v / (s + 1) + 1 : 0.0L;
    const long double droopWhole = std::trunc(droop);
    const long double hare = s != 0 ? v / s : 1.0L;
    const long double hareWhole = std::trunc(hare);
    const bool hareUnusable = hareWhole == 0;       // more seats than valid votes
    const bool droopUnusable = v < s * droopWhole;  // s candidates cannot all reach it

    long double t;
    // Both rules need more than a share of the votes: the smallest total above the share wins.
    if (rules.continuingMajority) {
        rule = ThresholdFormula::kContinuingMajority;
        return continuingMajorityThreshold(e, v);
    }
    if (rules.droopFractional && !rules.hareThreshold) {
        rule = ThresholdFormula::kDroopFractional;
        const DecimalCut places(rules.decimals);
        // Under .DECIMALS the values a surplus passes on are whole units of the last place:
        // the threshold is the least such figure above the share, as with whole ballots it
        // is the next whole vote.
        if (places.active() && rules.surplusFractional)
            return places.cutProduct(v, 1, s + 1) + places.unit();
        return thresholdAbove(e, v / (s + 1));
    }
    if (!rules.surplusFractional) {
        rule = ThresholdFormula::kDroopWhole;
        t = droopWhole;
        if (rules.hareThreshold && !(hareUnusable && !droopUnusable)) {
            rule = ThresholdFormula::kHareWhole;
            t = hareWhole;
        }
        if (t < 1) {
            rule = ThresholdFormula::kMinimumOne;
            t = 1;
        }
        return t;
    }
    if (rules.hareThreshold && rules.fractionalThreshold) {
        rule = ThresholdFormula::kHare;
        return hare;
    }
    if (rules.hareThreshold && !hareUnusable) {
        rule = ThresholdFormula::kHareWhole;
        return hareWhole;
    }
    rule = ThresholdFormula::kDroopWhole;
    t = droopWhole;
    if (droopUnusable) {
        rule = ThresholdFormula::kHare;
        t = hare;
    }
    return t;
}

ThresholdFallback thresholdFallback(const Election& e) {
    ThresholdFormula formula = ThresholdFormula::kDroopWhole;
    (void)computeThreshold(e, &formula);
    if (formula == ThresholdFormula::kMinimumOne) return ThresholdFallback::kRaisedToOne;
    if (formula == ThresholdFormula::kHare && !e.rules.hareThreshold)
        return ThresholdFallback::kDroopToHare;
    if (formula == ThresholdFormula::kHare && !e.rules.fractionalThreshold)
        return ThresholdFallback::kHareToHare;
    return ThresholdFallback::kNone;
}

std::string thresholdFallbackText(Election& e) {
    const int seats = e.rules.numToElect;
    const long droop = static_cast<long>(std::trunc(e.ballots.totalValue / (seats + 1) + 1));
    const std::string word = e.termText(0, 1, 0);
    const char* unit = droop == 1 ? "vote" : "votes";
    switch (thresholdFallback(e)) {
        case ThresholdFallback::kNone:
            return "";
        case ThresholdFallback::kDroopToHare:
            return format(
                "\n(%d winners could not all reach the whole Droop %s of %ld %s,\n so the %s is the votes divided by the seats.)",
                seats, word.c_str(), droop, unit, word.c_str());
        case ThresholdFallback::kHareToHare:
            return format(
                "\n(The whole Hare %s would be 0, with more seats than votes,\n so the %s is the votes divided by the seats.)",
                word.c_str(), word.c_str());
        case ThresholdFallback::kRaisedToOne:
            return format(
                "\n(The whole Hare %s would be 0, with more seats than votes,\n so the %s is raised to 1 vote.)",
                word.c_str(), word.c_str());
    }
    return "";
}
