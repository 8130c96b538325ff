// Double-entry verification: the comparison of a second keying with the stored ballot, and
// the end check that every ballot was keyed exactly twice.
#pragma once

#include <cstdint>

struct Ballot;
class BallotStore;
struct ElectionRules;
class ReportFile;

// Case-insensitive byte comparison of ballot IDs (A-Z taken as a-z), texts ended by a zero
// byte (IDs hold none): a shorter ID sorts before every longer one it begins.
inline int compareIds(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned x = static_cast<unsigned char>(*a);
        unsigned y = static_cast<unsigned char>(*b);
        if (x - 'A' < 26u) x += 'a' - 'A';
        if (y - 'A' < 26u) y += 'a' - 'A';
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Compares the second entry `incoming` with the stored ballot; writes at most one error line
// to the load report and counts it in the store's mismatchCount.
void compareSecondEntry(BallotStore& store, Ballot& stored, const Ballot& incoming,
                        ReportFile& loadReport);

// Under the New York City rules, reports every ballot not entered exactly twice. Returns the
// store's mismatchCount.
long countVerificationErrors(BallotStore& store, const ElectionRules& rules,
                             ReportFile& loadReport);
