// MoveLines: transfer.out's move lines, formatted on a helper thread, written in order.
#include "tally/MoveLines.h"

#include <cstring>
#include <string_view>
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
    if (!thread_.joinable() && !noThread_) {
        // An interrupt is taken by the thread that writes the reports, never by this one.
        noThread_ = !startWithoutSignals(thread_, [this] { run(); });
    }
    if (noThread_) {
        format(moves_.get(), used_, text_);
        report_.writeText(text_);
        used_ = 0;
        return;
    }
    // The texts ready at the front go to the report now; when every batch is out, the count
    // writes the oldest (formatting it itself if the helper has not begun it).
    for (;;) {
        bool ready = false;
        if (out_ > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            ready = jobs_[oldest_].done;
        }
        if (!ready && out_ < kJobs) break;
        writeOldest();
    }
    Job& job = jobs_[(oldest_ + out_) % kJobs];
    if (job.moves == nullptr) job.moves = std::make_unique_for_overwrite<Move[]>(batch_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Not queued: nobody formats this job's moves or text.
        std::swap(job.moves, moves_);
        job.count = used_;
        job.taken = false;
        job.done = false;
        job.queued = true;
        ++out_;
    }
    changed_.notify_all();
    used_ = 0;
}

void MoveLines::writeOldest() {
    Job& job = jobs_[oldest_];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!job.taken) {
            job.taken = true;
            lock.unlock();
            format(job.moves.get(), job.count, job.text);
            lock.lock();
            job.done = true;
        } else {
            changed_.wait(lock, [&job] { return job.done; });
        }
    }
    // Done: nobody touches the job again until it is queued anew.
    report_.writeText(job.text);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job.queued = false;
        oldest_ = (oldest_ + 1) % kJobs;
        --out_;
    }
}

void MoveLines::write() {
    while (out_ > 0) writeOldest();
    if (used_ == 0) return;
    // The rest of a batch is formatted here: the walk that noted it has ended, and the count
    // writes to the report next.
    format(moves_.get(), used_, text_);
    report_.writeText(text_);
    used_ = 0;
}

void MoveLines::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Job* job = nullptr;
        changed_.wait(lock, [&] {
            for (std::size_t i = 0; i < out_ && job == nullptr; ++i) {
                Job& j = jobs_[(oldest_ + i) % kJobs];
                if (!j.taken) job = &j;
            }
            return stopping_ || job != nullptr;
        });
        if (job == nullptr) return;  // stopping, and no batch left to format
        job->taken = true;
        lock.unlock();
        // The job is the helper's alone until it is marked done: the count's thread waits
        // for that before it touches the job again.
        format(job->moves.get(), job->count, job->text);
        lock.lock();
        job->done = true;
        changed_.notify_all();
    }
}
