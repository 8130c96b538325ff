// IdIndex: the ballot IDs of a sorted store in ID order (A-Z taken as a-z), each with the
// first and last ballot of its run of equal IDs in the list.
//
// A hash table of the folded IDs answers whether an ID is stored in one probe or two, so a
// second keying in any order finds its first entry without a search. A slot is 16 bytes: the
// run's first ballot and a tag of its ID, which for an ID of fewer than eight bytes is the
// ID itself (its folded bytes), so such an ID is matched without reading any ballot, and for
// a longer one a 64-bit hash, so a slot that is not the ID's is told from the slot alone and
// only the ID's own slot is confirmed by comparing the IDs. The slot's place is a hash of the
// tag, so the table grows without reading a ballot. Only an ID not yet stored needs its place
// in the order: entries sit in sorted blocks of a few hundred, each with the same eight-byte
// prefix, so most comparisons need neither the ballot nor the whole ID. A search remembers
// where a new ID goes, so storing it after a miss neither probes nor searches again. A run
// holds one ballot but without double entry; the last ballot of a longer run is kept aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "election/Ballot.h"

class IdIndex {
public:
    IdIndex() = default;
    ~IdIndex() { clear(); }
    IdIndex(const IdIndex&) = delete;
    IdIndex& operator=(const IdIndex&) = delete;

    // An ID as the index sees it: its first eight bytes folded, as a big-endian number padded
    // with zeros; its tag; and the hash that places its slot.
    struct Key {
        const char* id = "";
        std::uint64_t prefix = 0;
        std::uint64_t tag = 0;
        std::uint32_t hash = 0;
    };
    Key keyOf(const char* id) const;
    // The same of an ID's text given by its length (only for asking ahead: key.id is unset).
    Key keyOf(const char* id, std::size_t n) const;
    // What of a key needs no index, so any thread can make it ahead: the prefix, and for an
    // ID of eight bytes or more the hash of the whole folded ID before the index keeps some
    // of its bits (keepHashBits) for the tag.
    struct Prekey {
        std::uint64_t prefix = 0;
        std::uint64_t hash = 0;
    };
    static Prekey prekeyOf(const char* id, std::size_t n);
    // The key of the ID whose text is id, from its prekey.
    Key keyOf(const Prekey& pre, const char* id) const;

    // The outcome of a search: the slot of the run found, or where the ID would go.
    struct Search {
        Key key;
        bool found = false;
        std::size_t slot = 0;  // of the run found
        bool placed = false;   // when no run: block and offset say where the ID goes
        std::size_t block = 0;
        std::size_t offset = 0;  // of the first entry not below the ID
    };
    // The first and last ballot of the run a search found.
    struct Hit {
        Ballot* first = nullptr;
        Ballot* last = nullptr;
    };

    // Asks for the key's slot ahead of a search.
    void prefetch(const Key& key) const;
    // Asks ahead for the first ballot of the key's run, or with rankings for the rankings of
    // that ballot too (which reads the ballot), when a slot looks like the ID's. Only a hint:
    // it changes nothing and a wrong guess costs only the fetch.
    void prefetchRun(const Key& key, bool rankings) const;
    // The run of this ID, in hit; when there is none, false, and beforeLast (when given) is
    // the last ballot of the run of the largest smaller ID (nullptr when there is none). The
    // search records the outcome for add().
    bool findHit(const Key& key, Hit& hit, Ballot** beforeLast, Search& search) const;
    // Notes a ballot just linked after position (nullptr: at the head): a new ID makes a run
    // of it; a ballot that follows the last of its ID's run becomes that run's last. A search
    // recorded by findHit() with no change since spares the probe and the search for the
    // place.
    void add(const Search& search, Ballot* ballot, Ballot* position);
    void add(const char* id, Ballot* ballot, Ballot* position) {
        Search s;
        s.key = keyOf(id);
        add(s, ballot, position);
    }
    void clear();
    std::size_t size() const { return size_; }

    // For tests: only these bits of every hash are kept (0: all IDs share one place and
    // every ID of eight bytes or more one tag), so the comparisons behind the slots are
    // what tells IDs apart. Set before the first ID is added.
    void keepHashBits(std::uint64_t mask) { hashMask_ = mask; }
    // The blocks the indexed ballots' rankings references name (their IDs lie there).
    void readRankings(RankingsView rankings) { rankings_ = rankings; }

private:
    struct Entry {
        std::uint64_t prefix;
        Ballot* first;  // the first ballot of the entry's run, whose ID it is
    };
    struct Place {
        std::size_t block;
        std::size_t offset;  // of the first entry not below the ID
    };
    struct Slot {
        std::uint64_t tag;
        Ballot* first;  // the run's first ballot; nullptr: the slot is empty
    };

    RankingsView rankings_;

    std::uint32_t hashOfTag(std::uint64_t tag) const;
    int compareEntry(const Key& key, const Entry& e) const;
    // compareIds of id and the ballot's ID, from the byte from on (both are that long).
    [[gnu::noinline]] int compareWithBallot(const char* id, const Ballot& ballot,
                                            std::size_t from) const;
    // Where the ID belongs among the entries; only for an ID not in the index.
    Place locate(const Key& key) const;
    // The slot of this ID, or -1.
    long probe(const Key& key) const;
    Ballot* lastOf(Ballot* first) const {
        if (lastOfLonger_.empty()) return first;
        const auto it = lastOfLonger_.find(first);
        return it == lastOfLonger_.end() ? first : it->second;
    }
    void addSlot(const Slot& slot);
    void grow();

    static constexpr std::size_t kBlockMax = 512;
    static constexpr std::size_t kBlockStep = 32;  // entries a block grows by
    std::size_t size_ = 0;                         // of runs
    std::vector<std::unique_ptr<std::vector<Entry>>> blocks_;
    std::vector<std::uint64_t> blockLastPrefix_;  // prefix of each block's last entry
    // The last ballot of each run of more than one, by its first.
    std::unordered_map<const Ballot*, Ballot*> lastOfLonger_;
    std::uint64_t hashMask_ = ~std::uint64_t{0};
    // The slots, a power of two of them, at most half full, in memory of their own: a table
    // of a million IDs fills tens of megabytes that every search touches at random, so a
    // large one is aligned to 2 MiB for the kernel to back it with huge pages (a probe then
    // misses the TLB far less), and fresh pages come zeroed, which is every slot empty.
    static Slot* mapSlots(std::size_t bytes);
    static void unmapSlots(Slot* slots, std::size_t bytes);
    static void faultInSlots(Slot* slots, std::size_t bytes);
    Slot* slots_ = nullptr;
    std::size_t slotCount_ = 0;
    std::size_t slotBytes_ = 0;
};
