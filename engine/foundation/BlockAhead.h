// BlockAhead: large blocks of memory made ready on a helper thread before they are needed.
//
// The kernel clears a fresh page when it is first written, and for a block of 2 MiB that costs
// about as much as storing a thousand ballots. The helper allocates the next block and writes
// every page of it once, while the thread that fills blocks works on the one before, which
// then finds the pages of the next ready. One block at a time is made ready, and only when
// asked for, so memory grows by at most one block beyond what the filling thread holds.
//
// The helper starts with the first ask() and takes no signal. Where it cannot start, take()
// allocates each block itself, as though nothing had been asked for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

class BlockAhead {
public:
    // Blocks of size bytes aligned to alignment (a power of two); with hugePages the kernel
    // is advised to back them with huge pages.
    BlockAhead(std::size_t size, std::size_t alignment, bool hugePages);
    ~BlockAhead();  // a block made ready and never taken is freed; the helper ends
    BlockAhead(const BlockAhead&) = delete;
    BlockAhead& operator=(const BlockAhead&) = delete;

    // Has the next block made ready, unless one is ready or on its way already.
    void ask();
    // A block, the caller's to free with ::operator delete(block, std::align_val_t{alignment}):
    // the one made ready (waiting for the helper while it is still at work on it), or one
    // allocated here with the huge-page advice but no page written when none was asked for.
    // nullptr when there is no memory for it.
    void* take();
    // Frees the block made ready, if there is one, and ends the helper: no block is needed
    // for a while. A later ask() starts it again.
    void finish();

    // How many blocks the helper made ready (for tests: it stays 0 where no thread starts).
    std::size_t madeReady() const;

    // The thread of every later ask() is not started, as where the system has none to give.
    void withoutThread() { noThread_ = true; }

private:
    void* allocate() const;
    void populate(void* block) const;  // writes each page once
    void run();
    void stop(std::unique_lock<std::mutex>& lock);

    const std::size_t size_;
    const std::size_t alignment_;
    const bool hugePages_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // asked, made ready or stopping
    bool asked_ = false;               // the helper is to make a block ready, or is at it
    void* ready_ = nullptr;
    std::size_t madeReady_ = 0;
    bool stopping_ = false;
    bool noThread_ = false;
    std::thread thread_;
};
