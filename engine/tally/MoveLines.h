// MoveLines: transfer.out's line of every ballot the count moves, "ID: FROM -> TO \n", made on
// a helper thread while the count goes on. The count notes each move (the ballot's ID and the
// two candidates) in a batch; a full batch goes to the helper, which formats it, and the
// count's thread writes the texts to the report in the order of the moves. Reading the IDs,
// which lie apart from the ballots, and copying them is the helper's work, not the count's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    // A ballot with this ID (which must stay in place until the lines are written) moved from
    // candidate index from to candidate index to.
    void note(const char* id, std::uint8_t from, std::uint8_t to) {
        if (texts_[from] == nullptr) makeTexts(from);
        Move& m = moves_[used_++];
        m.id = id;
        m.from = from;
        m.to = to;
        if (used_ == batch_) handOn();
    }
    // Writes the lines of every move noted so far to the report, in order.
    void write();

private:
    struct Move {
        const char* id;
        std::uint8_t from;
        std::uint8_t to;
    };
    // transfer.out's text after a ballot's ID for each candidate receiving it: ": FROM -> TO \n".
    using Texts = std::vector<std::string>;
    struct Job {
        std::unique_ptr<Move[]> moves;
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
    void format(const Move* moves, std::size_t count, std::string& text) const;
    void run();

    const CandidateCollection& candidates_;
    ReportFile& report_;
    const std::size_t batch_;
    // By the candidate a ballot leaves; made on the count's thread before the first move from
    // that candidate is noted, and never changed after.
    std::unique_ptr<Texts> texts_[256];
    std::unique_ptr<Move[]> moves_;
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
