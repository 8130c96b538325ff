// BallotStore: every ballot of an election in one doubly linked list, in file order or, when
// sorting is on, in ID order with the double-entry comparison of second keyings.
//
// Stored ballots, their rankings and their IDs live in large blocks owned by the store; a ballot
// line is parsed straight into the next free place of the ballot blocks. Every place of the
// ballot blocks has a number (Ballot.h, BallotNumber) that the store resolves with two loads:
// the block's from a table, then the place in it. Part ballots made by the count, and parts
// promoted to ballots of their own, take places of the same blocks, so piles and the list
// hold them by number like every other ballot; a place given back is handed out again.
// While sorting stays on from the first ballot, an ordered index of the IDs answers every
// search with the same position the step-by-step walk along the list would reach, so a
// million keyings stay fast; if sorting is switched on later, or the list is rearranged, the
// walk itself is used.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "election/Ballot.h"
#include "election/BallotLineParser.h"
#include "election/IdIndex.h"
#include "election/KeywordCodes.h"
#include "foundation/BlockAhead.h"
#include "foundation/ReportFile.h"
#include "foundation/Status.h"
#include "foundation/String.h"

class Election;

// The store stands in cache lines of its own: its counts change with every ballot stored, and
// the candidates' code tables just before it in the election are read by every parse thread
// at the same time (a shared line would pass back and forth between the cores on each ballot).
class alignas(64) BallotStore {
public:
    BallotStore();
    ~BallotStore();
    BallotStore(const BallotStore&) = delete;
    BallotStore& operator=(const BallotStore&) = delete;

    void setOwner(Election* owner) { owner_ = owner; }

    // Parses one ballot line and stores it, or refuses it. Returns kLoadOk when the ballot was
    // stored or taken as a second entry of a stored one (an invalid ballot too: it is stored
    // and counted as invalid), else the status that refuses the line (kLoadBadWord with the
    // unrecognised word in badWord, kLoadIdTooLong, kLoadVaryingValues, ...).
    LoadStatus addLine(std::string_view text, String& badWord);
    // The same, for callers that need no word.
    LoadStatus addLine(std::string_view text);
    // The same for a line parsed already (parseLineText), in file order: the varying-values
    // check, then storing. entries are its rankings, count of them with the end entry; word
    // is the line's unrecognised word.
    LoadStatus addParsed(const ParsedLine& line, const RankingEntry* entries, std::size_t count,
                         std::string_view word, String& badWord);
    // Stores a ballot made elsewhere (a ballot file's): parsed.lineStatus is kLoadOk or
    // kLoadInvalidBallot, entries its rankings ended by the end entry. Counted like a ballot
    // line. Its ID is id. kLoadOk, or kLoadStoreFull when the ranking blocks have no room.
    LoadStatus storeParsed(Ballot& parsed, const std::vector<RankingEntry>& entries,
                           std::string_view id);

    // Links a ballot of the store's places that is not in the list (a promoted part) into
    // it, in ID order when sorting is on. False when it was taken as a second entry of a
    // stored ID (then it stays out of the list).
    bool insertBallot(BallotNumber number);

    // What the ballots' rankings references name: the ranking blocks, and kNoRankings. It
    // stays good for the store's life, however many blocks are added.
    RankingsView rankingsView() const { return RankingsView(blockTable_.get()); }

    // The ballot of a number (not 0, not a place given back).
    Ballot* at(BallotNumber number) const {
#ifndef NDEBUG
        checkNumber(number);
#endif
        return place(number);
    }
    // The number of a ballot in the store's places: the block's header, at the start of the
    // huge page the record lies in, holds the block's index.
    static BallotNumber numberOf(const Ballot* ballot) {
        const auto address = reinterpret_cast<std::uintptr_t>(ballot);
        const std::uintptr_t base = address & ~std::uintptr_t{kHugePage - 1};
        const auto* header = reinterpret_cast<const BlockHeader*>(base);
        return static_cast<BallotNumber>(header->index << kPlaceBits |
                                         (address - base) / sizeof(Ballot));
    }

    // The list: the first and the last ballot, and a ballot's neighbours; nullptr at the ends.
    Ballot* first() const { return first_; }
    Ballot* last() const { return last_; }
    Ballot* next(const Ballot* ballot) const {
        return ballot->nextInStore != 0 ? at(ballot->nextInStore) : nullptr;
    }
    Ballot* prev(const Ballot* ballot) const {
        return ballot->prevInStore != 0 ? at(ballot->prevInStore) : nullptr;
    }

    // A place for a ballot out of the list, a copy of from (a part, or a test's ballot);
    // freeRecord gives it back. Its number is returned.
    BallotNumber newRecord(const Ballot& from);
    void freeRecord(BallotNumber number);
    // Places handed out by newRecord, not given back and not linked into the list (for tests).
    std::size_t recordsOut() const { return recordsOut_; }

    // The parts of ballots split over equally ranked candidates. allocateParts makes room
    // for n parts of ballot (its earlier parts have been detached by then); addPart makes a
    // part of the ballot numbered parent worth its value / divisor in candidate's pile and
    // returns its number; detachPart takes part out of its parent's parts (the last part
    // takes its place) and gives its place back unless keep is set; addShareToParts adds
    // share to the value of each part whose holder still takes ballots.
    void allocateParts(Ballot& ballot, int n);
    BallotNumber addPart(BallotNumber parent, int divisor, Candidate& candidate);
    void detachPart(Ballot& parent, BallotNumber part, bool keep);
    void addShareToParts(const Ballot& parent, long double share,
                         const CandidateCollection& candidates);
    int partsCount(const Ballot& ballot) const {
        return ballot.isPart() || ballot.link == 0 ? 0 : partsLists_[ballot.link].count;
    }
    BallotNumber part(const Ballot& ballot, int i) const {
        return partsLists_[ballot.link].parts[static_cast<std::size_t>(i)];
    }

    // List surgery for randomization; the ID index is dropped, as the order is no longer
    // that of the IDs.
    void unlink(Ballot* ballot);
    void linkBefore(Ballot* ballot, Ballot* before);  // before == nullptr: at the end
    void dropIndex() { indexActive_ = false; }
    // For tests: the bits of the ID index's hashes kept (IdIndex::keepHashBits), before the
    // first ballot is stored.
    void keepIdHashBits(std::uint64_t mask) { index_.keepHashBits(mask); }
    // For tests: the ranking blocks the store takes at most (fewer than a reference names),
    // before the first ballot is stored.
    void limitRankingBlocks(std::size_t n) {
        if (n < maxRankingBlocks_) maxRankingBlocks_ = n;
    }
    // The ranking blocks taken so far.
    std::size_t rankingBlockCount() const { return rankingBlocks_.size(); }
    // For tests: the first count ranking blocks hold entries entries each (a ballot of more
    // takes a block its size), before the first ballot is stored; the large blocks follow.
    void useSmallRankingBlocks(std::size_t entries, std::size_t count) {
        smallRankingBlock_ = entries < 1                    ? 1
                             : entries > kLargeRankingBlock ? kLargeRankingBlock
                                                            : entries;
        smallRankingBlocks_ = count;
    }

    // How often a stored ballot's ID was keyed (double entry), exact for any count.
    std::uint64_t keyings(const Ballot& ballot) const {
        if (ballot.entries != Ballot::kManyKeyings) return ballot.entries;
        const auto it = manyKeyings_.find(&ballot);
        return it != manyKeyings_.end() ? it->second : ballot.entries;
    }
    // One keying more of a stored ballot's ID.
    void addKeying(Ballot& ballot);

    // False while no ballot stored so far ranks two choices equally: then none can be split
    // into parts.
    bool mayHoldParts() const { return tiesStored_; }

    // The load is over: the ballot block made ready ahead, if there is one, is given back and
    // its helper thread ends. Storing more ballots later still works.
    void loadEnded() {
        ballotAhead_.finish();
        rankingAhead_.finish();
    }

    // Asks ahead for what storing a ballot of this ID will read from the ID index, in three
    // steps as the ballot comes nearer: distance 2 (furthest) the slot, 1 the run's first
    // ballot, 0 its rankings. Changes nothing; without the index it does nothing. The run
    // is asked for only while the lines stored of late found stored IDs: a first keying
    // would find none.
    void lookAhead(const ParsedLine& line, int distance) const {
        if (!indexActive_ || !sorted || first_ == nullptr) return;
        if (distance < 2 && searchesSinceFound_ > kFoundLately) return;
        const IdIndex::Key key = line.idKeyed ? index_.keyOf(line.idKey, nullptr)
                                              : index_.keyOf(line.id.data(), line.id.size());
        if (distance >= 2)
            index_.prefetch(key);
        else
            index_.prefetchRun(key, distance == 0);
    }

    std::int32_t validCount = 0;
    long double totalValue = 0.0L;
    std::int32_t invalidCount = 0;
    std::int32_t mismatchCount = 0;
    bool sorted = true;
    Ballot* searchStart = nullptr;
    Ballot* lastMatch = nullptr;
    bool randomized = false;
    ReportFile ballotOut;
    bool doubleEntry = true;
    bool secondEntry = false;

private:
    struct Search {
        Ballot* position = nullptr;  // the match, or the ballot the new one follows (none: head)
        bool found = false;
        Ballot* standing = nullptr;  // the ballot the walk last stood on
        bool plain = false;          // standing is there and is neither a part nor promoted
    };

    Search walk(const char* id) const;
    // The walk's answer from the ID index; indexed records the index's own search, which
    // link() takes up. pre, when given, is the ID's prekey.
    Search lookUp(const char* id, const IdIndex::Prekey* pre, IdIndex::Search& indexed) const;
    struct Placement {
        bool store = true;           // false: taken as a second entry of a stored ID
        Ballot* position = nullptr;  // the ballot the new one follows; none: the head
        bool startHere = false;      // the search start moves to the new ballot
        bool indexed = false;        // index holds the search that found the place
        IdIndex::Search index;
    };
    // Decides where a ballot with this ID goes, and compares a second entry. pre, when given,
    // is the prekey of the ballot's ID, and idText the text of its ID, known already.
    // Inline in BallotStore.cpp, its only user: it runs for every ballot line stored.
    inline Placement place(const Ballot& ballot, const IdIndex::Prekey* pre, const char* idText);
    // The text of the ID of the ballot a search starts from. The start stays the same ballot
    // for many lines in a row, so its ID is made once for them: the text is kept with the
    // rankings reference it was made from, which names one ID for the store's life.
    const char* startIdOf(const Ballot& ballot) const {
        if (!startIdKnown_ || ballot.rankings != startIdRankings_ ||
            ballot.numericId() != startIdNumeric_) {
            startId_ = ballot.id(rankingsView());
            startIdRankings_ = ballot.rankings;
            startIdNumeric_ = ballot.numericId();
            startIdKnown_ = true;
        }
        return startId_.c_str();
    }
    void link(Ballot* ballot, const Placement& placement);
    // The next free place in the ballot blocks, a default ballot; it is taken by keep().
    Ballot* freeSlot();
    // Takes the free place ballot stands in, and the room writeRankings filled for it: links
    // it in and counts it. value is the ballot's, as the caller knows it: read back from the
    // ballot just written, it would wait on its own stores.
    void keep(Ballot* ballot, LoadStatus status, long double value, const Placement& placement);
    // Room for n entries at the end of the ranking blocks, not yet taken; nullptr when every
    // block a reference can name is taken.
    RankingEntry* rankingsRoom(std::size_t n);
    // Writes a ballot's rankings (count entries with the end entry) and its ID into the next
    // free room of the ranking blocks, for keep() to take; a later call reuses the room. The
    // ID is kept as the number *number when that is given (idAsNumber found it in id).
    // Returns their reference, or 0 (written nowhere) when the blocks are full.
    std::uint32_t writeRankings(const RankingEntry* entries, std::size_t count, std::string_view id,
                                const std::uint32_t* number);

    Election* owner_ = nullptr;
    Ballot* first_ = nullptr;
    Ballot* last_ = nullptr;
    bool indexActive_ = true;
    IdIndex index_;
    // Parts and promoted parts ever linked into the list: while there are none, no ballot a
    // search stands on needs to be read to know it is neither.
    std::size_t partsLinked_ = 0;
    // The parts lists of split ballots, at the index their link holds (index 0 unused).
    struct PartsList {
        std::unique_ptr<BallotNumber[]> parts;
        std::uint8_t capacity = 0;
        std::uint8_t count = 0;
    };
    std::vector<PartsList> partsLists_;
    BallotNumber freeRecords_ = 0;  // the places given back, linked by nextInStore
    std::size_t recordsOut_ = 0;
#ifndef NDEBUG
    void checkNumber(BallotNumber number) const;
#endif
    // The ID of the last match as the second entry that matched it spelled it (the same but
    // for letter case), so the next search compares with it without reading the ballot.
    const Ballot* matchSpelled_ = nullptr;
    BallotIdBuffer matchId_;
    // What startIdOf made last.
    mutable BallotId startId_;
    mutable std::uint32_t startIdRankings_ = 0;
    mutable bool startIdNumeric_ = false;
    mutable bool startIdKnown_ = false;
    // The keyings of the IDs keyed kManyKeyings times or more, which their byte cannot hold.
    std::unordered_map<const Ballot*, std::uint64_t> manyKeyings_;
    // Searches since the last that found its ID (at most one more than kFoundLately).
    static constexpr std::uint32_t kFoundLately = 64;
    std::uint32_t searchesSinceFound_ = 0;

    // A ballot block fills 2 MiB and is aligned to it, so the kernel can back each block
    // after the first with one huge page: the load takes one page fault a block in place of
    // 512, and the count's walks along piles, whose ballots lie across every block, miss the
    // TLB far less. The first block takes ordinary pages, so a small election touches only
    // the pages its ballots fill.
    //
    // Number n is place n % 2^kPlaceBits of block n >> kPlaceBits: the numbers of a block
    // leave a gap past its last place, and a number is resolved with a shift, a mask and one
    // load from the table of blocks. Place 0 of each block holds the block's header, so
    // number 0 is never a ballot's. 16 bits of places and 16 of blocks number 2.4 billion
    // ballots.
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kBallotBlock = kHugePage / sizeof(Ballot);
    static constexpr std::size_t kBallotBlockBytes = kHugePage;
    static constexpr unsigned kPlaceBits = 16;
    static constexpr std::size_t kMaxBallotBlocks = std::size_t{1} << (32 - kPlaceBits);
    static_assert(kBallotBlock <= std::size_t{1} << kPlaceBits);
    Ballot* place(BallotNumber number) const {
        return ballotBlocks_[number >> kPlaceBits].get() +
               (number & ((BallotNumber{1} << kPlaceBits) - 1));
    }
    struct BlockHeader {
        std::uint32_t index;
    };
    static_assert(sizeof(BlockHeader) <= sizeof(Ballot));
    // Ballot blocks are raw storage: a place is constructed when it is handed out, so a block
    // is neither zeroed nor touched before its ballots are read.
    struct RawDelete {
        void operator()(Ballot* p) const { ::operator delete (p, std::align_val_t{kHugePage}); }
    };
    std::vector<std::unique_ptr<Ballot, RawDelete>> ballotBlocks_;
    std::size_t ballotsUsed_ = kBallotBlock;  // places of the last block in use, its header's too
    // The next block is made ready on a helper thread while this one fills (the kernel clears
    // each page as it is first written): from half way through the first block, so a small
    // election never asks for one. freeSlot() takes the slow way at ballotMark_.
    std::size_t ballotMark_ = kBallotBlock;
    BlockAhead ballotAhead_{kBallotBlockBytes, kHugePage, true};
    void reachBallotMark();
    // The rankings fill blocks of their own: the first two of kRankingBlock entries from the
    // heap, so a small election stays small, then blocks of 2 MiB made ready ahead like the
    // ballot blocks, on huge pages where the kernel has them (the load faults a page in once
    // a block, and the count's walks along the rankings of every ballot it moves miss the TLB
    // far less). The next large block is asked for as the second small one is taken.
    static constexpr std::size_t kRankingBlock = 65536;
    static constexpr std::size_t kSmallRankingBlocks = 2;
    static constexpr std::size_t kLargeRankingBlock = kHugePage / sizeof(RankingEntry);
    std::size_t smallRankingBlock_ = kRankingBlock;
    std::size_t smallRankingBlocks_ = kSmallRankingBlocks;
    static_assert(kLargeRankingBlock <= std::size_t{RankingsView::kOffsetMask} + 1,
                  "a reference names every entry of a large block");
    struct RankingsDelete {
        bool large = false;  // from rankingAhead_, not new[]
        void operator()(RankingEntry* p) const {
            if (large)
                ::operator delete (p, std::align_val_t{kHugePage});
            else
                delete[] p;
        }
    };
    std::vector<std::unique_ptr<RankingEntry, RankingsDelete>> rankingBlocks_;
    // The blocks as references name them: kNoRankings, then rankingBlocks_ in order. Its
    // place never moves, so a view of it taken early sees every block added later.
    std::unique_ptr<const RankingEntry*[]> blockTable_;
    std::size_t maxRankingBlocks_ = RankingsView::kMaxBlocks - 1;
    std::uint32_t blockReference_ = 0;  // the reference of the last block's first entry
    BlockAhead rankingAhead_{kHugePage, kHugePage, true};
    // False when the store holds maxRankingBlocks_ blocks already.
    bool newRankingBlock(std::size_t n);
    std::size_t rankingsUsed_ = 0;
    std::size_t rankingsCapacity_ = 0;
    std::size_t pendingRankings_ = 0;  // the entries writeRankings filled last
    const char* pendingId_ = nullptr;  // the text of the ID it wrote after them
    std::uint8_t pendingIdFlag_ = 0;   // Ballot::kNumericId when it wrote the ID as a number
    BallotIdBuffer pendingIdText_;     // the text of an ID it wrote as a number
    bool tiesStored_ = false;          // some ballot written ranks two choices equally

    // Scratch of the parse, reused for every line.
    ParsedLine parsedLine_;
    std::vector<RankingEntry> parsedRankings_;
    String badWord_;
};
