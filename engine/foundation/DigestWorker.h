// DigestWorker: the SHA-256 of large blocks of bytes, taken on a thread of its own.
//
// The manifest names every report a run writes with its digest. A report's blocks are handed
// to the worker as they are written out, so the count goes on writing while they are hashed,
// and nothing is read back from the disk. The thread starts with the first block and ends
// with the worker; where no thread can be started, blocks are hashed at once by the caller.
// The thread takes no signal: they all go to the program's own threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Sha256.h"

class DigestWorker {
public:
    DigestWorker() = default;
    ~DigestWorker();  // hashes every block still queued, then ends the thread
    DigestWorker(const DigestWorker&) = delete;
    DigestWorker& operator=(const DigestWorker&) = delete;

    // Adds the bytes of `block` to `sum` after every block queued before it (for any sum).
    // `sum` must not be used until wait() has returned. Returns an empty buffer, one whose
    // block was hashed already (with its room) when there is one, for the caller's next block.
    // Waits while kMaxQueued blocks are queued, which bounds the memory held.
    std::string add(Sha256& sum, std::string&& block);
    // Returns once every block given to add() has been added to its sum.
    void wait();

    static constexpr std::size_t kMaxQueued = 4;

private:
    struct Job {
        Sha256* sum;
        std::string block;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;  // a job was queued or finished, or the worker stops
    std::deque<Job> jobs_;             // the job being hashed stays at the front until done
    std::vector<std::string> spare_;   // buffers of hashed blocks, for add() to give back
    bool stopping_ = false;
    bool noThread_ = false;  // the thread could not be started: add() hashes at once
    std::thread thread_;
};
