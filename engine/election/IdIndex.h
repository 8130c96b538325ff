// IdIndex: the ballot IDs of a sorted store in ID order (A-Z taken as a-z), each with the
// first and last ballot of its run of equal IDs in the list.
//
// A hash table of the folded IDs answers whether an ID is stored in one probe or two, so a
// second keying in any order finds its first entry without a search. Only an ID not yet
// stored needs its place in the order: entries sit in sorted blocks of a few hundred, each
// with the first eight folded bytes of its ID as a number, so most comparisons need neither
// the ballot nor the whole ID.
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

    // The run of this ID, or nullptr; then before is the run of the largest smaller ID
    // (nullptr when there is none). The pointers hold until the next insert.
    const Run* find(const char* id, const Run** before = nullptr) const;
    // The run of this ID; when there is none, one is made of run.
    Run* findOrInsert(const char* id, Run run);
    void clear();
    std::size_t size() const { return runs_.size(); }

private:
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t run;  // in runs_; the entry's ID is that of its first ballot
    };
    struct Place {
        std::size_t block;
        std::size_t offset;  // of the first entry not below the ID
    };
    struct Slot {
        std::uint32_t hash;
        std::uint32_t run;  // in runs_, plus 1; 0: the slot is empty
    };

    int compareEntry(const char* id, std::uint64_t prefix, const Entry& e) const;
    // Where the ID belongs among the entries; only for an ID not in the index.
    Place locate(const char* id, std::uint64_t prefix) const;
    // The run of this ID by its hash, or -1.
    long probe(const char* id, std::uint32_t hash) const;
    void addSlot(std::uint32_t hash, std::uint32_t run);
    void grow();

    static constexpr std::size_t kBlockMax = 512;
    static constexpr std::size_t kBlockStep = 32;  // entries a block grows by
    std::vector<Run> runs_;  // in order of insertion; never moves an entry but on growth
    std::vector<std::unique_ptr<std::vector<Entry>>> blocks_;
    std::vector<std::uint64_t> blockLastPrefix_;  // prefix of each block's last entry
    std::vector<Slot> slots_;                     // a power of two, at most half full
};
