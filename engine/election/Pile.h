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
#include <utility>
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
    Pile(Pile&& other) noexcept { *this = std::move(other); }
    Pile& operator=(Pile&& other) noexcept {
        if (this == &other) return *this;
        // The chunks move with their arrays, so the last chunk's address stays good.
        chunks_ = std::move(other.chunks_);
        last_ = other.last_;
        size_ = other.size_;
        other.chunks_.clear();
        other.last_ = nullptr;
        other.size_ = 0;
        return *this;
    }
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
    BallotNumber back() const { return last_[(size_ - 1) & (kChunk - 1)]; }

    // The count appends a slot to one of many piles for every ballot it moves: the chunk the
    // next slot goes to is at hand beside the size, so an append reads the pile's own fields
    // and writes the slot, and the table of chunks is read only at a chunk's edge.
    void push_back(BallotNumber ballot) {
        const std::size_t at = size_ & (kChunk - 1);
        if (at == 0) {
            if ((size_ >> kChunkBits) == chunks_.size())
                chunks_.push_back(std::make_unique_for_overwrite<BallotNumber[]>(kChunk));
            last_ = chunks_[size_ >> kChunkBits].get();
        }
        last_[at] = ballot;
        ++size_;
    }
    // Drops the last slot; a chunk two past the last slot in use is freed, so a pile that
    // shrinks gives its room back without freeing and taking a chunk at every step across a
    // chunk's edge.
    void pop_back() {
        --size_;
        if (chunks_.size() > (size_ >> kChunkBits) + 2) chunks_.pop_back();
        if ((size_ & (kChunk - 1)) == 0)
            last_ = size_ != 0 ? chunks_[(size_ - 1) >> kChunkBits].get() : nullptr;
    }
    // Empties the pile and frees its room.
    void clear() {
        std::vector<std::unique_ptr<BallotNumber[]>>().swap(chunks_);
        last_ = nullptr;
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
    // The chunk of the last slot (slot size_ - 1); nullptr when the pile is empty.
    BallotNumber* last_ = nullptr;
    std::size_t size_ = 0;
};
