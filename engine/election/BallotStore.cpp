// BallotStore: storing parsed ballot lines, sorted insertion with double entry, list surgery.
#include "election/BallotStore.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <type_traits>

#include "election/BallotLineParser.h"
#include "election/DoubleEntry.h"
#include "election/Election.h"
#include "foundation/Clock.h"

BallotStore::BallotStore() { ballotOut.setName(""); }

BallotStore::~BallotStore() {
    Ballot* b = first_;
    while (b != nullptr) {
        Ballot* next = b->nextInStore;
        releaseParts(*b);
        if (b->flags & Ballot::kOwnAllocation) delete b;
        b = next;
    }
    ballotOut.release();
}

static_assert(std::is_trivially_destructible_v<Ballot>,
              "ballots in the store's blocks are never destroyed one by one");

Ballot* BallotStore::freeSlot() {
    if (ballotsUsed_ == kBallotBlock) {
        void* block = ::operator new (kBallotBlockBytes, std::align_val_t{kHugePage});
#ifdef MADV_HUGEPAGE
        // Only a hint: where the kernel has no huge page to give, the block takes small ones.
        if (!ballotBlocks_.empty()) (void)madvise(block, kBallotBlockBytes, MADV_HUGEPAGE);
#endif
        ballotBlocks_.emplace_back(static_cast<Ballot*>(block));
        ballotsUsed_ = 0;
    }
    return new (ballotBlocks_.back().get() + ballotsUsed_) Ballot;
}

RankingEntry* BallotStore::allocateRankings(std::size_t n) {
    if (rankingsCapacity_ - rankingsUsed_ < n) {
        std::size_t size = n > kRankingBlock ? n : kRankingBlock;
        rankingBlocks_.push_back(std::make_unique_for_overwrite<RankingEntry[]>(size));
        rankingsUsed_ = 0;
        rankingsCapacity_ = size;
    }
    RankingEntry* out = rankingBlocks_.back().get() + rankingsUsed_;
    rankingsUsed_ += n;
    return out;
}

const char* BallotStore::keepId(const char* id) {
    const std::size_t n = std::strlen(id) + 1;
    if (idsCapacity_ - idsUsed_ < n) {
        idBlocks_.push_back(std::make_unique_for_overwrite<char[]>(kIdBlock));
        idsUsed_ = 0;
        idsCapacity_ = kIdBlock;
    }
    char* out = idBlocks_.back().get() + idsUsed_;
    std::memcpy(out, id, n);
    idsUsed_ += n;
    return out;
}

LoadStatus BallotStore::addLine(const char* text) {
    String unused;
    return addLine(text, unused);
}

LoadStatus BallotStore::addLine(const char* text, String& badWord) {
    Ballot* ballot = freeSlot();
    parseBallotLine(text, *owner_, *ballot, parsedRankings_, badWord_, idBuffer_);
    LoadStatus status = static_cast<LoadStatus>(ballot->lineStatus);
    if (status != kLoadOk && status != kLoadInvalidBallot) {
        if (status == kLoadBadWord) badWord.assign(badWord_.view());
        return status;
    }
    // A second entry is compared and not kept; like a valid ballot, an invalid one keyed
    // twice is one ballot and is counted once. A place not taken is handed out again.
    const Placement placement = place(*ballot);
    if (placement.store) keep(ballot, status, parsedRankings_, placement);
    return kLoadOk;
}

void BallotStore::storeParsed(Ballot& parsed, const std::vector<RankingEntry>& entries) {
    const LoadStatus status = static_cast<LoadStatus>(parsed.lineStatus);
    parsed.rankings = entries.data();
    const Placement placement = place(parsed);
    if (!placement.store) return;
    Ballot* ballot = freeSlot();
    *ballot = parsed;
    keep(ballot, status, entries, placement);
}

void BallotStore::keep(Ballot* ballot, LoadStatus status, const std::vector<RankingEntry>& entries,
                       const Placement& placement) {
    ++ballotsUsed_;
    if (status == kLoadInvalidBallot) ++invalidCount;
    RankingEntry* rankings = allocateRankings(entries.size());
    std::memcpy(rankings, entries.data(), entries.size() * sizeof(RankingEntry));
    ballot->rankings = rankings;
    ballot->id = keepId(ballot->id);
    link(ballot, placement);
    if (status == kLoadOk) {
        ++validCount;
        totalValue += ballot->value;
        Clock& clock = owner_->context().clock();
        int r1 = clock.nextRandom();
        int r2 = clock.nextRandom();
        ballot->randomKey =
            static_cast<std::uint32_t>(r1) * 32767u + static_cast<std::uint32_t>(r2);
    }
}

bool BallotStore::insertBallot(Ballot* ballot) {
    const Placement placement = place(*ballot);
    if (!placement.store) return false;
    link(ballot, placement);
    return true;
}

// The step-by-step search along the sorted list, from the search start.
BallotStore::Search BallotStore::walk(const char* id) const {
    Ballot* p = (secondEntry && lastMatch != nullptr) ? lastMatch : searchStart;
    int c = compareIds(id, p->id);
    for (;;) {
        if (c > 0) {
            if (p->nextInStore == nullptr) return {p, false, p};
            int d = compareIds(id, p->nextInStore->id);
            if (d < 0) return {p, false, p};
            if (d == 0) return {p->nextInStore, true, p};
            p = p->nextInStore;
            c = d;
        } else if (c < 0) {
            if (p->prevInStore == nullptr) return {nullptr, false, p};
            int d = compareIds(id, p->prevInStore->id);
            if (d > 0) return {p->prevInStore, false, p};
            if (d == 0) return {p->prevInStore, true, p};
            p = p->prevInStore;
            c = d;
        } else {
            return {p, true, p};
        }
    }
}

// The same answer as walk(), from the ID index: walking forward reaches the first ballot of a
// run of equal IDs, walking backward the last; a miss lands after the last smaller ID.
BallotStore::Search BallotStore::lookUp(const char* id) const {
    Ballot* p = (secondEntry && lastMatch != nullptr) ? lastMatch : searchStart;
    int c = compareIds(id, p->id);
    if (c == 0) return {p, true, p};
    const IdIndex::Run* before = nullptr;
    const IdIndex::Run* hit = index_.find(id, &before);
    if (hit != nullptr) {
        if (c > 0) return {hit->first, true, hit->first->prevInStore};
        return {hit->last, true, hit->last->nextInStore};
    }
    Ballot* position = before == nullptr ? nullptr : before->last;
    Ballot* standing = c > 0 ? position : (position ? position->nextInStore : first_);
    return {position, false, standing};
}

BallotStore::Placement BallotStore::place(const Ballot& ballot) {
    Placement p;
    if (first_ == nullptr) return p;
    if (!sorted) {
        p.position = last_;
        return p;
    }
    const Search s = indexActive_ ? lookUp(ballot.id) : walk(ballot.id);
    if (s.standing != nullptr && !s.standing->isPart() && !s.standing->isPromoted()) {
        if (doubleEntry)
            lastMatch = s.position;
        else
            p.startHere = true;
    }
    if (s.found && doubleEntry && !ballot.isPart() && !ballot.isPromoted()) {
        compareSecondEntry(*this, *s.position, ballot, owner_->loadReport);
        p.store = false;
        return p;
    }
    p.position = s.position;
    return p;
}

void BallotStore::link(Ballot* ballot, const Placement& placement) {
    Ballot* position = placement.position;
    const bool wasEmpty = first_ == nullptr;
    if (position == nullptr) {
        ballot->prevInStore = nullptr;
        ballot->nextInStore = first_;
        if (first_ != nullptr) first_->prevInStore = ballot;
        first_ = ballot;
        if (last_ == nullptr) last_ = ballot;
    } else {
        ballot->prevInStore = position;
        ballot->nextInStore = position->nextInStore;
        if (position->nextInStore != nullptr)
            position->nextInStore->prevInStore = ballot;
        else
            last_ = ballot;
        position->nextInStore = ballot;
    }
    if (wasEmpty || placement.startHere) searchStart = ballot;
    if (indexActive_ && !sorted) indexActive_ = false;  // the list may leave ID order
    if (indexActive_) {
        IdIndex::Run* run = index_.findOrInsert(ballot->id, {ballot, ballot});
        if (run->first != ballot && run->last == position) run->last = ballot;
    }
}

void BallotStore::unlink(Ballot* ballot) {
    if (ballot->prevInStore != nullptr)
        ballot->prevInStore->nextInStore = ballot->nextInStore;
    else
        first_ = ballot->nextInStore;
    if (ballot->nextInStore != nullptr)
        ballot->nextInStore->prevInStore = ballot->prevInStore;
    else
        last_ = ballot->prevInStore;
    ballot->nextInStore = ballot->prevInStore = nullptr;
}

void BallotStore::linkBefore(Ballot* ballot, Ballot* before) {
    if (before == nullptr) {
        ballot->nextInStore = nullptr;
        ballot->prevInStore = last_;
        if (last_ != nullptr)
            last_->nextInStore = ballot;
        else
            first_ = ballot;
        last_ = ballot;
        return;
    }
    ballot->nextInStore = before;
    ballot->prevInStore = before->prevInStore;
    if (before->prevInStore != nullptr)
        before->prevInStore->nextInStore = ballot;
    else
        first_ = ballot;
    before->prevInStore = ballot;
}
