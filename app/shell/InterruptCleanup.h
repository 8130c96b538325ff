// InterruptCleanup: what an interrupted run leaves behind. While one exists, SIGINT, SIGTERM
// and SIGHUP remove the temporary files of the reports not yet put in place and the folder's
// lock file, and then end the program by that same signal. The reports at their names stay as
// the previous run left them. Contests counted at once on several threads each have one; the
// handlers are installed while any exists.
#pragma once

#include <signal.h>

#include "foundation/ReportSet.h"

class InterruptCleanup {
public:
    // Installs the handlers for `reports`, which must outlive this object (up to 256 sets at
    // once are cleaned up; a set beyond that is not).
    explicit InterruptCleanup(ReportSet& reports);
    ~InterruptCleanup();  // the last one puts back the handlers there were before
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    void* slot_ = nullptr;  // where the handler finds the set
};

// Holds SIGINT, SIGTERM and SIGHUP back while it exists, so that putting a run's reports in
// place is never cut in the middle: a signal that came meanwhile is handled when it goes.
class InterruptsDeferred {
public:
    InterruptsDeferred();
    ~InterruptsDeferred();
    InterruptsDeferred(const InterruptsDeferred&) = delete;
    InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;

private:
    sigset_t previous_;
};
