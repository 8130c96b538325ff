// IdIndex: the ballot IDs of a sorted store in ID order (A-Z taken as a-z), each with the
// first and last ballot of its run of equal IDs in the list.
//
// A hash table of the folded IDs answers whether an ID is stored in one probe or two, so a
// second keying in any order finds its first entry without a search. Each slot holds the
// hash and the first eight folded bytes of its ID: a slot that is not the ID's is told from
// the slot alone, and an ID of fewer than eight bytes is matched without reading any ballot.
// Only an ID not yet stored needs its place in the order: entries sit in sorted blocks of a
// few hundred, each with the same eight-byte prefix, so most comparisons need neither the
// ballot nor the whole ID. A search remembers where a new ID goes, so storing it after a
// miss neither probes nor searches again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Ballot;

class IdIndex {
public:
    struct Run {
        Ballot* first;
        Ballot* last;
    };

    // An ID as the index sees it: its first eight bytes folded, as a big-endian number padded
    // with zeros, and a hash of the whole ID folded.
    struct Key {
        const char* id = "";
        std::uint64_t prefix = 0;
        std::uint32_t hash = 0;
    };
    static Key keyOf(const char* id);
    // The same of an ID's text given by its length (only for asking ahead: key.id is unset).
    static Key keyOf(const char* id, std::size_t n);

    // The outcome of a search: the run found, or where the ID would go.
    struct Search {
        Key key;
        long run = -1;         // in the runs, or -1
        std::size_t slot = 0;  // of the run found
        bool placed = false;   // when no run: block and offset say where the ID goes
        std::size_t block = 0;
        std::size_t offset = 0;  // of the first entry not below the ID
    };
    // What a search found, from its slot: the run's first ballot, and its last when the run
    // holds one ballot (else nullptr: the last is read from the run).
    struct Hit {
        Ballot* first = nullptr;
        Ballot* single = nullptr;
    };

    // Asks for the key's slot ahead of a search.
    void prefetch(const Key& key) const;
    // Asks ahead for the first ballot of the key's run, or with rankings for the rankings of
    // that ballot too (which reads the ballot), when the slot looks like the ID's. Only a
    // hint: it changes nothing and a wrong guess costs only the fetch.
    void prefetchRun(const Key& key, bool rankings) const;
    // The run of this ID, or nullptr; then before is the run of the largest smaller ID
    // (nullptr when there is none). The pointers hold until the next insert. With a search
    // given, it records the outcome for findOrInsert.
    const Run* find(const Key& key, const Run** before = nullptr, Search* search = nullptr) const;
    const Run* find(const char* id, const Run** before = nullptr) const {
        return find(keyOf(id), before);
    }
    // The same, answering a hit from the slot alone where it can.
    bool findHit(const Key& key, Hit& hit, const Run** before, Search& search) const;
    const Run& run(const Search& search) const {
        return runs_[static_cast<std::size_t>(search.run)];
    }
    // Notes a ballot just linked after position (nullptr: at the head): a new ID makes a run
    // of it; a ballot that follows the last of its ID's run becomes that run's last. A search
    // recorded by find() with no change since spares the probe and the search for the place.
    void add(const Search& search, Ballot* ballot, Ballot* position);
    void add(const char* id, Ballot* ballot, Ballot* position) {
        Search s;
        s.key = keyOf(id);
        add(s, ballot, position);
    }
    void clear();
    std::size_t size() const { return runs_.size(); }

    IdIndex() = default;
    ~IdIndex() { clear(); }
    IdIndex(const IdIndex&) = delete;
    IdIndex& operator=(const IdIndex&) = delete;

private:
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t run;  // in runs_; the entry's ID is that of its first ballot
    };
    struct Place {
        std::size_t block;
        std::size_t offset;  // of the first entry not below the ID
    };
    static constexpr std::uint32_t kSeveral = 0x80000000u;  // in Slot::run: a run of several
    struct Slot {
        std::uint64_t prefix;
        Ballot* first;  // the run's first ballot
        std::uint32_t hash;
        std::uint32_t run;  // in runs_, plus 1, with kSeveral; 0: the slot is empty
    };

    int compareEntry(const Key& key, const Entry& e) const;
    // Where the ID belongs among the entries; only for an ID not in the index.
    Place locate(const Key& key) const;
    // The slot of this ID by its hash, or -1.
    long probe(const Key& key) const;
    static std::size_t runOf(const Slot& s) { return (s.run & ~kSeveral) - 1; }
    void addSlot(const Slot& slot);
    void grow();

    static constexpr std::size_t kBlockMax = 512;
    static constexpr std::size_t kBlockStep = 32;  // entries a block grows by
    std::vector<Run> runs_;  // in order of insertion; never moves an entry but on growth
    std::vector<std::unique_ptr<std::vector<Entry>>> blocks_;
    std::vector<std::uint64_t> blockLastPrefix_;  // prefix of each block's last entry
    // The slots, a power of two of them, at most half full, in memory of their own: a table
    // of a million IDs fills tens of megabytes that every search touches at random, so a
    // large one is aligned to 2 MiB for the kernel to back it with huge pages (a probe then
    // misses the TLB far less), and fresh pages come zeroed, which is every slot empty.
    static Slot* mapSlots(std::size_t bytes);
    static void unmapSlots(Slot* slots, std::size_t bytes);
    Slot* slots_ = nullptr;
    std::size_t slotCount_ = 0;
    std::size_t slotBytes_ = 0;
};
