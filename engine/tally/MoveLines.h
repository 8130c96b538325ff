// MoveLines: transfer.out's line of every ballot the count moves, "ID: FROM -> TO \n", made on
// a helper thread while the count goes on. The count notes each move (where the ballot's
// rankings stand and the two candidates) in a batch; a full batch goes to the helper, which
// formats it, and the count's thread writes the texts to the report in the order of the
// moves. Finding the IDs after the rankings, which lie apart from the ballots, and copying
// them is the helper's work, not the count's. The report's other texts written while the
// count runs (a round's heading, its number of ballots moved) are noted in the same order, so
// the count need not wait for a walk's lines before it goes on to the next round.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "election/Ballot.h"

class CandidateCollection;
class ReportFile;

class MoveLines {
public:
    // The moves of one batch: a full batch is handed on. Tests pass a small one.
    static constexpr std::size_t kBatch = 8192;

    // The names are read from candidates, which must outlive this and keep its names while
    // moves are noted; the lines go to report.
    MoveLines(const CandidateCollection& candidates, ReportFile& report,
              std::size_t batch = kBatch);
    ~MoveLines();
    MoveLines(const MoveLines&) = delete;
    MoveLines& operator=(const MoveLines&) = delete;

    // A ballot moved from candidate index from to candidate index to; rankings are its
    // rankings from its current choice on (Ballot::rankingsIn + position), or nullptr for a
    // ballot without rankings, and its ID follows their end entry, kept as a number when
    // numericId is set (Ballot::numericId). They must stay in place until the lines are
    // written.
    void note(const RankingEntry* rankings, bool numericId, std::uint8_t from, std::uint8_t to) {
        if (texts_[from] == nullptr) makeTexts(from);
        Move& m = moves_[used_++];
        m.rankings = rankings;
        m.numericId = numericId;
        m.from = from;
        m.to = to;
        if (used_ == batch_) handOn();
    }
    // A text of the report that follows the lines of the moves noted so far.
    void text(std::string_view text);
    // Writes the lines of every move and every text noted so far to the report, in order.
    void write();

private:
    struct Move {
        const RankingEntry* rankings;
        bool numericId;
        std::uint8_t from;
        std::uint8_t to;     // 0 (the null candidate, which no ballot goes to): a text, not a move
        std::uint32_t text;  // a text's place in the texts of its batch
    };
    // transfer.out's text after a ballot's ID for each candidate receiving it, ": FROM -> TO \n",
    // one after another in one string: the text for candidate index to ends where the next
    // begins. One string for all of them, so a count of 250 candidates makes 250 strings for
    // the candidates ballots leave, not 250 times 250.
    struct Texts {
        std::string all;
        std::vector<std::uint32_t> start;  // one more than the candidates
        std::string_view text(std::uint8_t to) const {
            return std::string_view(all).substr(start[to], start[to + 1u] - start[to]);
        }
    };
    struct Job {
        std::unique_ptr<Move[]> moves;
        std::vector<std::string> texts;  // the texts among the moves
        std::size_t count = 0;
        std::string text;
        bool queued = false;  // handed on and not yet written
        bool taken = false;   // being formatted, by the helper or by the count's thread
        bool done = false;    // formatted
    };
    // Batches handed on and not yet written, at most: the count goes on noting moves while
    // the helper formats them, and waits only when all of them are still out.
    static constexpr std::size_t kJobs = 4;

    void makeTexts(std::uint8_t from);
    // Hands the full batch to the helper (or formats it here without one), first writing the
    // texts of earlier batches that are ready, or waiting for the oldest when all are out.
    void handOn();
    // Writes the text of the oldest batch handed on: formats it here when nobody has taken
    // it, or waits for the helper to finish it.
    void writeOldest();
    void format(const Move* moves, std::size_t count, const std::vector<std::string>& texts,
                std::string& text) const;
    void run();

    const CandidateCollection& candidates_;
    ReportFile& report_;
    const std::size_t batch_;
    // By the candidate a ballot leaves; made on the count's thread before the first move from
    // that candidate is noted, and never changed after.
    std::unique_ptr<Texts> texts_[256];
    std::unique_ptr<Move[]> moves_;
    std::vector<std::string> batchTexts_;  // the texts noted in moves_
    std::size_t used_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    // A ring of batches, handed on behind the out_ ones from oldest_ and written from it. The
    // helper formats the oldest batch nobody has taken; the count's thread, when it must write
    // a batch nobody has taken yet, formats it itself rather than wait for the helper.
    Job jobs_[kJobs];
    std::size_t oldest_ = 0;  // changed under the lock
    std::size_t out_ = 0;     // handed on, not yet written; changed under the lock
    std::string text_;        // the rest of a batch, formatted on the count's thread
    bool stopping_ = false;
    bool noThread_ = false;
    std::thread thread_;
};
