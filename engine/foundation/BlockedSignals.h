// BlockedSignals: every signal held off on this thread while the object lives, as it was
// before once it goes. A thread started meanwhile keeps the blocked set for good: the engine's
// helper threads start so, and an interrupt is taken by the program's own threads (the one
// that writes the reports may be holding it off while it puts them in place).
#pragma once

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>

class BlockedSignals {
public:
    BlockedSignals() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t previous_;
};

// Starts body on thread with every signal held off it. False when no thread can be started:
// thread is left as it was, and the caller does the work itself.
template <typename Body>
bool startWithoutSignals(std::thread& thread, Body&& body) {
    const BlockedSignals blocked;
    try {
        thread = std::thread(std::forward<Body>(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
