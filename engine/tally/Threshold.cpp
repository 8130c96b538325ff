// The threshold (quota) that elects a candidate, for every combination of threshold kind and
// surplus method.
#include <cmath>

#include "election/Election.h"

long double Election::computeThreshold() const {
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
        if (rules.hareThreshold) {
            t = hareWhole;
            if (hareUnusable && !droopUnusable) t = droopWhole;
        } else {
            t = droopWhole;
        }
        if (t < 1) t = 1;
        return t;
    }
    if (rules.hareThreshold && rules.fractionalThreshold) return hare;
    if (rules.hareThreshold && !hareUnusable) return hareWhole;
    t = droopWhole;
    if (droopUnusable) t = hare;
    return t;
}
