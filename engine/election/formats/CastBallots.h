// CastBallots: the ballots of one ballot file exactly as the file gives them, before any rule
// of the count has read them, and what else the file says (its candidates, seats, title).
//
// Each ballot is a list of rankings in rank order. A ranking is marked (one candidate, or
// several: an overvote whose candidates the file names), skipped (left blank, with a later
// ranking marked or not), or an overvote mark (the file says the ranking was overvoted without
// naming the candidates). A write-in whose candidate the file does not name is a mark of its
// own, kWriteInMark. Candidates are the file's own: their number in `candidates`, from 0.
// The counting rules are applied in one place, when the ballots are stored in the election
// (BallotFileStore.h), so a skipped ranking, an overvote and a write-in reach that place
// undisturbed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kWriteInMark = 0xffffffffu;

enum class RankingKind : std::uint8_t { kMarked = 0, kSkipped = 1, kOvervote = 2 };

// A candidate as the file names it: its identifier in the file (a BLT number, a CDF @id) and
// its name.
struct FileCandidate {
    std::string id;
    std::string name;
};

class CastBallots {
public:
    // One ballot as stored: its ID, weight, the number of the record it came from (a line
    // number, or a CVR's place in the file), and its rankings.
    struct View {
        std::string_view id;
        double weight = 1.0;
        std::uint32_t record = 0;
        const std::uint32_t* words = nullptr;  // rankings: a head word, then its marks
        std::size_t wordCount = 0;
    };
    // Walks the rankings of a View.
    class Rankings {
    public:
        explicit Rankings(const View& v) : p_(v.words), end_(v.words + v.wordCount) {}
        bool next() {
            if (p_ == end_) return false;
            kind_ = static_cast<RankingKind>(*p_ >> 28);
            count_ = *p_ & 0x0fffffffu;
            marks_ = p_ + 1;
            p_ += 1 + count_;
            return true;
        }
        RankingKind kind() const { return kind_; }
        std::size_t markCount() const { return count_; }
        std::uint32_t mark(std::size_t i) const { return marks_[i]; }

    private:
        const std::uint32_t* p_;
        const std::uint32_t* end_;
        const std::uint32_t* marks_ = nullptr;
        RankingKind kind_ = RankingKind::kMarked;
        std::size_t count_ = 0;
    };

    // A ballot is kept at endBallot: one begun and not ended (a reader stopped by a bad
    // record) is no ballot, and the next beginBallot drops what it holds.
    void beginBallot(std::string_view id, double weight, std::uint32_t record);
    // Opens the next ranking; the marks added after it belong to it.
    void addRanking(RankingKind kind);
    void addMark(std::uint32_t candidate);
    void endBallot();

    // The ballots ended so far.
    std::size_t size() const { return weights_.size(); }
    View ballot(std::size_t i) const;
    void clear();

private:
    std::vector<char> ids_;
    std::vector<std::size_t> idEnds_;
    std::vector<double> weights_;
    std::vector<std::uint32_t> records_;
    std::vector<std::uint32_t> words_;
    std::vector<std::size_t> wordEnds_;
    std::size_t head_ = 0;  // the head word of the open ranking
    bool rankingOpen_ = false;
    bool ballotOpen_ = false;
    double openWeight_ = 1.0;  // of the ballot begun and not yet ended
    std::uint32_t openRecord_ = 0;
};

// Everything a reader found in a ballot file.
struct BallotFileContents {
    std::vector<FileCandidate> candidates;
    std::vector<std::uint32_t> withdrawn;  // file candidate numbers
    int seats = 0;                         // 0: the file says nothing
    std::string title;
    CastBallots ballots;
};

// True when text holds a control character other than a tab (a NUL among them): such a name
// or ID could not be written in a report or read back, and is refused by every reader.
inline bool holdsControl(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
    return false;
}

// Where a record of a ballot file went wrong, for the load report.
struct RecordError {
    std::string record;    // e.g. "line #7", "CVR #12 (byte 2045)"
    std::string contents;  // the record's text where it is one line; may be empty
    std::string what;
};
