// Comparing vote totals. Totals that are equal in exact arithmetic compare equal here, whatever
// the rounding of 80-bit reals left in their last bits: 7 ballots passed on at 3/7 each make
// 3 + 2^-62, not 3, yet they tie with a candidate holding 3 whole ballots.
#pragma once

#include <cmath>

// Two totals count as equal when they differ by at most V x 2^-44, V being the election's
// total of valid votes. Why this bound:
// - It is far below anything the reports can show. The round tables print 4 decimals, so the
//   smallest difference an official can see is 0.0001; V x 2^-44 is under 0.000001 (100 times
//   smaller) for every election of up to 17 million votes, and under 0.00005 (half the last
//   printed digit) up to 880 million.
// - It is far above the error of the arithmetic. A total is built from ballot values by sums,
//   differences and products, each rounded to a 64-bit significand: an error of at most
//   V x 2^-64 per rounding. Even in the worst case, where every rounding errs the same way, a
//   total needs about a million roundings (2^20) to stray by the tolerance; rounding errors
//   that fall either way, as they do, need about 2^40.
// - Whole-vote totals are exact in 80-bit reals and the tolerance is below 1 vote, so counts of
//   whole ballots of whole values compare exactly as before.
// Two totals that differ in exact arithmetic by less than the tolerance are taken as equal too;
// the reports would print them alike, and the tie methods decide between them.
class VoteCompare {
public:
    explicit VoteCompare(long double totalVotes) : tolerance_(std::fabs(totalVotes) * 0x1p-44L) {}

    long double tolerance() const { return tolerance_; }
    bool equal(long double a, long double b) const { return std::fabs(a - b) <= tolerance_; }
    // a is below b by more than the tolerance.
    bool less(long double a, long double b) const { return a < b - tolerance_; }
    bool greater(long double a, long double b) const { return less(b, a); }
    // a reaches b: it is above b or equal to it.
    bool atLeast(long double a, long double b) const { return !less(a, b); }
    bool atMost(long double a, long double b) const { return !greater(a, b); }

private:
    long double tolerance_;
};
