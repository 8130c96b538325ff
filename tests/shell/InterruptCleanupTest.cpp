// An interrupt removes the temporary reports and lock files of every contest being written,
// and ends the program by that signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>

#include "InterruptCleanup.h"
#include "foundation/ReportFile.h"
#include "support/Golden.h"

namespace fs = std::filesystem;

namespace {

TEST(InterruptCleanup, EveryContestsTemporaryFilesGoAndTheSignalEndsTheProgram) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        golden::TempDir first, second;
        for (const golden::TempDir* dir : {&first, &second})
            golden::writeFile(dir->path() / "election.out", "previous run\n");
        pid_t pid = fork();
        if (pid == 0) {
            // Two contests at once, each with a report waiting and its folder locked.
            std::unique_ptr<ReportSet> sets[2] = {std::make_unique<ReportSet>(),
                                                  std::make_unique<ReportSet>()};
            std::unique_ptr<InterruptCleanup> cleanups[2];
            const fs::path folders[2] = {first.path(), second.path()};
            for (int i = 0; i < 2; ++i) {
                std::string holder;
                if (sets[i]->lockFolder(folders[i].string(), holder) != ReportSet::Lock::kHeld)
                    _exit(2);
                ReportFile report((folders[i] / "election.out").c_str());
                report.setReportSet(sets[i].get());
                report.writeText("this run\n");
                report.close();
                if (golden::listFolder(folders[i]).size() != 3) _exit(3);
                cleanups[i] = std::make_unique<InterruptCleanup>(*sets[i]);
            }
            std::raise(sig);
            _exit(4);  // not reached: the signal ends the program
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        for (const golden::TempDir* dir : {&first, &second}) {
            EXPECT_EQ(golden::listFolder(dir->path()), std::set<std::string>{"election.out"});
            EXPECT_EQ(golden::readFile(dir->path() / "election.out"), "previous run\n");
        }
    }
}

}  // namespace
