// InterruptCleanup: removing the temporary report files when the program is interrupted.
#include "InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A signal handler can reach nothing but process-wide state: the sets being written, one per
// contest counted at the moment (several when contests are counted on several threads).
constexpr std::size_t kMaxSets = 256;
std::atomic<ReportSet*> interruptedSets[kMaxSets];
static_assert(std::atomic<ReportSet*>::is_always_lock_free, "read in a signal handler");

std::mutex installLock;  // guards the count of cleanups and the handlers they replaced
int installed = 0;
struct sigaction previous[kSignalCount];

extern "C" void onInterrupt(int sig) {
    for (std::atomic<ReportSet*>& slot : interruptedSets)
        if (ReportSet* set = slot.load()) set->abandonFromSignal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

InterruptCleanup::InterruptCleanup(ReportSet& reports) {
    for (std::atomic<ReportSet*>& slot : interruptedSets) {
        ReportSet* empty = nullptr;
        if (slot.compare_exchange_strong(empty, &reports)) {
            slot_ = &slot;
            break;
        }
    }
    std::lock_guard<std::mutex> hold(installLock);
    if (installed++ > 0) return;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);  // one cleanup at a time
    for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

InterruptCleanup::~InterruptCleanup() {
    {
        std::lock_guard<std::mutex> hold(installLock);
        if (--installed == 0)
            for (std::size_t i = 0; i < kSignalCount; ++i)
                sigaction(kSignals[i], &previous[i], nullptr);
    }
    if (slot_ != nullptr) static_cast<std::atomic<ReportSet*>*>(slot_)->store(nullptr);
}

InterruptsDeferred::InterruptsDeferred() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kSignals) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsDeferred::~InterruptsDeferred() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
