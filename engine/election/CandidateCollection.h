// CandidateCollection: every candidate of an election in one array, in the order of their
// definition; the four pseudo-candidates hold indices 0 to 3, real candidates start at 4.
// A candidate is named everywhere by its index, which is 8 bits wide: the collection refuses
// any entry beyond index 255, so no ranking can ever name a wrong candidate.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>
#include <vector>

#include "election/Candidate.h"
#include "foundation/Status.h"

class Election;
class ReportFile;

class CandidateCollection {
public:
    static constexpr int kCapacity = 504;
    static constexpr int kIndexLimit = 256;  // indices must fit in 8 bits
    static constexpr int kMaxCodeLength = 99;

    CandidateCollection();

    void setOwner(Election* owner) { owner_ = owner; }

    // Appends a candidate with the given code, name and type; reports the append error when
    // the array is full. True when it was added.
    bool append(const char* code, const char* name, CandType type);
    // Sets the next entry from a .CANDIDATE text; 1 when added, 0 when the text was invalid
    // or the array is full (appendFailed is then set).
    int append(const char* text);
    // The .CANDIDATE and .WRITE-IN directives: kLoadOk, or kLoadBadWord when the text was no
    // candidate definition or the array is full. A repeated code adds nothing; a different
    // name for it draws a warning line in the load report.
    LoadStatus appendLine(const char* text, ReportFile& loadReport);

    Candidate* findByCode(std::string_view code);
    // What a ranking text names: the index, 0 when an alphabetic code names nobody, 511 when
    // a numeric ranking names nobody. Reads the collection only: the load's parse threads
    // call it at once while no candidate is added.
    int candidateIndexFor(std::string_view text) const {
        if (!alphaCodes()) return numericIndexFor(text);
        const int k = indexOf(text);  // a candidate's index is its place in the array
        return k < 0 ? 0 : k;
    }

    // The entry at index; an index outside the collection yields CAND_EXHAUSTED. Inline: the
    // count asks for a candidate at every choice of every ballot it moves.
    Candidate& get(int index) {
        return array_[index < 0 || index > count_ - 1 ? CAND_EXHAUSTED : index];
    }
    const Candidate& get(int index) const {
        return array_[index < 0 || index > count_ - 1 ? CAND_EXHAUSTED : index];
    }
    // Whether a ballot that reaches the candidate at index stops there (Candidate::takesBallots);
    // an index outside the collection answers for the exhausted pile, as get() does. A byte
    // for each candidate, kept in step by the two setters below: the count asks at every
    // choice of every ballot it moves, and the records of 250 candidates do not stay in the
    // cache while the ballots stream through it.
    bool takesBallots(int index) const {
        // The bytes past the collection hold the exhausted pile's, so only an index beyond
        // them needs its place changed, and the walk reads no count.
        const std::size_t i = static_cast<unsigned>(index) < kIndexLimit
                                  ? static_cast<std::size_t>(index)
                                  : static_cast<std::size_t>(CAND_EXHAUSTED);
        // A status written past the setters would leave the byte behind.
        assert((takes_[i] != 0) == get(index).takesBallots());
        return takes_[i] != 0;
    }
    // Sets the status of candidate, which must be one of this collection's (Candidate::
    // setStatus): the only way a status changes, so takesBallots() follows it.
    void setStatus(Candidate& candidate, CandStatus status, std::int16_t round, std::int16_t why,
                   std::int16_t order);
    // An elected candidate of this collection goes on taking the ballots passed on to it
    // (Candidate::kTakesBallots).
    void setTakesBallots(Candidate& candidate);

    int count() const { return count_; }
    int realCount() const { return count_ - kFirstRealCandidate; }
    int lastIndex() const { return count_ - 1; }

    bool alphaCodes() const { return (flags_ & kAlphaCodes) != 0; }
    void setAlphaCodes(bool on);
    bool appendFailed() const { return (flags_ & kAppendFailed) != 0; }

    void printCandidates(ReportFile& file) const;

private:
    struct ShortSlot {
        std::uint64_t key = 0;  // 0: free
        std::int16_t index = -1;
    };
    static constexpr std::size_t kShortSlots = 1024;  // a power of two
    static constexpr std::uint8_t kAlphaCodes = 0x01;
    static constexpr std::uint8_t kAppendFailed = 0x02;

    // Hash of the whole code with A-Z taken as a-z, so codes equal but for case share a slot
    // chain and a lookup costs the same whatever the number of candidates.
    static std::uint32_t hashOf(std::string_view code);
    // The index of the first candidate with this folded code, or -1. Inline with the two
    // below: every ranking of every ballot line is looked up.
    int indexOf(std::string_view code) const {
        if (const std::uint64_t key = shortKeyOf(code); key != 0) {
            for (std::size_t i = shortSlotOf(key);; i = (i + 1) & (kShortSlots - 1)) {
                const ShortSlot& slot = shortSlots_[i];
                if (slot.key == key) return slot.index;
                if (slot.key == 0) return -1;
            }
        }
        return longIndexOf(code);
    }
    int longIndexOf(std::string_view code) const;  // by the hash of the whole code
    int numericIndexFor(std::string_view text) const;
    // A code of 1 to 8 bytes, A-Z taken as a-z, packed in a word (first byte lowest); 0 for
    // any other code. No code holds a zero byte, so two codes share a key only when they
    // are equal but for case.
    static std::uint64_t shortKeyOf(std::string_view code) {
        if (code.empty() || code.size() > 8) return 0;
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < code.size(); ++i) {
            auto c = static_cast<unsigned char>(code[i]);
            if (static_cast<unsigned char>(c - 'A') < 26) c |= 0x20;
            key |= std::uint64_t{c} << (8 * i);
        }
        return key;
    }
    // Fibonacci hashing: the top bits of the product mix every byte of the key.
    static std::size_t shortSlotOf(std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 54) & (kShortSlots - 1);
    }
    // Fills a candidate from a .CANDIDATE text; false when the text has no code or no name.
    static bool setFromText(Candidate& candidate, const char* text);
    void link(Candidate& candidate);

    Election* owner_ = nullptr;
    std::vector<Candidate> array_;
    int count_ = 0;
    // Open addressing over the codes: the index of the first candidate with each folded code,
    // or -1. Four times the candidates that can be told apart, so chains stay short.
    static constexpr std::size_t kCodeSlots = 4 * kIndexLimit;
    std::array<std::int16_t, kCodeSlots> codeSlots_;
    // The same for the codes of at most 8 bytes, by their packed key, which is compared
    // whole: a ranking's code is found without a byte-by-byte comparison.
    std::array<ShortSlot, kShortSlots> shortSlots_{};
    std::uint8_t flags_ = kAlphaCodes;
    // Sets takesBallots() of the candidate at index from its record; the indices past the
    // collection follow the exhausted pile.
    void keepTakes(int index);
    // takesBallots() by index: the candidates', then the exhausted pile's for every index past
    // them. Before the pseudo-candidates are defined, every index answers for a new record,
    // which is continuing.
    std::array<std::uint8_t, kIndexLimit> takes_;
};
