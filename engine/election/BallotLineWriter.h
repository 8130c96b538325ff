// BallotLineWriter: the ballot lines of the files the program writes as election files
// (finpiles.out and ballot.out), written so that reading the file back gives the same
// ballots: the same IDs, whatever characters they hold, the same rankings, and invalid
// ballots invalid again.
//
// An ordinary ballot is written in the plain form of its file. A line whose ID begins with
// "#", "." or a blank would read as a comment, a directive or a shorter ID: it starts with a
// separator, which the reader skips. A ballot whose ID is empty, or whose ID or codes hold a
// separator of the default layout, is written after a .BALLOT-FORMAT-SEPS line (and, for an
// empty ID, a .BALLOT-FORMAT-FIELDS line without an ID field) that lets its line read back
// whole; finish() puts the plain layout back. An invalid ballot whose rankings would read back
// as a valid ballot ends in a blank choice (", ,"), which makes it invalid under any rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "election/Ballot.h"
#include "election/ElectionRules.h"

class CandidateCollection;

// The bytes of a report being formatted: lines are written straight into it through a
// pointer, and the whole is handed on in big blocks.
class LineBuffer {
public:
    // Room for at least n more bytes at end(); what was written stays.
    char* reserve(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    // The bytes up to at (written after reserve) now belong to the buffer.
    void commit(char* at) { size_ = static_cast<std::size_t>(at - data_.get()); }
    void append(std::string_view text);
    void truncate(std::size_t size) { size_ = size < size_ ? size : size_; }
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    void grow(std::size_t n);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class BallotLineWriter {
public:
    enum class Form {
        // finpiles.out: "ID) A, B = C", read with the default layout.
        kPiles,
        // ballot.out: "ID,000042,A,B=C", read with
        // .BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA SORT-ORDER RANKINGS-ALPHA.
        kRandomized,
    };

    // rankings: the blocks the ballots' rankings lie in (their store's); rules: the rules the
    // file is read back under (they decide which invalid ballots would read back as valid
    // ones); markAllInvalid marks every invalid ballot that has rankings.
    BallotLineWriter(Form form, const CandidateCollection& candidates, RankingsView rankings,
                     const ElectionRules& rules, bool markAllInvalid);

    // Appends the ballot's line, after any directive lines it needs; serial is written in
    // the kRandomized form only.
    void append(const Ballot& ballot, unsigned long serial, LineBuffer& out);
    // Appends the directive lines that put the plain layout back, when it was changed.
    void finish(LineBuffer& out);

    // The blocks the ballots' rankings lie in.
    RankingsView rankings() const { return rankings_; }

    // Whether the layout in force is the plain one (no directive line of finish() is due).
    bool plainLayout() const { return separator_ == 0 && withId_; }

private:
    // A candidate's code with what joins it to the next or the last choice in the plain form:
    // ", A" and " = A" in finpiles.out (the first choice leaves out the ", "), "A," and "A="
    // in ballot.out (the last choice leaves out the ","). Offsets into pieces_.
    struct Piece {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    enum PieceKind { kChoice, kTie, kPieceKinds };
    // The plain line of a ballot whose ID and codes need no layout of their own, written at
    // once while that is checked; false (nothing written) when the ballot needs the general way.
    bool appendFast(const Ballot& ballot, unsigned long serial, bool mark, LineBuffer& out) const;
    void appendGeneral(const Ballot& ballot, std::string_view id, unsigned long serial, bool mark,
                       std::string& out);

    bool needsOwnLayout(const Ballot& ballot, std::string_view id) const;
    bool needsMark(const Ballot& ballot) const;
    char separatorFor(const Ballot& ballot, std::string_view id) const;
    void appendPlain(const Ballot& ballot, std::string_view id, unsigned long serial, bool mark,
                     std::string& out) const;
    void appendOwn(const Ballot& ballot, std::string_view id, unsigned long serial, bool mark,
                   char sep, std::string& out) const;
    void useLayout(char separator, bool withId, std::string& out);
    std::string_view code(int candidate) const;
    const Piece& piece(PieceKind kind, int candidate) const {
        return pieceTable_[static_cast<std::size_t>(candidate) * kPieceKinds + kind];
    }

    Form form_;
    const CandidateCollection& candidates_;
    RankingsView rankings_;
    ElectionRules rules_;
    bool markAllInvalid_;
    char separator_ = 0;  // 0: the default separators
    bool withId_ = true;

    std::vector<std::string_view> codes_;           // by candidate index
    std::vector<std::uint8_t> codeNeedsOwnLayout_;  // by candidate index
    std::vector<Piece> pieceTable_;                 // kPieceKinds for each candidate
    std::string pieces_;                            // their texts, with room to copy whole words
    std::size_t longestPiece_ = 0;
    std::string scratch_;  // the general way's line
};
