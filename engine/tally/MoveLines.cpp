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
    auto texts = std::make_unique<Texts>();
    const std::string_view fromName = candidates_.get(from).name.view();
    std::size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += fromName.size() + candidates_.get(i).name.view().size() + 8;
    texts->all.reserve(size);
    texts->start.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        texts->start.push_back(static_cast<std::uint32_t>(texts->all.size()));
        texts->all.append(": ").append(fromName).append(" -> ");
        texts->all.append(candidates_.get(i).name.view()).append(" \n");
    }
    texts->start.push_back(static_cast<std::uint32_t>(texts->all.size()));
    texts_[from] = std::move(texts);
}

void MoveLines::text(std::string_view text) {
    batchTexts_.emplace_back(text);
    Move& m = moves_[used_++];
    m.rankings = nullptr;
    m.from = 0;
    m.to = 0;
    m.text = static_cast<std::uint32_t>(batchTexts_.size() - 1);
    if (used_ == batch_) handOn();
}

void MoveLines::format(const Move* moves, std::size_t count, const std::vector<std::string>& texts,
                       std::string& text) const {
    text.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kIdAhead < count) __builtin_prefetch(moves[i + kIdAhead].rankings);
        const Move& m = moves[i];
        if (m.to == 0) {
            text.append(texts[m.text]);
            continue;
        }
        if (m.rankings != nullptr) {
            const BallotId id(m.rankings, m.numericId);
            text.append(id.view());
        }
        text.append(texts_[m.from]->text(m.to));
    }
}

void MoveLines::handOn() {
    if (!thread_.joinable() && !noThread_) {
        // An interrupt is taken by the thread that writes the reports, never by this one.
        noThread_ = !startWithoutSignals(thread_, [this] { run(); });
    }
    if (noThread_) {
        format(moves_.get(), used_, batchTexts_, text_);
        report_.writeText(text_);
        batchTexts_.clear();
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
        std::swap(job.texts, batchTexts_);
        job.count = used_;
        job.taken = false;
        job.done = false;
        job.queued = true;
        ++out_;
    }
    changed_.notify_all();
    batchTexts_.clear();  // the texts of a batch written before
    used_ = 0;
}

void MoveLines::writeOldest() {
    Job& job = jobs_[oldest_];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!job.taken) {
            job.taken = true;
            lock.unlock();
            format(job.moves.get(), job.count, job.texts, job.text);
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
    // The rest of a batch is formatted here: the count has ended, or a walk called on its own
    // has, and the report is written next.
    format(moves_.get(), used_, batchTexts_, text_);
    report_.writeText(text_);
    batchTexts_.clear();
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
        format(job->moves.get(), job->count, job->texts, job->text);
        lock.lock();
        job->done = true;
        changed_.notify_all();
    }
}
