// ReportSet: reports put in place only when committed, never through a link, whole or not at
// all; large reports byte for byte; the folder's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/ReportFile.h"
#include "foundation/ReportSet.h"
#include "support/Golden.h"

namespace fs = std::filesystem;

namespace {

// Holds the files this process writes to `bytes` while it lives, with SIGXFSZ ignored so that
// a write past the limit fails as on a full disk; lift() (or the end of the object) puts the
// limit and the signal back, also when an assertion leaves the test early.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        held_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small = {bytes, saved_.rlim_max};
        held_ = held_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool held() const { return held_; }
    void lift() {
        if (held_) setrlimit(RLIMIT_FSIZE, &saved_);
        held_ = false;
        if (previousHandler_ != SIG_ERR) std::signal(SIGXFSZ, previousHandler_);
        previousHandler_ = SIG_ERR;
    }

private:
    struct rlimit saved_ = {};
    bool held_ = false;
    void (*previousHandler_)(int) = SIG_ERR;
};

// The files this process holds open, or only those that have no name any more (a replaced
// report the set has not let go of).
int filesHeldOpen(bool namelessOnly = false) {
    int count = 0;
    std::error_code ec;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        if (!ec && (!namelessOnly || target.ends_with(" (deleted)"))) ++count;
    }
    return count;
}

// Whether `fd` is the temporary file of the report `name`.
bool isTemporaryOf(int fd, const std::string& name) {
    std::error_code ec;
    const std::string target =
        fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).filename().string();
    return !ec && target.rfind(name + ".", 0) == 0;
}

// fsync, failing with EIO on transfer.out's temporary file when fail is set.
std::function<int(int)> syncFailingOnTransfer(bool fail) {
    return [fail](int fd) {
        if (fail && isTemporaryOf(fd, "transfer.out")) {
            errno = EIO;
            return -1;
        }
        return fsync(fd);
    };
}

// A previous file of several blocks.
std::string largePrevious() { return std::string(4 * ReportSet::kBlock + 5, 'p'); }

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

// Whatever was at the name before, the report replaces it whole, nothing else is left in the
// folder, and the previous file, held open while it was replaced, is let go of by the time the
// set ends: its disk space is not kept.
TEST(ReportSet, ThePreviousFileIsReplacedAndLetGoOf) {
    enum class Previous { kNone, kSmall, kLarge, kLargeWithSecondName, kFifo };
    for (Previous previous : {Previous::kNone, Previous::kSmall, Previous::kLarge,
                              Previous::kLargeWithSecondName, Previous::kFifo}) {
        SCOPED_TRACE(static_cast<int>(previous));
        for (ReportSet::Commit mode :
             {ReportSet::Commit::kWhenAsked, ReportSet::Commit::kOnClose}) {
            SCOPED_TRACE(mode == ReportSet::Commit::kOnClose ? "on close" : "when asked");
            golden::TempDir dir;
            const fs::path path = dir.path() / "transfer.out";
            std::set<std::string> names = {"transfer.out"};
            if (previous == Previous::kSmall) golden::writeFile(path, "previous run\n");
            if (previous == Previous::kLarge || previous == Previous::kLargeWithSecondName)
                golden::writeFile(path, largePrevious());
            if (previous == Previous::kLargeWithSecondName) {
                fs::create_hard_link(path, dir.path() / "kept.out");
                names.insert("kept.out");
            }
            if (previous == Previous::kFifo) {
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            }
            const int heldBefore = filesHeldOpen();
            {
                ReportSet set(mode);
                ReportFile report(path.c_str());
                report.setReportSet(&set);
                ASSERT_TRUE(report.open("wt"));
                report.writeText("this run\n");
                report.close();
                EXPECT_TRUE(set.commit().empty());
                EXPECT_FALSE(report.failed());
                EXPECT_EQ(golden::readFile(path), "this run\n");
                EXPECT_EQ(golden::listFolder(dir.path()), names);
                EXPECT_EQ(set.written(), std::vector<std::string>{path.string()});
            }
            EXPECT_EQ(filesHeldOpen(), heldBefore);
            if (previous == Previous::kLargeWithSecondName) {
                EXPECT_EQ(golden::readFile(dir.path() / "kept.out"), largePrevious());
            }
        }
    }
}

// The desktop program commits after every command, in one set for its whole session: each
// commit lets go of the files the one before it replaced, so they do not pile up.
TEST(ReportSet, ReplacedFilesDoNotPileUpOverASession) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "transfer.out";
    golden::writeFile(path, largePrevious());
    const int heldBefore = filesHeldOpen(true);
    ReportSet set;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        ReportFile report(path.c_str());
        report.setReportSet(&set);
        ASSERT_TRUE(report.open("wt"));
        const std::string text = largePrevious() + std::to_string(run);
        report.writeText(text);
        report.close();
        EXPECT_TRUE(set.commit().empty());
        EXPECT_EQ(golden::readFile(path), text);
        EXPECT_LE(filesHeldOpen(true), heldBefore + 1);
    }
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"transfer.out"});
}

// A disk that fails a large report's bytes, while they are written (the kernel tells that to the
// first wait for them only: a later sync would succeed) or when they are synced before the
// report is given its name: that report keeps its previous file and is named, the others are
// put in place. An error from only sending bytes on their way is left to those two.
TEST(ReportSet, AReportTheDiskFailsKeepsThePreviousFile) {
    enum class Fails { kWait, kSync, kStartOnly };
    // The reports are synced together, the first one opened on the committing thread and the
    // others on threads of their own: the failing one is opened first or second.
    for (int variant = 0; variant < 12; ++variant) {
        const Fails fails = std::array{Fails::kWait, Fails::kSync, Fails::kStartOnly}[variant % 3];
        const ReportSet::Commit mode =
            variant / 3 % 2 == 0 ? ReportSet::Commit::kWhenAsked : ReportSet::Commit::kOnClose;
        const bool transferFirst = variant / 6 == 0;
        SCOPED_TRACE(static_cast<int>(fails));
        SCOPED_TRACE(mode == ReportSet::Commit::kOnClose ? "on close" : "when asked");
        SCOPED_TRACE(transferFirst ? "transfer.out first" : "transfer.out second");
        golden::TempDir dir;
        for (const char* name : {"transfer.out", "election.out"})
            golden::writeFile(dir.path() / name, "previous run\n");
        ReportSet set(mode);
        ReportSet::DiskCalls calls;
        calls.syncRange = [fails](int fd, off_t offset, off_t size, unsigned flags) {
            const bool waits = (flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0;
            if (isTemporaryOf(fd, "transfer.out") &&
                (fails == Fails::kWait ? waits : fails == Fails::kStartOnly && !waits)) {
                errno = EIO;
                return -1;
            }
            return sync_file_range(fd, offset, size, flags);
        };
        calls.sync = [fails](int fd) {
            if (fails == Fails::kSync && isTemporaryOf(fd, "transfer.out")) {
                errno = EIO;
                return -1;
            }
            return fsync(fd);
        };
        set.setDiskCalls(calls);
        ReportFile transfer((dir.path() / "transfer.out").c_str());
        ReportFile election((dir.path() / "election.out").c_str());
        transfer.setReportSet(&set);
        election.setReportSet(&set);
        ASSERT_TRUE((transferFirst ? transfer : election).open("wt"));
        ASSERT_TRUE((transferFirst ? election : transfer).open("wt"));
        const std::string big(ReportSet::kPacedLag + 3 * ReportSet::kBlock, 't');
        transfer.writeText(big);
        election.writeText("this run\n");
        transfer.close();
        election.close();
        const std::vector<std::string> failed = set.commit();
        // Under kOnClose the report was synced, and failed, when it was closed.
        EXPECT_EQ(transfer.failed(),
                  fails == Fails::kWait ||
                      (fails == Fails::kSync && mode == ReportSet::Commit::kOnClose));
        EXPECT_FALSE(election.failed());
        EXPECT_EQ(golden::readFile(dir.path() / "election.out"), "this run\n");
        if (fails == Fails::kStartOnly) {
            EXPECT_TRUE(failed.empty());
            EXPECT_EQ(golden::readFile(dir.path() / "transfer.out"), big);
        } else {
            EXPECT_EQ(failed, std::vector<std::string>{(dir.path() / "transfer.out").string()});
            EXPECT_EQ(golden::readFile(dir.path() / "transfer.out"), "previous run\n");
        }
        EXPECT_EQ(golden::listFolder(dir.path()),
                  (std::set<std::string>{"election.out", "transfer.out"}));
    }
}

// A large synced report is waited for as it is written: when it is synced before its name is
// given, no more than about kPacedLag of it is still to reach the disk.
TEST(ReportSet, ALargeReportReachesTheDiskAsItIsWritten) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "transfer.out";
    ReportSet set;
    off_t waitedTo = 0;
    off_t leftAtSync = -1;
    ReportSet::DiskCalls calls;
    calls.syncRange = [&waitedTo](int fd, off_t offset, off_t size, unsigned flags) {
        if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0 && size > 0)
            waitedTo = std::max(waitedTo, offset + size);
        return sync_file_range(fd, offset, size, flags);
    };
    calls.sync = [&](int fd) {
        struct stat st;
        if (isTemporaryOf(fd, "transfer.out") && fstat(fd, &st) == 0)
            leftAtSync = st.st_size - waitedTo;
        return fsync(fd);
    };
    set.setDiskCalls(calls);
    ReportFile report(path.c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("wt"));
    std::string want;
    // Lines a few at a time, now and then one longer than a block, as the count writes.
    for (int i = 0; want.size() < 5 * ReportSet::kPacedLag; ++i) {
        std::string line = "ballot " + std::to_string(i) + " moves on\n";
        if (i % 100000 == 99999) line = std::string(ReportSet::kBlock + 7, 'b') + "\n";
        report.writeText(line);
        want += line;
    }
    report.close();
    EXPECT_TRUE(set.commit().empty());
    EXPECT_EQ(golden::readFile(path), want);
    EXPECT_GE(leftAtSync, 0);
    EXPECT_LE(leftAtSync, static_cast<off_t>(ReportSet::kPacedLag + 2 * ReportSet::kBlock));
}

// Waits (for at most a minute) until done() holds: for work on the set's own threads.
template <typename Done>
void waitUntil(Done done) {
    for (int i = 0; i < 60000 && !done(); ++i) usleep(1000);
}

// A large synced report is synced ahead of its commit once a step of it is written, and once
// more when it is closed, so that its last bytes are synced too; small reports and unsynced
// ones are not, and writing small reports starts no thread.
TEST(ReportSet, OnlyLargeSyncedReportsAreSyncedAhead) {
    struct Case {
        const char* name;
        ReportSet::Durability durability;
        std::size_t size;
        bool ahead;
    };
    const Case cases[] = {
        {"small", ReportSet::Durability::kSynced, 4096, false},
        {"just under a step", ReportSet::Durability::kSynced, ReportSet::kEarlySyncStep - 1, false},
        {"large", ReportSet::Durability::kSynced, ReportSet::kEarlySyncStep + 5, true},
        {"large, unsynced", ReportSet::Durability::kUnsynced, ReportSet::kEarlySyncStep + 5, false},
    };
    auto threads = [] {
        std::error_code ec;
        return std::distance(fs::directory_iterator("/proc/self/task", ec),
                             fs::directory_iterator());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        golden::TempDir dir;
        const auto threadsBefore = threads();
        ReportSet set(ReportSet::Commit::kWhenAsked, c.durability);
        std::atomic<int> transferSyncs{0};
        std::atomic<int> otherSyncs{0};
        std::atomic<int> ended{0};
        std::atomic<off_t> lastSynced{-1};
        ReportSet::DiskCalls disk;
        disk.earlySync = [&](int fd) {
            if (!isTemporaryOf(fd, "transfer.out")) {
                ++otherSyncs;
                return fdatasync(fd);
            }
            ++transferSyncs;
            struct stat st;
            if (fstat(fd, &st) == 0) lastSynced = st.st_size;
            const int result = fdatasync(fd);
            ++ended;
            return result;
        };
        set.setDiskCalls(disk);
        ReportFile transfer((dir.path() / "transfer.out").c_str());
        ReportFile election((dir.path() / "election.out").c_str());
        transfer.setReportSet(&set);
        election.setReportSet(&set);
        ASSERT_TRUE(transfer.open("wt"));
        ASSERT_TRUE(election.open("wt"));
        const std::string text(c.size, 't');
        std::size_t at = 0;
        for (; at + ReportSet::kBlock <= text.size(); at += ReportSet::kBlock)
            transfer.writeText(std::string_view(text).substr(at, ReportSet::kBlock));
        // The sync of the first step ends before the rest is written: only the one made at
        // the close can have synced the report's last bytes.
        if (c.ahead) waitUntil([&] { return ended.load() >= 1; });
        transfer.writeText(std::string_view(text).substr(at));  // in the buffer until the close
        election.writeText("this run\n");
        transfer.close();
        election.close();
        if (c.size < ReportSet::kQueuedDigest) {
            // Its blocks are hashed at once, not on the digests' thread.
            EXPECT_EQ(threads(), threadsBefore);
        }
        EXPECT_TRUE(set.commit().empty());
        EXPECT_EQ(golden::readFile(dir.path() / "transfer.out"), text);
        EXPECT_EQ(golden::readFile(dir.path() / "election.out"), "this run\n");
        EXPECT_EQ(transferSyncs.load(), c.ahead ? 2 : 0);
        EXPECT_EQ(otherSyncs.load(), 0);
        if (c.ahead) {
            EXPECT_EQ(lastSynced.load(), static_cast<off_t>(text.size()));
        }
    }
}

// The kernel tells of a failed write once, to the first sync that sees it: when that is an
// early sync, the report fails even though every later sync of it succeeds, and keeps the
// previous file; a failing final sync fails it after early syncs that succeeded.
TEST(ReportSet, AReportWhoseEarlySyncFailsKeepsThePreviousFile) {
    enum class Fails { kWhileWritten, kAtTheClose, kFinal };
    struct Case {
        const char* name;
        ReportSet::Commit mode;
        Fails fails;
    };
    const Case cases[] = {
        {"the early sync while it is written", ReportSet::Commit::kWhenAsked, Fails::kWhileWritten},
        {"the early sync at the close", ReportSet::Commit::kWhenAsked, Fails::kAtTheClose},
        {"the final sync after early ones", ReportSet::Commit::kWhenAsked, Fails::kFinal},
        {"the early sync while it is written, in place on close", ReportSet::Commit::kOnClose,
         Fails::kWhileWritten},
        {"the final sync after an early one, in place on close", ReportSet::Commit::kOnClose,
         Fails::kFinal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        golden::TempDir dir;
        for (const char* name : {"transfer.out", "election.out"})
            golden::writeFile(dir.path() / name, "previous run\n");
        ReportSet set(c.mode);
        std::atomic<bool> closed{false};
        std::atomic<int> early{0};
        std::atomic<int> ended{0};
        ReportSet::DiskCalls disk;
        disk.earlySync = [&](int fd) {
            if (!isTemporaryOf(fd, "transfer.out")) return fdatasync(fd);
            ++early;
            const bool fails = c.fails == (closed ? Fails::kAtTheClose : Fails::kWhileWritten);
            // The sync itself is made, so that the later ones find nothing left to fail on.
            int result = fdatasync(fd);
            if (result == 0 && fails) {
                errno = EIO;
                result = -1;
            }
            ++ended;
            return result;
        };
        disk.sync = syncFailingOnTransfer(c.fails == Fails::kFinal);
        set.setDiskCalls(disk);
        ReportFile transfer((dir.path() / "transfer.out").c_str());
        ReportFile election((dir.path() / "election.out").c_str());
        transfer.setReportSet(&set);
        election.setReportSet(&set);
        ASSERT_TRUE(transfer.open("wt"));
        ASSERT_TRUE(election.open("wt"));
        for (std::size_t written = 0; written < ReportSet::kEarlySyncStep;
             written += ReportSet::kBlock)
            transfer.writeText(std::string(ReportSet::kBlock, 't'));
        waitUntil([&] { return ended.load() >= 1; });
        transfer.writeText("end\n");  // in the buffer until the close
        election.writeText("this run\n");
        closed = true;
        transfer.close();
        election.close();
        const std::vector<std::string> failed = set.commit();
        // One while it was written; under kWhenAsked, another when it was closed, unless the
        // report was known by then to have failed.
        const int syncs = c.mode == ReportSet::Commit::kWhenAsked ? 2 : 1;
        if (c.fails == Fails::kWhileWritten) {
            EXPECT_GE(early.load(), 1);
            EXPECT_LE(early.load(), syncs);
        } else {
            EXPECT_EQ(early.load(), syncs);
        }
        if (c.mode == ReportSet::Commit::kOnClose) {
            EXPECT_TRUE(transfer.failed());  // put in place, or not, when it was closed
        } else {
            EXPECT_EQ(failed, std::vector<std::string>{(dir.path() / "transfer.out").string()});
        }
        EXPECT_EQ(golden::readFile(dir.path() / "transfer.out"), "previous run\n");
        EXPECT_EQ(golden::readFile(dir.path() / "election.out"), "this run\n");
        EXPECT_FALSE(election.failed());
        EXPECT_EQ(golden::listFolder(dir.path()),
                  (std::set<std::string>{"election.out", "transfer.out"}));
    }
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
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.held());
    ReportSet set;
    ReportFile report(path.c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("wt"));
    report.writeText(std::string(ReportSet::kBlock + 10, 'v'));
    report.close();
    std::vector<std::string> failed = set.commit();
    limit.lift();
    EXPECT_TRUE(report.failed());
    EXPECT_EQ(failed, std::vector<std::string>{path.string()});
    EXPECT_TRUE(set.written().empty());
    EXPECT_EQ(golden::readFile(path), "previous run\n");
    EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"election.out"});
}

// Texts handed over to the set, of every size about the one from which they are written out as
// they are, land in the order written, among texts written the usual way; a hand-over the disk
// refuses fails the report, which keeps its previous file, and drops what follows it.
TEST(ReportSet, TextsHandedOverLandInOrderAndFailTheReportWhenRefused) {
    const std::size_t from = ReportSet::kHandedFrom;
    const std::size_t sizes[] = {1, from - 1, from, from + 1, ReportSet::kBlock + 3, 7};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "written");
        golden::TempDir dir;
        const fs::path path = dir.path() / "results.html";
        golden::writeFile(path, "previous run\n");
        ReportSet set;
        ReportFile report(path.c_str());
        report.setReportSet(&set);
        ASSERT_TRUE(report.open("wt"));
        std::string want;
        {
            FileSizeLimit limit(refused ? 3 * from : ReportSet::kBlock * 8);
            ASSERT_TRUE(limit.held());
            for (std::size_t i = 0; i < std::size(sizes); ++i) {
                const std::string written = "written " + std::to_string(i) + "\n";
                report.writeText(written);
                std::string handed(sizes[i], static_cast<char>('a' + i));
                want += written + handed;
                report.handOver(std::move(handed));
            }
            report.close();
        }
        const std::vector<std::string> failed = set.commit();
        EXPECT_EQ(report.failed(), refused);
        if (refused) {
            EXPECT_EQ(failed, std::vector<std::string>{path.string()});
            EXPECT_EQ(golden::readFile(path), "previous run\n");
        } else {
            EXPECT_TRUE(failed.empty());
            EXPECT_EQ(golden::firstDifference(want, golden::readFile(path)), "");
        }
        EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"results.html"});
    }
}

// A commit of several reports, some of them not written whole: each of the others is put in
// place, and the failures are named in the order the reports were opened.
TEST(ReportSet, ACommitPutsEveryWholeReportInPlaceAndNamesTheOthersInOrder) {
    golden::TempDir dir;
    const std::vector<std::string> names = {"a.out", "b.out", "c.out", "d.out", "e.out"};
    for (const std::string& name : names) golden::writeFile(dir.path() / name, "previous run\n");
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.held());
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
    limit.lift();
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
// that file, small or large (held open while the rename was tried), and is named.
TEST(ReportSetImmutable, AFileThatCannotBeReplacedIsNamed) {
    for (const std::string& previous : {std::string("previous run\n"), largePrevious()}) {
        SCOPED_TRACE(previous.size());
        golden::TempDir dir;
        const fs::path path = dir.path() / "election.out";
        golden::writeFile(path, previous);
        const std::string quoted = "'" + path.string() + "'";
        if (geteuid() != 0 || std::system(("chattr +i " + quoted + " 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no immutable files here (needs root and chattr)";
        const int heldBefore = filesHeldOpen();
        std::vector<std::string> failed;
        {
            ReportSet set;
            ReportFile report(path.c_str());
            report.setReportSet(&set);
            ASSERT_TRUE(report.open("wt"));
            report.writeText("this run\n");
            report.close();
            failed = set.commit();
        }
        (void)std::system(("chattr -i " + quoted).c_str());
        EXPECT_EQ(failed, std::vector<std::string>{path.string()});
        EXPECT_EQ(golden::readFile(path), previous);
        EXPECT_EQ(golden::listFolder(dir.path()), std::set<std::string>{"election.out"});
        EXPECT_EQ(filesHeldOpen(), heldBefore);
    }
}
