// DigestWorker: a queue of blocks and the one thread that hashes them in order.
#include "foundation/DigestWorker.h"

#include <utility>

#include "foundation/BlockedSignals.h"

DigestWorker::~DigestWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::string DigestWorker::add(Sha256& sum, std::string&& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable() && !noThread_) {
        // An interrupt is taken by the thread that writes the reports, which may be holding
        // it off while it puts them in place: never by this one.
        noThread_ = !startWithoutSignals(thread_, [this] { run(); });
    }
    if (noThread_) {
        sum.update(block.data(), block.size());
        block.clear();
        return std::move(block);
    }
    changed_.wait(lock, [this] { return jobs_.size() < kMaxQueued; });
    jobs_.push_back(Job{&sum, std::move(block)});
    std::string next;
    if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    return next;
}

void DigestWorker::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty(); });
}

void DigestWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and every block hashed
        Job& job = jobs_.front();
        lock.unlock();
        // The front job is ours alone: add() only appends behind it, and its sum is not
        // touched by anyone else until wait() has seen the queue empty.
        job.sum->update(job.block.data(), job.block.size());
        job.block.clear();
        lock.lock();
        if (spare_.size() < kMaxQueued) spare_.push_back(std::move(job.block));
        jobs_.pop_front();
        changed_.notify_all();
    }
}
