// Double-entry verification: comparing keyings and checking entry counts.
#include "election/DoubleEntry.h"

#include <string_view>

#include "election/Ballot.h"
#include "election/BallotStore.h"
#include "election/ElectionRules.h"
#include "election/KeywordCodes.h"
#include "foundation/Format.h"
#include "foundation/ReportFile.h"

int compareIds(const char* a, const char* b) { return compareFolded(a, b); }

void compareSecondEntry(BallotStore& store, Ballot& stored, const Ballot& incoming,
                        ReportFile& loadReport) {
    stored.addEntry();
    const char* error = nullptr;
    if (incoming.value != stored.value) {
        error = "Error: Two ballots with ID \"%s\" have different ballot-value conflict\n";
    } else {
        int i = 0;
        while (entryCandidate(stored.entry(i)) != 0 && entryCandidate(incoming.entry(i)) != 0) {
            if (entryCandidate(stored.entry(i)) != entryCandidate(incoming.entry(i))) {
                error = "Error: Two ballots with ID \"%s\" have different rankings\n";
                break;
            }
            ++i;
        }
        if (error == nullptr &&
            entryCandidate(stored.entry(i)) != entryCandidate(incoming.entry(i)))
            error = "Error: Two ballots with ID \"%s\" have a different number of rankings\n";
    }
    if (error != nullptr) {
        loadReport.writeText(format(error, stored.id));
        ++store.mismatchCount;
    }
}

long countVerificationErrors(BallotStore& store, const ElectionRules& rules,
                             ReportFile& loadReport) {
    if (!rules.requireDoubleEntry) return store.mismatchCount;
    for (Ballot* b = store.first(); b != nullptr; b = b->nextInStore) {
        const std::uint32_t k = b->entryCount();
        if (k == 1) {
            loadReport.writeText(format("Error: Ballot \"%s\" was only entered once.\n", b->id));
            ++store.mismatchCount;
        } else if (k != 2) {
            loadReport.writeText(format("Error: Ballot \"%s\" was entered %lu times.\n", b->id,
                                        static_cast<unsigned long>(k)));
            ++store.mismatchCount;
        }
    }
    return store.mismatchCount;
}
