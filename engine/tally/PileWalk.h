// Walks along a candidate's pile: those of the count, which pass on the ballots they visit,
// and one for reports. The pile is an array, so a walk asks for the ballots some steps ahead
// while it works on the one it stands on: the ballots of a pile lie far apart, and each one
// read in turn would wait on memory.
#pragma once

#include <cstddef>
#include <vector>

#include "election/Ballot.h"
#include "election/BallotStore.h"
#include "election/Candidate.h"

namespace pilewalk {

// How far ahead the walk asks for a ballot's record, and for its rankings and ID (which need
// the record to be found).
inline constexpr std::size_t kRecordAhead = 8;
inline constexpr std::size_t kRankingsAhead = 4;

// The fields the count reads lie from position to the end of value (Ballot.h): one line or
// two, whichever the record's place in its block gives them.
inline void prefetchRecord(const Ballot* b) {
    if (b == nullptr) return;
    __builtin_prefetch(reinterpret_cast<const char*>(b) + offsetof(Ballot, position));
    __builtin_prefetch(reinterpret_cast<const char*>(b) + offsetof(Ballot, value) +
                       sizeof(BallotValue) - 1);
}

// The rankings from the current choice on, and the ID after them, which transfer.out's line
// and finpiles.out read; they live in blocks of their own, apart from the record.
inline void prefetchRankings(const Ballot* b, RankingsView rankings) {
    if (b == nullptr) return;
    const RankingEntry* r = b->rankingsIn(rankings) + b->position;
    __builtin_prefetch(r);
    __builtin_prefetch(r + 16);  // the rest of a long line, the ID
}

// The rankings alone, for the count's walks: the ID of a ballot moved is read apart from the
// count, where its move line is made (MoveLines).
inline void prefetchChoices(const Ballot* b, RankingsView rankings) {
    if (b != nullptr) __builtin_prefetch(b->rankingsIn(rankings) + b->position);
}

// The ballot of a slot; nullptr for an empty one.
inline Ballot* resolve(const BallotStore& store, BallotNumber number) {
    return number != 0 ? store.at(number) : nullptr;
}
}  // namespace pilewalk

// Visits the ballots of candidate's pile in order of receipt, for a report that only reads
// them (finpiles.out); the slots from begin up to end only (a part of the pile that one
// thread formats), or all of them. The store resolves the pile's numbers; the walks are handed
// the blocks the ballots' rankings lie in (the store's too), which they ask for ahead.
template <class Visit>
void readPile(const BallotStore& store, const Candidate& candidate, RankingsView rankings,
              std::size_t begin, std::size_t end, Visit visit) {
    const Pile& pile = candidate.pile;
    if (end > pile.size()) end = pile.size();
    for (std::size_t i = begin; i < end; ++i) {
        if (i + pilewalk::kRecordAhead < end)
            pilewalk::prefetchRecord(pilewalk::resolve(store, pile[i + pilewalk::kRecordAhead]));
        if (i + pilewalk::kRankingsAhead < end)
            pilewalk::prefetchRankings(pilewalk::resolve(store, pile[i + pilewalk::kRankingsAhead]),
                                       rankings);
        if (const BallotNumber n = pile[i]; n != 0) visit(static_cast<const Ballot&>(*store.at(n)));
    }
}

template <class Visit>
void readPile(const BallotStore& store, const Candidate& candidate, RankingsView rankings,
              Visit visit) {
    readPile(store, candidate, rankings, 0, candidate.pile.size(), visit);
}

// The number of slots readPile walks in candidate's pile (empty ones among them).
inline std::size_t pileSlots(const Candidate& candidate) { return candidate.pile.size(); }

// Visits the ballots of candidate's pile in order of receipt while visit(ballot, number)
// returns true. The visit may take the ballot out of the pile and hand ballots to other piles; a
// ballot handed back to this pile's end is visited again when another ballot stood after
// the one that was handed on, as a walk along a list that looks up the next ballot first.
template <class Visit>
void walkPileForward(const BallotStore& store, Candidate& candidate, RankingsView rankings,
                     Visit visit) {
    const Pile& pile = candidate.pile;
    for (std::size_t i = 0; i < pile.size(); ++i) {
        const BallotNumber n = pile[i];
        if (n == 0) continue;
        if (i + pilewalk::kRecordAhead < pile.size())
            pilewalk::prefetchRecord(pilewalk::resolve(store, pile[i + pilewalk::kRecordAhead]));
        if (i + pilewalk::kRankingsAhead < pile.size())
            pilewalk::prefetchChoices(pilewalk::resolve(store, pile[i + pilewalk::kRankingsAhead]),
                                      rankings);
        const bool more = i + 1 < pile.size();
        if (!visit(*store.at(n), n) || !more) break;
    }
}

// The same from the last ballot received back to the first; ballots handed to this pile
// during the walk are not visited.
template <class Visit>
void walkPileBackward(const BallotStore& store, Candidate& candidate, RankingsView rankings,
                      Visit visit) {
    const Pile& pile = candidate.pile;
    for (std::size_t i = pile.size(); i > 0 && !pile.empty();) {
        --i;
        // Taking the last ballot shortens the pile past the empty slots before it.
        if (i >= pile.size()) {
            i = pile.size();
            continue;
        }
        const BallotNumber n = pile[i];
        if (n == 0) continue;
        if (i >= pilewalk::kRecordAhead)
            pilewalk::prefetchRecord(pilewalk::resolve(store, pile[i - pilewalk::kRecordAhead]));
        if (i >= pilewalk::kRankingsAhead)
            pilewalk::prefetchChoices(pilewalk::resolve(store, pile[i - pilewalk::kRankingsAhead]),
                                      rankings);
        if (!visit(*store.at(n), n)) break;
    }
}
