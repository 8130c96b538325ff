// ReportSet: reports put in place only when committed, never through a link, whole or not at
// all; large reports byte for byte; the folder's lock.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/ReportFile.h"
#include "foundation/ReportSet.h"
#include "support/Golden.h"

namespace fs = std::filesystem;

namespace {

TEST(ReportSet, AReportAppearsWholeOnlyWhenCommitted) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "election.out";
    golden::writeFile(path, "previous run\n");
    ReportSet set;
    ReportFile report(path.c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("wt"));
    report.writeText("first part\n");
    report.close();
    report.writeText("second part\n");  // reopened with "at": the same pending report
    report.close();
    EXPECT_EQ(golden::readFile(path), "previous run\n");
    EXPECT_EQ(golden::listFolder(dir.path()).size(), 2u);  // the report and its temporary file
    EXPECT_TRUE(set.commit().empty());
    EXPECT_EQ(golden::readFile(path), "first part\nsecond part\n");
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"election.out"});
    EXPECT_EQ(set.written(), std::vector<std::string>{path.string()});

    // After the commit, text written is appended to the file now in place.
    report.writeText("next command\n");
    report.close();
    EXPECT_TRUE(set.commit().empty());
    EXPECT_EQ(golden::readFile(path), "first part\nsecond part\nnext command\n");
}

// The desktop program keeps one set for its whole session: contest after contest, folder
// after folder, far more names than the set has slots.
TEST(ReportSet, ASessionMayWriteMoreReportsThanTheSetHasSlots) {
    golden::TempDir dir;
    ReportSet set;
    const std::size_t names = 3 * ReportSet::kMaxReports;
    for (std::size_t i = 0; i < names; ++i) {
        const fs::path path = dir.path() / ("report" + std::to_string(i) + ".out");
        ReportFile report(path.c_str());
        report.setReportSet(&set);
        ASSERT_TRUE(report.open("wt")) << i;
        report.writeText("report " + std::to_string(i) + "\n");
        report.close();
        EXPECT_TRUE(set.commit().empty()) << i;
        EXPECT_EQ(golden::readFile(path), "report " + std::to_string(i) + "\n");
    }
    EXPECT_EQ(set.written().size(), names);
}

TEST(ReportSet, DiscardLeavesThePreviousFileAndNoTemporaryFile) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "tabrpt.out";
    golden::writeFile(path, "previous run\n");
    ReportSet set;
    ReportFile report(path.c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("wt"));
    report.writeText(std::string(3 * ReportSet::kBlock, 'x'));  // well past one buffer
    set.discard();
    EXPECT_EQ(golden::readFile(path), "previous run\n");
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"tabrpt.out"});
}

// Two writers of one name share one pending report (a .TEST election appends to the load
// report of the election that runs it), in the order they wrote.
TEST(ReportSet, WritersOfOneNameShareOneReport) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "loadrep.out";
    ReportSet set;
    ReportFile outer(path.c_str()), inner(path.c_str());
    outer.setReportSet(&set);
    inner.setReportSet(&set);
    ASSERT_TRUE(outer.open("wt"));
    outer.writeText("outer 1\n");
    inner.writeText("inner\n");
    inner.close();
    outer.writeText("outer 2\n");
    outer.close();
    EXPECT_TRUE(set.commit().empty());
    EXPECT_EQ(golden::readFile(path), "outer 1\ninner\nouter 2\n");
}

// Many small writes and a few large ones reach the file byte for byte, through the buffer.
TEST(ReportSet, LargeReportsAreWrittenByteForByte) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "transfer.out";
    std::string want;
    ReportFile report(path.c_str());  // a set of its own: in place at the close
    ASSERT_TRUE(report.open("wt"));
    for (int i = 0; i < 200000; ++i) {
        std::string line = "ballot " + std::to_string(i) + " moves on\n";
        if (i % 50000 == 7)
            line = std::string(ReportSet::kBlock + 3, static_cast<char>('a' + i % 26)) + "\n";
        report.writeText(line);
        want += line;
    }
    report.close();
    EXPECT_FALSE(report.failed());
    EXPECT_EQ(golden::readFile(path), want);
}

// A name that is a symbolic link, to an existing file or to none, is replaced by the report.
TEST(ReportSet, ALinkAtTheNameIsReplacedNotFollowed) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "target.txt", "keep\n");
    fs::create_symlink(dir.path() / "target.txt", dir.path() / "a.out");
    fs::create_symlink(dir.path() / "absent.txt", dir.path() / "b.out");
    for (const char* name : {"a.out", "b.out"}) {
        ReportFile report((dir.path() / name).c_str(), "wt");
        report.writeText("report\n");
        report.close();
        EXPECT_FALSE(report.failed());
        EXPECT_FALSE(fs::is_symlink(dir.path() / name));
        EXPECT_EQ(golden::readFile(dir.path() / name), "report\n");
    }
    EXPECT_EQ(golden::readFile(dir.path() / "target.txt"), "keep\n");
    EXPECT_FALSE(fs::exists(dir.path() / "absent.txt"));
}

// Appending to a report whose name is a link refuses: the link's target is not the report.
TEST(ReportSet, AppendingThroughALinkIsRefused) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "target.txt", "keep\n");
    fs::create_symlink(dir.path() / "target.txt", dir.path() / "election.out");
    ReportSet set;
    ReportFile report((dir.path() / "election.out").c_str());
    report.setReportSet(&set);
    report.writeText("appended\n");
    EXPECT_TRUE(report.failed());
    EXPECT_EQ(set.commit(), std::vector<std::string>{(dir.path() / "election.out").string()});
    EXPECT_TRUE(fs::is_symlink(dir.path() / "election.out"));
    EXPECT_EQ(golden::readFile(dir.path() / "target.txt"), "keep\n");
}

// A write that fails part way (here past a file-size limit, as on a full disk) leaves the
// previous file as it was and names the report.
TEST(ReportSet, AReportNotWrittenWholeKeepsThePreviousFile) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "election.out";
    golden::writeFile(path, "previous run\n");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {4096, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ReportSet set;
    ReportFile report(path.c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("wt"));
    report.writeText(std::string(ReportSet::kBlock + 10, 'v'));
    report.close();
    std::vector<std::string> failed = set.commit();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(report.failed());
    EXPECT_EQ(failed, std::vector<std::string>{path.string()});
    EXPECT_TRUE(set.written().empty());
    EXPECT_EQ(golden::readFile(path), "previous run\n");
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"election.out"});
}

// A commit of several reports, some of them not written whole: each of the others is put in
// place, and the failures are named in the order the reports were opened.
TEST(ReportSet, ACommitPutsEveryWholeReportInPlaceAndNamesTheOthersInOrder) {
    golden::TempDir dir;
    const std::vector<std::string> names = {"a.out", "b.out", "c.out", "d.out", "e.out"};
    for (const std::string& name : names) golden::writeFile(dir.path() / name, "previous run\n");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {4096, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ReportSet set;
    std::vector<std::unique_ptr<ReportFile>> reports;
    for (const std::string& name : names) {
        reports.push_back(std::make_unique<ReportFile>((dir.path() / name).c_str()));
        ReportFile& report = *reports.back();
        report.setReportSet(&set);
        ASSERT_TRUE(report.open("wt"));
        // b.out and d.out go past the size limit, as on a full disk.
        const bool tooLarge = name == "b.out" || name == "d.out";
        report.writeText(tooLarge ? std::string(ReportSet::kBlock + 10, 'v') : name + "\n");
        report.close();
    }
    std::vector<std::string> failed = set.commit();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(failed, (std::vector<std::string>{(dir.path() / "b.out").string(),
                                                (dir.path() / "d.out").string()}));
    EXPECT_EQ(set.written(), (std::vector<std::string>{(dir.path() / "a.out").string(),
                                                       (dir.path() / "c.out").string(),
                                                       (dir.path() / "e.out").string()}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const bool kept = name == "b.out" || name == "d.out";
        EXPECT_EQ(golden::readFile(dir.path() / name), kept ? "previous run\n" : name + "\n");
    }
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>(names.begin(), names.end()));
}

TEST(ReportSet, AFolderAtTheNameFailsAtOnce) {
    golden::TempDir dir;
    fs::create_directory(dir.path() / "tabrpt.out");
    ReportSet set;
    ReportFile report((dir.path() / "tabrpt.out").c_str());
    report.setReportSet(&set);
    EXPECT_FALSE(report.open("wt"));
    EXPECT_TRUE(report.failed());
    EXPECT_EQ(set.commit(), std::vector<std::string>{(dir.path() / "tabrpt.out").string()});
    EXPECT_TRUE(fs::is_directory(dir.path() / "tabrpt.out"));
}

// The lock of a folder is held by one set at a time; the lock file says who holds it and is
// removed when the lock is let go.
TEST(ReportSet, OneSetAtATimeHoldsAFoldersLock) {
    golden::TempDir dir;
    const std::string folder = dir.path().string();
    ReportSet first, second;
    std::string holder;
    EXPECT_EQ(first.lockFolder(folder, holder), ReportSet::Lock::kHeld);
    EXPECT_EQ(first.lockFolder(folder, holder), ReportSet::Lock::kHeld);  // already held
    EXPECT_EQ(second.lockFolder(folder, holder), ReportSet::Lock::kBusy);
    EXPECT_EQ(holder.rfind("process " + std::to_string(getpid()) + " (", 0), 0u) << holder;
    first.unlockFolder();
    EXPECT_FALSE(fs::exists(dir.path() / ReportSet::kLockFileName));
    EXPECT_EQ(second.lockFolder(folder, holder), ReportSet::Lock::kHeld);
    EXPECT_TRUE(fs::exists(dir.path() / ReportSet::kLockFileName));
}

// A lock file that nobody holds (its run was killed) is taken over.
TEST(ReportSet, AStaleLockFileIsTakenOver) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / ReportSet::kLockFileName, "process 1 (talmorex-console)\n");
    ReportSet set;
    std::string holder;
    EXPECT_EQ(set.lockFolder(dir.path().string(), holder), ReportSet::Lock::kHeld);
}

// What a handler of an interrupt does: every temporary file and the lock file are removed, the
// previous reports stay.
TEST(ReportSet, AbandoningRemovesTemporaryFilesAndTheLock) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.out", "previous run\n");
    auto set = std::make_unique<ReportSet>();
    std::string holder;
    ASSERT_EQ(set->lockFolder(dir.path().string(), holder), ReportSet::Lock::kHeld);
    for (const char* name : {"election.out", "transfer.out"}) {
        ReportFile report((dir.path() / name).c_str());
        report.setReportSet(set.get());
        report.writeText("this run\n");
    }
    EXPECT_EQ(golden::listFolder(dir.path()).size(), 4u);
    set->abandonFromSignal();
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"election.out"});
    EXPECT_EQ(golden::readFile(dir.path() / "election.out"), "previous run\n");
}

}  // namespace

// A report whose file cannot be replaced (an immutable file, which only root can make) keeps
// that file and is named.
TEST(ReportSetImmutable, AFileThatCannotBeReplacedIsNamed) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "election.out";
    golden::writeFile(path, "previous run\n");
    const std::string quoted = "'" + path.string() + "'";
    if (geteuid() != 0 || std::system(("chattr +i " + quoted + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no immutable files here (needs root and chattr)";
    ReportSet set;
    ReportFile report(path.c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("wt"));
    report.writeText("this run\n");
    report.close();
    std::vector<std::string> failed = set.commit();
    (void)std::system(("chattr -i " + quoted).c_str());
    EXPECT_EQ(failed, std::vector<std::string>{path.string()});
    EXPECT_EQ(golden::readFile(path), "previous run\n");
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"election.out"});
}
