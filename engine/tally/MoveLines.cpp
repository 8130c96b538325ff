// MoveLines: transfer.out's move lines, formatted on a helper thread, written in order.
#include "tally/MoveLines.h"

#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "election/CandidateCollection.h"
#include "foundation/BlockedSignals.h"
#include "foundation/ReportFile.h"

namespace {
// How far ahead the formatting asks for an ID: the IDs of a pile lie far apart.
constexpr std::size_t kIdAhead = 16;
}  // namespace

MoveLines::MoveLines(const CandidateCollection& candidates, ReportFile& report, std::size_t batch)
    : candidates_(candidates),
      report_(report),
      batch_(batch < 1 ? 1 : batch),
      moves_(std::make_unique_for_overwrite<Move[]>(batch_)) {}

MoveLines::~MoveLines() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MoveLines::makeTexts(std::uint8_t from) {
    // The names do not change while the count runs: the texts are made once for each
    // candidate a ballot can go to, when the first ballot leaves this one.
    const int count = candidates_.count();
    auto texts = std::make_unique<Texts>(static_cast<std::size_t>(count));
    const std::string_view fromName = candidates_.get(from).name.view();
    for (int i = 0; i < count; ++i) {
        std::string& text = (*texts)[static_cast<std::size_t>(i)];
        text.assign(": ").append(fromName).append(" -> ");
        text.append(candidates_.get(i).name.view()).append(" \n");
    }
    texts_[from] = std::move(texts);
}

void MoveLines::format(const Move* moves, std::size_t count, std::string& text) const {
    text.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kIdAhead < count) __builtin_prefetch(moves[i + kIdAhead].id);
        const Move& m = moves[i];
        const std::string& after = (*texts_[m.from])[m.to];
        text.append(m.id, std::strlen(m.id)).append(after);
    }
}

void MoveLines::handOn() {
    if (busy_) writeJob();
    if (!thread_.joinable() && !noThread_) {
        // An interrupt is taken by the thread that writes the reports, never by this one.
        const BlockedSignals blocked;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            noThread_ = true;
        }
    }
    if (noThread_) {
        format(moves_.get(), used_, job_.text);
        report_.writeText(job_.text);
        used_ = 0;
        return;
    }
    if (job_.moves == nullptr) job_.moves = std::make_unique_for_overwrite<Move[]>(batch_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Not busy: the helper is done with the job's moves and text.
        std::swap(job_.moves, moves_);
        job_.count = used_;
        job_.done = false;
        busy_ = true;
    }
    changed_.notify_all();
    used_ = 0;
}

void MoveLines::writeJob() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return job_.done; });
        busy_ = false;
    }
    report_.writeText(job_.text);
}

void MoveLines::write() {
    if (busy_) writeJob();
    if (used_ == 0) return;
    // The rest of a batch is formatted here: the walk that noted it has ended, and the count
    // writes to the report next.
    format(moves_.get(), used_, job_.text);
    report_.writeText(job_.text);
    used_ = 0;
}

void MoveLines::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (busy_ && !job_.done); });
        if (busy_ && !job_.done) {
            lock.unlock();
            // The job is the helper's alone until it is marked done: the count's thread
            // waits for that before it touches the job again.
            format(job_.moves.get(), job_.count, job_.text);
            lock.lock();
            job_.done = true;
            changed_.notify_all();
            continue;
        }
        return;  // stopping, and no batch left
    }
}
