// BallotStore: storing parsed ballot lines, sorted insertion with double entry, list surgery.
#include "election/BallotStore.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QUORVANE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QUORVANE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QUORVANE_POISON(p, n) ((void)(p), (void)(n))
#define QUORVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "election/DoubleEntry.h"
#include "election/Election.h"
#include "foundation/Clock.h"

BallotStore::BallotStore() : blockTable_(new const RankingEntry*[RankingsView::kMaxBlocks]) {
    blockTable_[0] = kNoRankings;
    index_.readRankings(rankingsView());
    ballotOut.setName("");
}

// The places given back keep only their link readable under the address sanitizer: a pile
// or a list that still held one of them would read the rest. Before the blocks go, the
// places are readable again.
BallotStore::~BallotStore() {
    for (BallotNumber n = freeRecords_; n != 0;) {
        Ballot* given = place(n);
        n = given->nextInStore;
        QUORVANE_UNPOISON(given, sizeof(Ballot));
    }
    ballotOut.release();
}

static_assert(std::is_trivially_destructible_v<Ballot>,
              "ballots in the store's blocks are never destroyed one by one");

Ballot* BallotStore::freeSlot() {
    if (ballotsUsed_ == ballotMark_) reachBallotMark();
    return new (ballotBlocks_.back().get() + ballotsUsed_) Ballot;
}

// The list link of a place given back stays readable; the rest of it is poisoned from the
// first 8-byte unit past it, the sanitizer's grain.
namespace {
constexpr std::size_t kFreeLinkBytes = 8;
static_assert(offsetof(Ballot, nextInStore) + sizeof(BallotNumber) <= kFreeLinkBytes);
}  // namespace

BallotNumber BallotStore::newRecord(const Ballot& from) {
    Ballot* record;
    BallotNumber n;
    if (freeRecords_ != 0) {
        n = freeRecords_;
        record = place(n);
        QUORVANE_UNPOISON(record, sizeof(Ballot));
        freeRecords_ = record->nextInStore;
    } else {
        // The next free place of the blocks (blocks never move: from stays where it is).
        record = freeSlot();
        n = static_cast<BallotNumber>((ballotBlocks_.size() - 1) << kPlaceBits | ballotsUsed_);
        ++ballotsUsed_;
    }
    *record = from;
    ++recordsOut_;
    return n;
}

void BallotStore::freeRecord(BallotNumber number) {
    Ballot* record = at(number);
    record->flags = Ballot::kFreed;
    record->nextInStore = freeRecords_;
    freeRecords_ = number;
    --recordsOut_;
    QUORVANE_POISON(reinterpret_cast<char*>(record) + kFreeLinkBytes,
                    sizeof(Ballot) - kFreeLinkBytes);
}

#ifndef NDEBUG
void BallotStore::checkNumber(BallotNumber number) const {
    const std::size_t block = number >> kPlaceBits;
    const std::size_t at = number & ((BallotNumber{1} << kPlaceBits) - 1);
    assert(block < ballotBlocks_.size() && at != 0 &&
           at < (block + 1 == ballotBlocks_.size() ? ballotsUsed_ : kBallotBlock));
    assert((place(number)->flags & Ballot::kFreed) == 0);
    (void)block;
    (void)at;
}
#endif

void BallotStore::allocateParts(Ballot& ballot, int n) {
    if (ballot.link == 0) {
        if (partsLists_.empty()) partsLists_.emplace_back();  // index 0 is no list
        partsLists_.emplace_back();
        ballot.link = static_cast<std::uint32_t>(partsLists_.size() - 1);
    }
    PartsList& list = partsLists_[ballot.link];
    const std::uint8_t capacity = static_cast<std::uint8_t>(n < 1 ? 1 : n > 255 ? 255 : n);
    if (list.parts == nullptr || list.capacity < capacity) {
        list.parts = std::make_unique<BallotNumber[]>(capacity);
        list.capacity = capacity;
    }
    list.count = 0;
}

BallotNumber BallotStore::addPart(BallotNumber parent, int divisor, Candidate& candidate) {
    const BallotNumber n = newRecord(*at(parent));
    Ballot& ballot = *at(parent);
    Ballot& part = *at(n);
    part.flags = static_cast<std::uint8_t>(part.flags | Ballot::kPart);
    part.link = parent;
    part.nextInStore = part.prevInStore = 0;
    part.value = ballot.value / divisor;
    PartsList& list = partsLists_[ballot.link];
    if (list.count < list.capacity) list.parts[list.count++] = n;
    candidate.votes += part.value;
    part.holder = candidate.index;
    appendToPile(part, n, candidate);
    return n;
}

void BallotStore::detachPart(Ballot& parent, BallotNumber part, bool keep) {
    PartsList& list = partsLists_[parent.link];
    for (int i = 0; i < list.count; ++i) {
        if (list.parts[i] == part) {
            list.parts[i] = list.parts[list.count - 1];
            --list.count;
            break;
        }
    }
    if (!keep) freeRecord(part);
}

void BallotStore::addShareToParts(const Ballot& parent, long double share,
                                  const CandidateCollection& candidates) {
    const int count = partsCount(parent);
    for (int i = 0; i < count; ++i) {
        Ballot& p = *at(part(parent, i));
        if (candidates.takesBallots(p.holder)) p.value += share;
    }
}

void BallotStore::reachBallotMark() {
    if (ballotsUsed_ < kBallotBlock) {
        // Half way through the first block: an election this large goes on to the next.
        ballotAhead_.ask();
        ballotMark_ = kBallotBlock;
        return;
    }
    ballotBlocks_.reserve(ballotBlocks_.size() + 1);  // nothing throws once the block is there
    void* block;
    if (ballotBlocks_.empty()) {
        // The first block takes ordinary pages, touched only as its ballots fill them.
        block = ::operator new (kBallotBlockBytes, std::align_val_t{kHugePage});
    } else {
        block = ballotAhead_.take();
        if (block == nullptr) throw std::bad_alloc();
        ballotAhead_.ask();  // the one after it, while this one fills
    }
    // Numbers are 32 bits: the last block's last place must have one.
    if (ballotBlocks_.size() == kMaxBallotBlocks) {
        ::operator delete (block, std::align_val_t{kHugePage});
        throw std::bad_alloc();
    }
    ballotBlocks_.emplace_back(static_cast<Ballot*>(block));
    static_cast<BlockHeader*>(block)->index = static_cast<std::uint32_t>(ballotBlocks_.size() - 1);
    ballotsUsed_ = 1;
    ballotMark_ = ballotBlocks_.size() == 1 ? kBallotBlock / 2 : kBallotBlock;
}

RankingEntry* BallotStore::rankingsRoom(std::size_t n) {
    if (rankingsCapacity_ - rankingsUsed_ < n && !newRankingBlock(n)) return nullptr;
    return rankingBlocks_.back().get() + rankingsUsed_;
}

bool BallotStore::newRankingBlock(std::size_t n) {
    if (rankingBlocks_.size() >= maxRankingBlocks_) return false;
    rankingBlocks_.reserve(rankingBlocks_.size() + 1);  // nothing throws once the block is there
    std::size_t size;
    if (rankingBlocks_.size() >= smallRankingBlocks_ && n <= kLargeRankingBlock) {
        void* block = rankingAhead_.take();
        if (block == nullptr) throw std::bad_alloc();
        rankingBlocks_.emplace_back(static_cast<RankingEntry*>(block), RankingsDelete{true});
        rankingAhead_.ask();  // the one after it, while this one fills
        size = kLargeRankingBlock;
    } else {
        size = n > smallRankingBlock_ ? n : smallRankingBlock_;
        rankingBlocks_.emplace_back(new RankingEntry[size], RankingsDelete{false});
        if (rankingBlocks_.size() == smallRankingBlocks_) rankingAhead_.ask();
    }
    blockTable_[rankingBlocks_.size()] = rankingBlocks_.back().get();
    blockReference_ = RankingsView::reference(rankingBlocks_.size(), 0);
    rankingsUsed_ = 0;
    rankingsCapacity_ = size;
    return true;
}

// The rankings and ID of a ballot being read go straight to the next free room of the ranking
// blocks, where a stored ballot keeps them; a second entry, not kept, leaves the room free.
std::uint32_t BallotStore::writeRankings(const RankingEntry* entries, std::size_t count,
                                         std::string_view id, const std::uint32_t* number) {
    const bool numeric = number != nullptr;
    RankingEntry* out = rankingsRoom(count + (numeric ? kNumericIdEntries : idEntries(id.size())));
    if (out == nullptr) {
        pendingRankings_ = 0;
        pendingId_ = "";
        pendingIdFlag_ = 0;
        return 0;
    }
    RankingEntry marks;
    pendingRankings_ = putRankingsAndId(out, entries, count, id, number, marks);
    pendingIdFlag_ = numeric ? Ballot::kNumericId : std::uint8_t{0};
    if (numeric) {
        // The blocks hold the number: the search is given its text from here.
        std::memcpy(pendingIdText_.text, id.data(), id.size());
        pendingIdText_.text[id.size()] = '\0';
        pendingId_ = pendingIdText_.text;
    } else {
        pendingId_ = reinterpret_cast<const char*>(out + pendingRankings_ - idEntries(id.size()));
    }
    // Whether the ballot is kept or taken as a second entry, a tie mark is enough.
    if ((marks & TIED_WITH_NEXT) != 0) tiesStored_ = true;
    // The block's offsets stay within the low bits: a block of more entries than they reach
    // holds one ballot's, from its start.
    return blockReference_ | static_cast<std::uint32_t>(rankingsUsed_);
}

LoadStatus BallotStore::addLine(std::string_view text) {
    String unused;
    return addLine(text, unused);
}

LoadStatus BallotStore::addLine(std::string_view text, String& badWord) {
    parseLineText(text, BallotLineLayout(*owner_), parsedLine_, parsedRankings_, badWord_);
    return addParsed(parsedLine_, parsedRankings_.data(), parsedRankings_.size(), badWord_.view(),
                     badWord);
}

LoadStatus BallotStore::addParsed(const ParsedLine& line, const RankingEntry* entries,
                                  std::size_t count, std::string_view word, String& badWord) {
    const LoadStatus status = finishInOrder(line, *owner_);
    if (status != kLoadOk && status != kLoadInvalidBallot) {
        if (status == kLoadBadWord) badWord.assign(word);
        return status;
    }
    const std::uint32_t rankings =
        writeRankings(entries, count, line.id, line.idNumeric ? &line.idNumber : nullptr);
    if (rankings == 0) [[unlikely]]
        return kLoadStoreFull;
    Ballot* ballot = freeSlot();
    ballot->lineStatus = static_cast<std::int8_t>(status);
    const long double value = line.value;
    ballot->value = value;
    ballot->rankings = rankings;
    ballot->flags = pendingIdFlag_;
    ballot->holder = static_cast<std::uint8_t>(entryCandidate(entries[0]));
    ballot->position = line.position;
    // A second entry is compared and not kept; like a valid ballot, an invalid one keyed
    // twice is one ballot and is counted once. A place not taken is handed out again.
    const Placement placement = place(*ballot, line.idKeyed ? &line.idKey : nullptr, pendingId_);
    if (placement.store) keep(ballot, status, value, placement);
    return kLoadOk;
}

LoadStatus BallotStore::storeParsed(Ballot& parsed, const std::vector<RankingEntry>& entries,
                                    std::string_view id) {
    const LoadStatus status = static_cast<LoadStatus>(parsed.lineStatus);
    std::uint32_t number;
    const bool numeric = idAsNumber(id, number);
    parsed.rankings =
        writeRankings(entries.data(), entries.size(), id, numeric ? &number : nullptr);
    if (parsed.rankings == 0) return kLoadStoreFull;
    parsed.flags = static_cast<std::uint8_t>((parsed.flags & ~Ballot::kNumericId) | pendingIdFlag_);
    const Placement placement = place(parsed, nullptr, pendingId_);
    if (!placement.store) return kLoadOk;
    Ballot* ballot = freeSlot();
    *ballot = parsed;
    keep(ballot, status, parsed.value, placement);
    return kLoadOk;
}

void BallotStore::keep(Ballot* ballot, LoadStatus status, long double value,
                       const Placement& placement) {
    ++ballotsUsed_;
    rankingsUsed_ += pendingRankings_;
    if (status == kLoadInvalidBallot) ++invalidCount;
    link(ballot, placement);
    if (status == kLoadOk) {
        ++validCount;
        totalValue += value;
        Clock& clock = owner_->context().clock();
        int r1 = clock.nextRandom();
        int r2 = clock.nextRandom();
        ballot->randomKey =
            static_cast<std::uint32_t>(r1) * 32767u + static_cast<std::uint32_t>(r2);
    }
}

void BallotStore::addKeying(Ballot& ballot) {
    if (ballot.entries + 1 < Ballot::kManyKeyings) {
        ++ballot.entries;
        return;
    }
    std::uint64_t& count = manyKeyings_[&ballot];
    if (ballot.entries != Ballot::kManyKeyings) {
        ballot.entries = Ballot::kManyKeyings;
        count = Ballot::kManyKeyings;
    } else if (count != UINT64_MAX) {
        ++count;
    }
}

bool BallotStore::insertBallot(BallotNumber number) {
    Ballot* ballot = at(number);
    const BallotId id = ballot->id(rankingsView());
    const Placement placement = place(*ballot, nullptr, id.c_str());
    if (!placement.store) return false;
    --recordsOut_;
    link(ballot, placement);
    return true;
}

// The step-by-step search along the sorted list, from the search start.
BallotStore::Search BallotStore::walk(const char* id) const {
    Ballot* p = (secondEntry && lastMatch != nullptr) ? lastMatch : searchStart;
    const RankingsView view = rankingsView();
    const BallotId start = p->id(view);
    int c = compareIds(id, start.c_str());
    Search s;
    for (;;) {
        if (c > 0) {
            Ballot* following = next(p);
            if (following == nullptr) {
                s = {p, false, p};
                break;
            }
            const BallotId followingId = following->id(view);
            int d = compareIds(id, followingId.c_str());
            if (d < 0) {
                s = {p, false, p};
                break;
            }
            if (d == 0) {
                s = {following, true, p};
                break;
            }
            p = following;
            c = d;
        } else if (c < 0) {
            Ballot* before = prev(p);
            if (before == nullptr) {
                s = {nullptr, false, p};
                break;
            }
            const BallotId beforeId = before->id(view);
            int d = compareIds(id, beforeId.c_str());
            if (d > 0) {
                s = {before, false, p};
                break;
            }
            if (d == 0) {
                s = {before, true, p};
                break;
            }
            p = before;
            c = d;
        } else {
            s = {p, true, p};
            break;
        }
    }
    s.plain = !s.standing->isPart() && !s.standing->isPromoted();
    return s;
}

// The same answer as walk(), from the ID index: walking forward reaches the first ballot of a
// run of equal IDs, walking backward the last; a miss lands after the last smaller ID. The
// list is in ID order, so the ballot the walk would stand on is always there: beside the
// search start's side of the position.
BallotStore::Search BallotStore::lookUp(const char* id, const IdIndex::Prekey* pre,
                                        IdIndex::Search& indexed) const {
    const IdIndex::Key key = pre != nullptr ? index_.keyOf(*pre, id) : index_.keyOf(id);
    index_.prefetch(key);  // while the search start is compared
    Ballot* p = (secondEntry && lastMatch != nullptr) ? lastMatch : searchStart;
    const int c = compareIds(id, p == matchSpelled_ ? matchId_.text : startIdOf(*p));
    Search s;
    if (c == 0) {
        indexed = IdIndex::Search{key};
        s = {p, true, p};
    } else {
        Ballot* beforeLast = nullptr;
        IdIndex::Hit hit;
        if (index_.findHit(key, hit, &beforeLast, indexed)) {
            if (c > 0) {
                s.position = hit.first;
                if (partsLinked_ != 0) s.standing = prev(hit.first);
            } else {
                s.position = hit.last;
                if (partsLinked_ != 0) s.standing = next(s.position);
            }
            s.found = true;
        } else {
            s.position = beforeLast;
            if (partsLinked_ != 0)
                s.standing = c > 0 ? s.position : (s.position ? next(s.position) : first_);
        }
    }
    // Without parts in the list every ballot is plain, and the one stood on is not read.
    s.plain = partsLinked_ == 0 ||
              (s.standing != nullptr && !s.standing->isPart() && !s.standing->isPromoted());
    return s;
}

[[gnu::always_inline]] inline BallotStore::Placement BallotStore::place(const Ballot& ballot,
                                                                        const IdIndex::Prekey* pre,
                                                                        const char* idText) {
    Placement p;
    if (first_ == nullptr) return p;
    if (!sorted) {
        p.position = last_;
        return p;
    }
    p.indexed = indexActive_;
    const char* id = idText;
    const Search s = indexActive_ ? lookUp(id, pre, p.index) : walk(id);
    if (s.found)
        searchesSinceFound_ = 0;
    else if (searchesSinceFound_ <= kFoundLately)
        ++searchesSinceFound_;
    if (s.plain) {
        if (doubleEntry) {
            lastMatch = s.position;
            matchSpelled_ = nullptr;
            if (s.found) {
                const std::size_t n = std::strlen(id);
                if (n < sizeof matchId_.text) {
                    std::memcpy(matchId_.text, id, n + 1);
                    matchSpelled_ = s.position;
                }
            }
        } else {
            p.startHere = true;
        }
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
    const BallotNumber number = numberOf(ballot);
    if (position == nullptr) {
        ballot->prevInStore = 0;
        ballot->nextInStore = first_ != nullptr ? numberOf(first_) : 0;
        if (first_ != nullptr) first_->prevInStore = number;
        first_ = ballot;
        if (last_ == nullptr) last_ = ballot;
    } else {
        ballot->prevInStore = numberOf(position);
        ballot->nextInStore = position->nextInStore;
        if (position->nextInStore != 0)
            at(position->nextInStore)->prevInStore = number;
        else
            last_ = ballot;
        position->nextInStore = number;
    }
    if (wasEmpty || placement.startHere) searchStart = ballot;
    if (ballot->isPart() || ballot->isPromoted()) ++partsLinked_;
    if (indexActive_ && !sorted) indexActive_ = false;  // the list may leave ID order
    if (indexActive_) {
        if (placement.indexed) {
            // The search's key holds the ID where the ballot keeps it: place() was given it.
            index_.add(placement.index, ballot, position);
        } else {
            const BallotId id = ballot->id(rankingsView());
            index_.add(id.c_str(), ballot, position);
        }
    }
}

void BallotStore::unlink(Ballot* ballot) {
    Ballot* before = prev(ballot);
    Ballot* following = next(ballot);
    if (before != nullptr)
        before->nextInStore = ballot->nextInStore;
    else
        first_ = following;
    if (following != nullptr)
        following->prevInStore = ballot->prevInStore;
    else
        last_ = before;
    ballot->nextInStore = ballot->prevInStore = 0;
}

void BallotStore::linkBefore(Ballot* ballot, Ballot* before) {
    const BallotNumber number = numberOf(ballot);
    if (before == nullptr) {
        ballot->nextInStore = 0;
        ballot->prevInStore = last_ != nullptr ? numberOf(last_) : 0;
        if (last_ != nullptr)
            last_->nextInStore = number;
        else
            first_ = ballot;
        last_ = ballot;
        return;
    }
    ballot->nextInStore = numberOf(before);
    ballot->prevInStore = before->prevInStore;
    if (Ballot* earlier = prev(before); earlier != nullptr)
        earlier->nextInStore = number;
    else
        first_ = ballot;
    before->prevInStore = number;
}
