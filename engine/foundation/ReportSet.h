// ReportSet: the report files that a run writes into one folder, put in place together.
//
// Each report is written to a new temporary file beside its name ("election.out.XXXXXX",
// created with O_EXCL, so no existing file or symbolic link is ever opened for writing) and
// renamed to its name when the set is committed. A report is therefore always either the
// previous run's whole file or this run's whole file, and a report name that is a symbolic
// link is replaced by the report, never written through. A report that could not be written
// whole keeps its previous file and is named in the list commit() returns.
//
// The set also holds the folder's lock: a lock file, quorvane.lock, held with flock() while the
// run may write reports there, so that a second run in the same folder is refused instead of
// mixing its reports with the first one's. The kernel drops the lock when the process ends in
// any way, so a lock file left behind by a killed run locks nothing and is taken over.
//
// Writing goes through one large buffer per report and reaches the disk in big blocks; the
// SHA-256 of each report is taken from those blocks as they are written out (large ones on the
// set's DigestWorker thread), so a report's digest needs no reading back.
//
// Replacing a report frees the previous file's pages and blocks, which takes the kernel a while
// (a quarter of a second for 400 MB; milliseconds even for a small file while the file system's
// journal is busy). The set holds the previous file open while it renames the new one over it,
// so the rename only drops a name, and closes those files on a thread of its own once the
// reports are in place. No other name is ever made for them: when
// the program ends in any way the kernel closes them, and after a crash the file system frees
// them when it is mounted again.
//
// A sync waits for the disk to empty its cache, and that takes about as long as the bytes
// written since it last did (a tenth of a second for 100 MB on a virtual disk). So a synced
// report that reaches kEarlySyncStep is synced ahead of its commit on a thread of the set
// (the early syncer), every kEarlySyncStep as it is written and, under kWhenAsked, once more
// when its last writer closes it, while the program goes on: the syncs of the commit then
// find next to nothing left. They stay, so a report is never given its name before its bytes are on
// the disk, and a failed early sync fails the report as a failed final one does. Small reports make
// no early sync and start no thread.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/DigestWorker.h"
#include "foundation/Sha256.h"

class ReportSet {
public:
    enum class Commit {
        kWhenAsked,  // reports wait in their temporary files until commit()
        kOnClose,    // each report is put in place as soon as no ReportFile has it open
    };

    // One report of the set. ReportFile holds a pointer to it; the slot lives as long as the set.
    struct Pending {
        std::string name;       // as the writers name it
        std::string finalPath;  // absolute
        std::string tempPath;   // absolute; empty while no temporary file exists
        int fd = -1;
        std::string buffer;   // bytes not yet written to fd
        bool failed = false;  // a write failed: the report is not whole
        int users = 0;        // ReportFiles that have it open
        std::uint32_t generation =
            0;  // changes whenever the temporary file is put in place or dropped
        // tempPath while it exists, for the handler (which may run on another thread).
        std::atomic<const char*> signalPath{nullptr};
        // The digest of the bytes written out to the temporary file, or to the file this set
        // put in place at the name, while sumKnown; blocks may still be queued on the worker.
        Sha256 sum;
        bool sumKnown = false;
        bool sumQueued = false;  // a block went to the worker: every later one goes too
        // Bytes from the start of the temporary file known to be on the disk (see pace()).
        std::uint64_t settled = 0;
        // The size of the temporary file when its last early sync was asked for; 0 when none
        // has been.
        std::uint64_t askedAt = 0;
        // Under earlyMutex_: an early sync of it is asked for and not yet started, or running.
        bool syncWanted = false;
        bool syncing = false;
        // An early sync of the temporary file failed: the report cannot be whole. Set by the
        // early syncer, taken into failed by the thread that writes the report.
        std::atomic<bool> syncFailed{false};
    };

    enum class Lock { kHeld, kBusy, kUnavailable };

    // kSynced: a report's bytes are forced to the disk before its name is given to it, so even
    // a power cut leaves the previous file or the whole new one. kUnsynced skips that (a crash
    // of the program alone still leaves one or the other): for tests, fuzzers and benchmarks.
    enum class Durability { kSynced, kUnsynced };

    // The calls that force a report's bytes to the disk. Empty members mean fsync(2),
    // sync_file_range(2) and fdatasync(2); tests hand in failing ones to show what a failing
    // disk does. earlySync is called on the early syncer's thread.
    struct DiskCalls {
        std::function<int(int fd)> sync;  // as fsync: 0, or -1 with errno set
        std::function<int(int fd, off_t offset, off_t size, unsigned flags)> syncRange;
        std::function<int(int fd)> earlySync;  // as fdatasync
    };

    explicit ReportSet(Commit mode = Commit::kWhenAsked,
                       Durability durability = Durability::kSynced);
    ~ReportSet();  // discards what was not committed and releases the lock
    ReportSet(const ReportSet&) = delete;
    ReportSet& operator=(const ReportSet&) = delete;

    // Opens the named report for writing: truncated (append false) or to be appended to
    // (append true: a report not pending in the set starts as a copy of the file now at its
    // name). Returns nullptr when its temporary file cannot be made (the folder cannot be
    // written, the name is a folder or not a regular file); the name is then among failures().
    Pending* open(const std::string& name, bool append);
    // Adds bytes; false when a write failed (the report is then marked failed).
    bool write(Pending& report, std::string_view text);
    // The same as write(text), for a text the set may keep: one of at least kHandedFrom bytes
    // is written out as it is, after the bytes before it, and goes on to the digest without
    // being copied. Its bytes are not to be relied on afterwards (it may be a spare buffer).
    bool handOver(Pending& report, std::string&& text);
    // The report's buffer, for a writer that formats up to about `room` bytes straight into it
    // (appending only); it is written out first when those bytes would not fit. nullptr when the
    // report cannot be written any more (a write failed).
    std::string* appendBuffer(Pending& report, std::size_t room);
    // A ReportFile lets go of the report: its buffer is written out. Under kOnClose the report
    // is put in place when nobody has it open any more. False when a write failed.
    bool release(Pending& report);

    // Puts every pending report in place, each after its bytes reached the disk, and returns the
    // names of the reports of this run that could not be written whole (in the order they were
    // first opened), including those named by failures() before. Each of them keeps the file
    // that was at its name before. The list of failures starts again empty.
    std::vector<std::string> commit();
    // Removes every temporary file; the reports at their names stay as they were.
    void discard();
    // Takes back what this run wrote under one name (a report this run must not leave, such
    // as a .TEST election's results after the load that held it failed): a pending temporary
    // file is dropped, so the previous file stays at the name; a report already put in place
    // (under kOnClose) is removed from the folder.
    void withdraw(const std::string& name);

    // A run begins (a load): from now on runReports() names the reports opened for writing.
    void startRun() { run_.clear(); }
    // The names opened for writing since startRun() (or since the set was made), in the order
    // first opened.
    const std::vector<std::string>& runReports() const { return run_; }
    // The SHA-256 of a report's bytes as they stand: its temporary file while it is pending,
    // else the file put in place at its name by this set. Taken from the bytes as they were
    // written; only a report whose slot has served another name since is read back. False
    // when the report is not whole (a write failed) or cannot be read back.
    bool digest(const std::string& name, std::string& hex);

    // Names that could not be opened or written since the last commit.
    const std::vector<std::string>& failures() const { return failures_; }
    // Names put in place by commits of this set, in the order first put in place.
    const std::vector<std::string>& written() const { return written_; }

    // Takes the lock of `folder` (an absolute path). kBusy when another run holds it (`holder`
    // then says which, from the lock file), kUnavailable when the lock file cannot be made
    // (a folder that cannot be written: its reports will fail and be named). A lock held on
    // another folder is released first; holding the same folder's lock already is kHeld.
    Lock lockFolder(const std::string& folder, std::string& holder);
    void unlockFolder();
    bool holdsLock() const { return lockFd_ >= 0; }

    // Before the first report is opened.
    void setDiskCalls(DiskCalls calls) { disk_ = std::move(calls); }

    // For a handler of SIGINT and SIGTERM: removes the temporary files and the lock file, using
    // only async-signal-safe calls. The set must not be used afterwards.
    void abandonFromSignal() noexcept;

    static constexpr const char* kLockFileName = "quorvane.lock";
    static constexpr std::size_t kBlock = 1 << 20;  // bytes written to the disk at a time
    // A synced report's bytes are waited for once this many more have been written after them,
    // so that no more than about this much is left for the sync before its name is given.
    static constexpr std::size_t kPacedLag = 8 * kBlock;
    // A synced report is synced ahead of its commit each time this many more bytes of it have
    // been written (see the top of this file).
    static constexpr std::size_t kEarlySyncStep = 2 * kBlock;
    // Reports pending at once in one set; a slot whose report is in place serves a new name.
    static constexpr std::size_t kMaxReports = 16;
    // A block of at least this size is hashed on the worker; smaller ones, such as the whole
    // of a short report, at once: hashing them takes less time than waking the worker would.
    static constexpr std::size_t kQueuedDigest = kBlock / 2;
    // A text handed over is written out at once from this size on; a shorter one is copied
    // into the report's buffer as written text is.
    static constexpr std::size_t kHandedFrom = kBlock / 8;

private:
    Pending* slotFor(const std::string& name);
    bool startTemp(Pending& report, bool copyExisting);
    bool flush(Pending& report);
    // After a block is written: sends it on its way to the disk and waits for the bytes written
    // kPacedLag before it. False when the disk failed them.
    bool pace(Pending& report);
    // Writes out what is not yet known to be on the disk and waits for it. False when the disk
    // failed it.
    bool settle(Pending& report);
    int syncFile(int fd);
    // Syncs the files of the reports whose ok is set, all at once; clears ok where it fails.
    void syncTogether(const std::vector<Pending*>& reports, std::vector<char>& ok);
    int syncRange(int fd, off_t offset, off_t size, unsigned flags);
    void noteFailure(const std::string& name);
    void dropTemp(Pending& report);
    bool putInPlace(Pending& report);
    // Closes the temporary file and, when ok (its bytes are out), renames it to the report's
    // name; else removes it and notes the failure. The folder is not synced.
    bool giveName(Pending& report, bool ok);
    // Closes the previous files of the reports just put in place (see giveName), on the
    // releasing thread when one can be started, else at once.
    void releaseReplaced();
    // Waits until the releasing thread has closed every file it was given.
    void finishReleasing();
    void restartSum(Pending& report);
    void addToSum(Pending& report, std::string& block);
    // Asks the early syncer for a sync of the report's temporary file, starting its thread
    // when it has none; nothing when no thread can be started.
    void askEarlySync(Pending& report);
    // Waits until no early sync of the report is asked for or running, and takes a failed one
    // into report.failed. The report's file may then be closed or cut short.
    void awaitEarlySyncs(Pending& report);
    // Waits for every early sync asked for and ends the early syncer's thread.
    void finishEarlySyncs();
    void runEarlySyncs();

    Commit mode_;
    Durability durability_;
    std::array<Pending, kMaxReports> slots_;
    DigestWorker digests_;  // after slots_: it ends, its blocks hashed, before their sums go
    std::size_t used_ = 0;
    DiskCalls disk_;
    std::vector<int> replaced_;   // previous files of reports put in place, still open
    std::vector<int> releasing_;  // those the releasing thread is closing
    std::thread releaser_;
    bool committing_ = false;  // the commit asks for no early sync: its own syncs follow
    std::mutex earlyMutex_;
    std::condition_variable earlyChanged_;  // a sync was asked for or ended, or the thread ends
    std::vector<Pending*> earlyQueue_;      // asked for, not started; in the order asked
    bool earlyStopping_ = false;
    bool earlyUnavailable_ = false;  // no thread could be started: none is asked for this run
    std::thread earlySyncer_;
    std::vector<std::string> failures_;
    std::vector<std::string> written_;
    std::vector<std::string> run_;
    int lockFd_ = -1;
    std::string lockPath_;
    std::string lockFolder_;
    std::atomic<const char*> signalLockPath_{nullptr};
};
