// IdIndex: the ballot IDs of a sorted store in ID order (A-Z taken as a-z), each with the
// first and last ballot of its run of equal IDs in the list.
//
// Entries sit in sorted blocks of a few hundred, each with the first eight folded bytes of
// its ID as a number, so most comparisons need neither the ballot nor the whole ID.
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
    std::size_t size() const { return size_; }

private:
    struct Entry {
        std::uint64_t prefix;
        Run run;  // the entry's ID is that of run.first
    };
    struct Place {
        std::size_t block;
        std::size_t offset;  // of the first entry not below the ID
        bool found;
    };
    Place locate(const char* id, std::uint64_t prefix) const;

    static constexpr std::size_t kBlockMax = 512;
    std::vector<std::unique_ptr<std::vector<Entry>>> blocks_;
    std::vector<std::uint64_t> blockLastPrefix_;  // prefix of each block's last entry
    std::size_t size_ = 0;
};
