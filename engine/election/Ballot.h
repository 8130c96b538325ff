// Ballot: one voter's ranking of candidates, with its ID, its value and the fields the count
// keeps while the ballot moves between candidates' piles.
//
// Rankings are 16-bit entries: a candidate index in bits 0-11 and TIED_WITH_NEXT (0x1000)
// when this choice shares its rank with the next entry; the array ends with entry 0, the
// null candidate. The parts of a ballot split over equally ranked candidates are listed by
// its store; the parts share its rankings. The owning election is handed to the operations that
// need its rules or candidates rather than stored in every ballot, which keeps a stored ballot
// small (a million of them are a citywide primary).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "election/Candidate.h"

class CandidateCollection;
struct ElectionRules;

using RankingEntry = std::uint16_t;
inline constexpr RankingEntry TIED_WITH_NEXT = 0x1000;
inline constexpr RankingEntry kCandidateBits = 0x0fff;

inline int entryCandidate(RankingEntry e) { return e & kCandidateBits; }
inline bool entryTied(RankingEntry e) { return (e & TIED_WITH_NEXT) != 0; }

// A ballot's rankings and its ID in one array: the entries up to and including the first
// entry that is 0 as a whole (a blank choice has candidate 0 but is not 0), then the ID in the
// entries after it. Every walk along the rankings stops at that end entry or before it, so
// nothing after it is read as a choice. An ID that is a plain decimal number (1 to 9 digits,
// no leading zero unless it is "0" alone) is kept as its 32-bit value in two entries, from
// which its digits give back the text exactly; the ballot's Ballot::kNumericId flag says so.
// Any other ID is kept as its text and a zero byte, in as many entries as they fill.
inline std::size_t rankingsLength(const RankingEntry* rankings) {
    std::size_t n = 0;
    while (rankings[n] != 0) ++n;
    return n + 1;
}
inline std::size_t idEntries(std::size_t idLength) {
    return (idLength + 1 + sizeof(RankingEntry) - 1) / sizeof(RankingEntry);
}
inline constexpr std::size_t kNumericIdEntries = sizeof(std::uint32_t) / sizeof(RankingEntry);
inline constexpr std::size_t kMaxNumericIdDigits = 9;
// True when id is kept as a number, which is then in number.
inline bool idAsNumber(std::string_view id, std::uint32_t& number) {
    if (id.empty() || id.size() > kMaxNumericIdDigits || (id[0] == '0' && id.size() > 1))
        return false;
    std::uint32_t n = 0;
    for (const char c : id) {
        const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
        if (d > 9) return false;
        n = n * 10 + d;
    }
    number = n;
    return true;
}
// The entries an ID takes after the end entry.
inline std::size_t idRoom(std::string_view id) {
    std::uint32_t n;
    return idAsNumber(id, n) ? kNumericIdEntries : idEntries(id.size());
}

// A ballot's ID as text, made where it is asked for: the text where the rankings keep it, or
// the digits of an ID kept as a number, held in the value itself. The text it gives lives as
// long as the value (and the rankings it reads), so it is asked of a named value: asking a
// temporary for it does not compile, as the text would be gone by the time it was read.
class BallotId {
public:
    BallotId() = default;
    // The ID kept after the end entry of rankings (a pointer to entries that end with it).
    BallotId(const RankingEntry* rankings, bool numeric) {
        const RankingEntry* at = rankings + rankingsLength(rankings);
        if (!numeric) {
            text_ = reinterpret_cast<const char*>(at);
            size_ = static_cast<std::uint8_t>(std::strlen(text_));
            return;
        }
        std::uint32_t n;
        std::memcpy(&n, at, sizeof n);
        setNumber(n);
    }
    const char* c_str() const& { return text_ != nullptr ? text_ : digits_; }
    const char* c_str() const&& = delete;
    std::string_view view() const& { return std::string_view(c_str(), size_); }
    std::string_view view() const&& = delete;
    // A copy of the text, which may be asked of a temporary.
    std::string str() const { return std::string(c_str(), size_); }
    std::size_t size() const { return size_; }

private:
    void setNumber(std::uint32_t n) {
        // Room for every 32-bit number, though a kept one has at most kMaxNumericIdDigits.
        char* end = std::to_chars(digits_, digits_ + sizeof digits_ - 1, n).ptr;
        *end = '\0';
        size_ = static_cast<std::uint8_t>(end - digits_);
    }
    const char* text_ = nullptr;  // the kept text; nullptr: digits_
    std::uint8_t size_ = 0;
    char digits_[11] = {};
};

// Writes entries up to and including the first that is 0 (count of them at most; the last
// of them is 0), then the ID, at out: the number *number when it is given (idAsNumber found
// it in id), else the text. Returns the entries written, at most count + idRoom(id). marks is
// every entry written but the ID's, or-ed together (a tie mark among them shows there).
inline std::size_t putRankingsAndId(RankingEntry* out, const RankingEntry* entries,
                                    std::size_t count, std::string_view id,
                                    const std::uint32_t* number, RankingEntry& marks) {
    // Most ballots rank a few choices: one pass copies them, finds the end and gathers marks.
    std::size_t n = 0;
    RankingEntry seen = 0;
    for (RankingEntry e; n + 1 < count && (e = entries[n]) != 0; ++n) {
        out[n] = e;
        seen = static_cast<RankingEntry>(seen | e);
    }
    marks = seen;
    out[n++] = 0;
    if (number != nullptr) {
        std::memcpy(out + n, number, sizeof *number);
        return n + kNumericIdEntries;
    }
    const std::size_t units = idEntries(id.size());
    out[n + units - 1] = 0;  // the zero byte, and the pad byte of an even length
    if (!id.empty()) std::memcpy(out + n, id.data(), id.size());
    reinterpret_cast<char*>(out + n)[id.size()] = '\0';
    return n + units;
}
// The same into a vector, which it replaces; true when the ID was kept as a number.
inline bool putRankingsAndId(std::vector<RankingEntry>& out, const RankingEntry* entries,
                             std::size_t count, std::string_view id) {
    std::uint32_t number;
    const bool numeric = idAsNumber(id, number);
    std::vector<RankingEntry> all(count + (numeric ? kNumericIdEntries : idEntries(id.size())));
    RankingEntry marks;
    all.resize(
        putRankingsAndId(all.data(), entries, count, id, numeric ? &number : nullptr, marks));
    out.swap(all);
    return numeric;
}

// A ballot holds its rankings by a 32-bit reference into the ranking blocks of its store:
// the block's number in the high bits, the entry's offset in the block in the low ones. A view
// resolves a reference with one load from the store's table of blocks. Reference 0 reads as a
// ballot without rankings: the end entry and the ID "".
inline constexpr RankingEntry kNoRankings[2] = {0, 0};
inline constexpr const RankingEntry* kNoRankingBlocks[1] = {kNoRankings};

class RankingsView {
public:
    static constexpr int kOffsetBits = 20;
    static constexpr std::uint32_t kOffsetMask = (std::uint32_t{1} << kOffsetBits) - 1;
    // Blocks a reference can name, the first (number 0) being kNoRankings.
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kOffsetBits);

    // A view of no blocks resolves reference 0 alone.
    RankingsView() : blocks_(kNoRankingBlocks) {}
    explicit RankingsView(const RankingEntry* const* blocks) : blocks_(blocks) {}
    const RankingEntry* at(std::uint32_t reference) const {
        return blocks_[reference >> kOffsetBits] + (reference & kOffsetMask);
    }
    static std::uint32_t reference(std::size_t block, std::size_t offset) {
        return static_cast<std::uint32_t>(block << kOffsetBits | offset);
    }

private:
    const RankingEntry* const* blocks_;
};

// The rankings of one ballot held by the caller rather than a store (a line being read, a
// test's ballot), under reference kReference of view().
class LooseRankings {
public:
    static constexpr std::uint32_t kReference = std::uint32_t{1} << RankingsView::kOffsetBits;
    explicit LooseRankings(const RankingEntry* rankings) : blocks_{kNoRankings, rankings} {}
    LooseRankings(const LooseRankings&) = delete;
    LooseRankings& operator=(const LooseRankings&) = delete;
    RankingsView view() const { return RankingsView(blocks_); }

private:
    const RankingEntry* blocks_[2];
};

// A ballot's value: a long double kept in the bytes that hold its digits (10 of them for
// the 80-bit type), without the padding to 16 bytes and the alignment the type asks for. It
// reads and writes as a long double, so every sum over ballots is what it would be with one.
class BallotValue {
public:
    BallotValue(long double v = 1.0L) { set(v); }  // NOLINT: converts like the value it holds
    operator long double() const {                 // NOLINT
#if defined(__x86_64__) && defined(__GNUC__)
        // The x87 unit loads the 10 bytes where they lie. A copy into a long double on the
        // stack would be read back whole before its two stores are done, a wait the count
        // meets several times for every ballot it moves.
        if constexpr (kBytes == 10) {
            long double v;
            asm("fldt %1" : "=t"(v) : "m"(*reinterpret_cast<const unsigned char(*)[10]>(bytes_)));
            return v;
        }
#endif
        long double v = 0.0L;
        std::memcpy(&v, bytes_, kBytes);
        return v;
    }
    BallotValue& operator=(long double v) {
        set(v);
        return *this;
    }
    BallotValue& operator+=(long double v) { return *this = *this + v; }
    BallotValue& operator-=(long double v) { return *this = *this - v; }
    BallotValue& operator*=(long double v) { return *this = *this * v; }
    BallotValue& operator/=(long double v) { return *this = *this / v; }

private:
    static constexpr std::size_t kBytes =
        std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double);
    void set(long double v) {
#if defined(__x86_64__) && defined(__GNUC__)
        // Stored where it lies, as it is loaded.
        if constexpr (kBytes == 10) {
            asm("fstpt %0" : "=m"(*reinterpret_cast<unsigned char(*)[10]>(bytes_)) : "t"(v) : "st");
            return;
        }
#endif
        std::memcpy(bytes_, &v, kBytes);
    }
    unsigned char bytes_[kBytes];
};

struct Ballot {
    static constexpr std::uint8_t kPart = 0x01;
    static constexpr std::uint8_t kPromoted = 0x02;
    // The ID after the rankings is kept as a number (BallotId). Every ballot that holds the
    // same rankings reference holds the flag too: a part and a promoted part copy it with
    // the reference.
    static constexpr std::uint8_t kNumericId = 0x04;
    static constexpr std::uint8_t kFreed = 0x40;  // a place of the store given back, not a ballot
    static constexpr int kMaxIdLength = 30;

    // The fields the count reads for every ballot it moves lie together at the end (from
    // position on, 22 bytes): a record of 40 bytes straddles two cache lines at most places
    // of a block, and these fields then cross a line's edge at 2 places of 8. The list's
    // links, the random key and the keyings come first: the load and randomization read
    // them, the count's walks never.

    // The neighbours in the store's list (numbers; 0: none).
    BallotNumber nextInStore = 0;
    BallotNumber prevInStore = 0;
    // A part's parent's number, or for a ballot split over equally ranked candidates the
    // index of its parts in the store's table of parts (0: none). A part is never split
    // itself (its parent is split again instead), so one field serves both; isPart() says
    // which it holds.
    std::uint32_t link = 0;
    std::uint32_t randomKey = 0;
    // How often this ID was keyed (double entry), up to kManyKeyings; from there on the store
    // keeps the exact count (BallotStore::keyings), so the byte never goes round and 256
    // keyings are never taken for none.
    static constexpr std::uint8_t kManyKeyings = 255;
    std::uint8_t entries = 1;
    std::int8_t lineStatus = 0;
    std::int16_t position = 0;
    // The rankings, ended by the end entry 0, and in the entries after it the ID (BallotId
    // reads it): one reference serves both, and a ballot's ID lies
    // beside its rankings. A stored ballot's rankings live in the store's blocks, once for the
    // ballot and all its parts, which hold the same reference (RankingsView resolves it).
    std::uint32_t rankings = 0;
    // Where the ballot stands in its holder's pile (Candidate::pile).
    std::uint32_t pileSlot = 0;
    std::uint8_t holder = 0;
    std::uint8_t flags = 0;
    BallotValue value = 1.0L;

    bool isPart() const { return (flags & kPart) != 0; }
    bool isPromoted() const { return (flags & kPromoted) != 0; }
    const RankingEntry* rankingsIn(RankingsView view) const { return view.at(rankings); }
    RankingEntry entry(RankingsView view, int i) const { return view.at(rankings)[i]; }
    bool numericId() const { return (flags & kNumericId) != 0; }
    // The ID; "" for a ballot without rankings.
    BallotId id(RankingsView view) const { return BallotId(view.at(rankings), numericId()); }

    // Moves to the first entry naming a continuing candidate (or to the end), sets holder,
    // and lists in out the continuing real candidates of the tied group starting there,
    // ended by 0. Returns their number. out needs room for one more than the candidates.
    // A group marked for .OVERVOTE EXHAUST-IF-SEVERAL-CONTINUING with more than one of them
    // moves the ballot to its end instead: holder 0, none listed, 0 returned.
    int findCurrentChoice(RankingsView view, const CandidateCollection& candidates,
                          std::uint8_t* out);
    // Lists in out the continuing real candidates of the tied group at the current position,
    // without moving, ended by 0; a candidate named twice in the group is listed once.
    // Returns their number.
    int listGroup(RankingsView view, const CandidateCollection& candidates,
                  std::uint8_t* out) const;
    // Moves past the tied group at the current position (and, under the Cambridge rule of
    // skipping duplicates, past every tied group that follows). False at the end.
    bool skipGroup(RankingsView view, const ElectionRules& rules);
    int nextGroup(RankingsView view, const CandidateCollection& candidates,
                  const ElectionRules& rules, std::uint8_t* out);

    // The ballot-line form: "ID) A, B = C, D\n".
    std::string asText(RankingsView view, const CandidateCollection& candidates) const;
};

static_assert(std::numeric_limits<long double>::digits != 64 || sizeof(Ballot) == 40,
              "a stored ballot is 40 bytes");

// Room for a ballot's ID while it is read, before the store keeps it.
struct BallotIdBuffer {
    char text[Ballot::kMaxIdLength + 1] = {};
};

// Pile operations: a pile is the candidate's list of ballots in order of receipt, by number.
// They are inline: the count makes one of each for every ballot it moves, and a long double
// handed to a call goes through memory. number is the ballot's own.
inline void appendToPile(Ballot& ballot, BallotNumber number, Candidate& candidate) {
    ballot.pileSlot = static_cast<std::uint32_t>(candidate.pile.size());
    candidate.pile.push_back(number);
}

inline void addBallot(Ballot& ballot, BallotNumber number, Candidate& candidate) {
    candidate.votes += ballot.value;
    appendToPile(ballot, number, candidate);
}

// Takes the ballot out of candidate's pile (nothing when it is not there) and takes
// factor times its value off the candidate's votes; the ballot keeps that share of its value.
inline void removeBallot(Ballot& ballot, BallotNumber number, long double factor,
                         Candidate& candidate) {
    if (factor == 1.0L) {
        // A whole ballot: its value stays as it is (one times it is the same number).
        candidate.votes -= ballot.value;
    } else {
        const long double share = factor * ballot.value;
        candidate.votes -= share;
        ballot.value = share;
    }
    Pile& pile = candidate.pile;
    const std::size_t slot = ballot.pileSlot;
    if (slot >= pile.size() || pile[slot] != number) return;
    pile[slot] = 0;
    // The last slot holds a ballot, so a walk knows from the pile's size whether another
    // ballot follows the one it stands on; only taking the last one leaves empty slots at
    // the end.
    if (slot + 1 != pile.size()) return;
    do pile.pop_back();
    while (!pile.empty() && pile.back() == 0);
    if (pile.empty()) pile.clear();
}
