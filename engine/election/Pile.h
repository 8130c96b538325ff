// Pile: the slots of a candidate's ballots, by number, in order of receipt, kept in chunks of a
// fixed size. A pile that grows never copies its slots and never holds an old and a new array at
// once, and it keeps at most one chunk of room it does not use: piles that grow by doubling hold up
// to twice their ballots' slots, most of all while the count passes the ballots of a defeated
// candidate on to the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

// A stored ballot is known by its number: 32 bits that its store resolves to the record
// (BallotStore::at), 0 for none. The store's list links, a part's parent and the piles' slots
// are numbers, half the size of pointers.
using BallotNumber = std::uint32_t;

class Pile {
public:
    static constexpr std::size_t kChunkBits = 10;
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;  // slots in a chunk

    Pile() = default;
    Pile(Pile&&) noexcept = default;
    Pile& operator=(Pile&&) noexcept = default;
    Pile(const Pile& other) { *this = other; }
    Pile& operator=(const Pile& other) {
        if (this == &other) return *this;
        clear();
        for (BallotNumber b : other) push_back(b);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    BallotNumber operator[](std::size_t i) const {
        return chunks_[i >> kChunkBits][i & (kChunk - 1)];
    }
    BallotNumber& operator[](std::size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    BallotNumber back() const { return (*this)[size_ - 1]; }

    void push_back(BallotNumber ballot) {
        if ((size_ >> kChunkBits) == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<BallotNumber[]>(kChunk));
        (*this)[size_++] = ballot;
    }
    // Drops the last slot; a chunk two past the last slot in use is freed, so a pile that
    // shrinks gives its room back without freeing and taking a chunk at every step across a
    // chunk's edge.
    void pop_back() {
        --size_;
        if (chunks_.size() > (size_ >> kChunkBits) + 2) chunks_.pop_back();
    }
    // Empties the pile and frees its room.
    void clear() {
        std::vector<std::unique_ptr<BallotNumber[]>>().swap(chunks_);
        size_ = 0;
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = BallotNumber;
        using difference_type = std::ptrdiff_t;
        using pointer = BallotNumber const*;
        using reference = BallotNumber;
        const_iterator(const Pile& pile, std::size_t i) : pile_(&pile), i_(i) {}
        BallotNumber operator*() const { return (*pile_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const Pile* pile_;
        std::size_t i_;
    };
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size_); }

private:
    std::vector<std::unique_ptr<BallotNumber[]>> chunks_;
    std::size_t size_ = 0;
};
