// BlockAhead: the helper thread that allocates the next block and writes its pages.
#include "foundation/BlockAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "foundation/BlockedSignals.h"

BlockAhead::BlockAhead(std::size_t size, std::size_t alignment, bool hugePages)
    : size_(size), alignment_(alignment), hugePages_(hugePages) {}

BlockAhead::~BlockAhead() { finish(); }

void* BlockAhead::allocate() const {
    void* block = ::operator new (size_, std::align_val_t{alignment_}, std::nothrow);
#ifdef MADV_HUGEPAGE
    // Only a hint: where the kernel has no huge page to give, the block takes small ones.
    if (block != nullptr && hugePages_) (void)madvise(block, size_, MADV_HUGEPAGE);
#endif
    return block;
}

void BlockAhead::populate(void* block) const {
#ifdef MADV_POPULATE_WRITE
    // One call faults in every page, huge ones where the advice above got them.
    if (madvise(block, size_, MADV_POPULATE_WRITE) == 0) return;
#endif
    // An older kernel: one write a page does the same. The block is raw storage, so what is
    // written does not matter.
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
    volatile char* bytes = static_cast<char*>(block);
    for (std::size_t at = 0; at < size_; at += step) bytes[at] = 0;
}

void BlockAhead::ask() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (asked_ || ready_ != nullptr || noThread_) return;
    if (!thread_.joinable()) {
        stopping_ = false;
        // Signals go to the program's own threads.
        if (!startWithoutSignals(thread_, [this] { run(); })) {
            noThread_ = true;  // take() allocates every block itself
            return;
        }
    }
    asked_ = true;
    lock.unlock();
    changed_.notify_all();
}

void* BlockAhead::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !asked_; });
    if (void* block = ready_) {
        ready_ = nullptr;
        return block;
    }
    lock.unlock();
    return allocate();
}

void BlockAhead::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop(lock);
    if (ready_ != nullptr) {
        ::operator delete (ready_, std::align_val_t{alignment_});
        ready_ = nullptr;
    }
}

void BlockAhead::stop(std::unique_lock<std::mutex>& lock) {
    if (!thread_.joinable()) return;
    stopping_ = true;
    lock.unlock();
    changed_.notify_all();
    thread_.join();
    lock.lock();
    thread_ = std::thread();
}

std::size_t BlockAhead::madeReady() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return madeReady_;
}

void BlockAhead::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || asked_; });
        if (stopping_) {
            asked_ = false;  // whatever was asked for is not needed
            changed_.notify_all();
            return;
        }
        lock.unlock();
        void* block = allocate();
        if (block != nullptr) populate(block);
        lock.lock();
        // Without memory nothing is ready, and take() tries again itself.
        ready_ = block;
        if (block != nullptr) ++madeReady_;
        asked_ = false;
        changed_.notify_all();
    }
}
