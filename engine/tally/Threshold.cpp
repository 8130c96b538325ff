// The threshold (quota) that elects a candidate, for every combination of threshold kind and
// surplus method.
#include <cmath>

#include "election/Election.h"

long double Election::computeThreshold(ThresholdFormula* formula) const {
    ThresholdFormula unused;
    ThresholdFormula& rule = formula != nullptr ? *formula : unused;
    const long double v = ballots.totalValue;
    const int s = rules.numToElect;
    const long double droop = s >= 0 ? v / (s + 1) + 1 : 0.0L;
    const long double droopWhole = std::trunc(droop);
    const long double hare = s != 0 ? v / s : 1.0L;
    const long double hareWhole = std::trunc(hare);
    const bool hareUnusable = hareWhole == 0;            // more seats than valid votes
    const bool droopUnusable = v < s * droopWhole;       // s candidates cannot all reach it

    long double t;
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
