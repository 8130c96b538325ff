// InterruptCleanup: removing the temporary report files when the program is interrupted.
#include "InterruptCleanup.h"

#include <csignal>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A signal handler can reach nothing but process-wide state: the one set being written.
ReportSet* volatile interruptedSet = nullptr;
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

extern "C" void onInterrupt(int sig) {
    if (ReportSet* set = interruptedSet) set->abandonFromSignal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

InterruptCleanup::InterruptCleanup(ReportSet& reports) {
    interruptedSet = &reports;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);  // one cleanup at a time
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &action, &previous[i]);
}

InterruptsDeferred::InterruptsDeferred() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kSignals) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsDeferred::~InterruptsDeferred() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

InterruptCleanup::~InterruptCleanup() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &previous[i], nullptr);
    interruptedSet = nullptr;
}
