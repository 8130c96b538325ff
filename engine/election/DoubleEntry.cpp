// Double-entry verification: comparing keyings and checking entry counts.
#include "election/DoubleEntry.h"

#include <string_view>

#include "election/Ballot.h"
#include "election/BallotStore.h"
#include "election/ElectionRules.h"
#include "election/KeywordCodes.h"
#include "foundation/Format.h"
#include "foundation/ReportFile.h"

// Compares a repeated keying of a ballot with the stored one while ballots come in, and at the end
// checks how often each was keyed. Both functions add to the store's mismatchCount, so the end
// check returns the comparison errors plus its own. It must run once, after the last keying: a
// second run would count its errors again.
void compareSecondEntry(BallotStore& store, Ballot& stored, const Ballot& incoming,
                        ReportFile& loadReport) {
    // Counted before the comparison, so a keying that disagrees still counts as an entry.
    store.addKeying(stored);
    const char* error = nullptr;
    if (incoming.value != stored.value) {
        error = "Error: Two ballots with ID \"%s\" have different ballot-value conflict\n";
    } else {
        // Tie marks are not compared, only the candidates; a ballot without rankings has
        // none but the end entry. Both ballots' rankings lie in the store's blocks.
        const RankingsView view = store.rankingsView();
        const RankingEntry* a = stored.rankingsIn(view);
        const RankingEntry* b = incoming.rankingsIn(view);
        int x = entryCandidate(*a), y = entryCandidate(*b);
        while (x != 0 && y != 0) {
            if (x != y) {
                error = "Error: Two ballots with ID \"%s\" have different rankings\n";
                break;
            }
            x = entryCandidate(*++a);
            y = entryCandidate(*++b);
        }
        // Reached without an error when at least one list has ended. Candidates 3, 5 against 3, 5,
        // 7 leave x at 0 and y at 7, so the lengths differ; if both are 0 the ballots agree.
        if (error == nullptr && x != y)
            error = "Error: Two ballots with ID \"%s\" have a different number of rankings\n";
    }
    if (error != nullptr) {
        const BallotId id = stored.id(store.rankingsView());
        loadReport.writeText(format(error, id.c_str()));
        ++store.mismatchCount;
    }
}

long countVerificationErrors(BallotStore& store, const ElectionRules& rules,
                             ReportFile& loadReport) {
    // Without the rule the number of keyings is not checked, but mismatches already counted still
    // make the result nonzero.
    if (!rules.requireDoubleEntry) return store.mismatchCount;
    const RankingsView view = store.rankingsView();
    for (Ballot* b = store.first(); b != nullptr; b = store.next(b)) {
        const std::uint64_t k = store.keyings(*b);
        if (k == 2) continue;
        const BallotId id = b->id(view);
        if (k == 1) {
            loadReport.writeText(
                format("Error: Ballot \"%s\" was only entered once.\n", id.c_str()));
            ++store.mismatchCount;
        } else {
            // Takes every count other than 1 and 2; three keyings add one error here, on top of
            // any their comparisons added.
            loadReport.writeText(format("Error: Ballot \"%s\" was entered %lu times.\n", id.c_str(),
                                        static_cast<unsigned long>(k)));
            ++store.mismatchCount;
        }
    }
    return store.mismatchCount;
}
