// ReportSet: reports written to temporary files and renamed into place; the folder's lock.
#include "foundation/ReportSet.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "foundation/BlockedSignals.h"
#include "foundation/Sha256.h"

namespace {

#ifdef SYNC_FILE_RANGE_WRITE
// Writes a range of a file out and returns once it is on the disk.
constexpr unsigned kWriteAndWait =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
#else
constexpr unsigned kWriteAndWait = 0;  // no such call: the syncs do it all
#endif

// Writes all of `data` to `fd`, going on after interrupted and partial writes.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string absolutePath(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
}

std::string folderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Six characters for a temporary name. They need not be unpredictable: the file is created
// with O_EXCL, and a name that exists already is simply tried again with the next six.
std::string nextSuffix(std::uint64_t& state) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::uint64_t v = state;
    std::string s(6, 'A');
    for (char& c : s) {
        c = kChars[v % 62];
        v /= 62;
    }
    return s;
}

// Copies the file now at `path` into `fd`, adding its bytes to `sum`. A missing file copies
// nothing; a name that is a symbolic link, a folder or anything but a regular file is refused
// (false).
bool copyExisting(const std::string& path, int fd, Sha256& sum) {
    int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return errno == ENOENT;
    struct stat st;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    char block[1 << 16];
    while (ok) {
        ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(fd, block, static_cast<std::size_t>(n));
        sum.update(block, static_cast<std::size_t>(n));
    }
    ::close(in);
    return ok;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    ::close(fd);
}

// The file at `path`, open for reading, when replacing it would free it: a regular file whose
// only name this is. Else -1.
int holdPrevious(const std::string& path) {
    // O_NONBLOCK: a FIFO at the name must not keep the open waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
    ::close(fd);
    return -1;
}

bool sameFile(int fd, const std::string& path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

ReportSet::ReportSet(Commit mode, Durability durability) : mode_(mode), durability_(durability) {}

ReportSet::~ReportSet() {
    discard();
    finishEarlySyncs();
    finishReleasing();
    unlockFolder();
}

ReportSet::Pending* ReportSet::slotFor(const std::string& name) {
    for (std::size_t i = 0; i < used_; ++i)
        if (slots_[i].name == name) return &slots_[i];
    if (used_ < kMaxReports) {
        Pending& slot = slots_[used_++];
        slot.name = name;
        return &slot;
    }
    // A long session (the desktop program counting contests in one folder after another)
    // names more reports than there are slots: a slot whose report is in place and that no
    // file has open serves the new name. Its generation stays, so a ReportFile that wrote the
    // old name does not take the slot for its own.
    for (Pending& slot : slots_) {
        if (slot.fd >= 0 || slot.users > 0 || slot.failed) continue;
        slot.name = name;
        slot.finalPath.clear();
        slot.tempPath.clear();
        slot.buffer.clear();
        restartSum(slot);
        slot.sumKnown = false;
        return &slot;
    }
    return nullptr;
}

void ReportSet::noteFailure(const std::string& name) {
    for (const std::string& n : failures_)
        if (n == name) return;
    failures_.push_back(name);
}

bool ReportSet::startTemp(Pending& report, bool copy) {
    report.sumKnown = false;
    report.finalPath = absolutePath(report.name);
    struct stat st;
    // A folder at the name could never be replaced by the report: refused at once, so that the
    // operator hears of it when the command that writes it ends.
    if (lstat(report.finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    std::uint64_t state =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(&report);
    if (state == 0) state = 1;
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = report.finalPath + "." + nextSuffix(state);
        // O_EXCL: a new file, never an existing one nor the target of a link at that name.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    report.tempPath = temp;
    report.fd = fd;
    report.settled = 0;
    report.askedAt = 0;
    report.syncFailed = false;
    report.signalPath = report.tempPath.c_str();
    report.buffer.clear();
    report.failed = false;
    restartSum(report);
    report.sumKnown = true;
    if (copy && !copyExisting(report.finalPath, fd, report.sum)) {
        dropTemp(report);
        return false;
    }
    return true;
}

void ReportSet::restartSum(Pending& report) {
    // The worker may still be adding this report's blocks to its sum.
    if (report.sumQueued) digests_.wait();
    report.sum.reset();
    report.sumQueued = false;
}

void ReportSet::addToSum(Pending& report, std::string& block) {
    // Once one block of a report is queued, the later ones queue behind it, in order.
    if (report.sumQueued || block.size() >= kQueuedDigest) {
        report.sumQueued = true;
        block = digests_.add(report.sum, std::move(block));
    } else {
        report.sum.update(block.data(), block.size());
    }
}

void ReportSet::dropTemp(Pending& report) {
    if (report.fd < 0) return;
    awaitEarlySyncs(report);
    report.signalPath = nullptr;
    ::close(report.fd);
    report.syncFailed = false;
    ::unlink(report.tempPath.c_str());
    report.fd = -1;
    report.tempPath.clear();
    report.buffer.clear();
    restartSum(report);
    report.sumKnown = false;
    ++report.generation;
}

ReportSet::Pending* ReportSet::open(const std::string& name, bool append) {
    Pending* report = slotFor(name);
    if (report == nullptr) {
        noteFailure(name);
        return nullptr;
    }
    if (report->fd >= 0) {
        if (!append) {
            // Started again from nothing: what was written before, failed or not, is gone.
            awaitEarlySyncs(*report);
            report->buffer.clear();
            report->failed = ftruncate(report->fd, 0) != 0 || lseek(report->fd, 0, SEEK_SET) != 0;
            report->settled = 0;
            report->askedAt = 0;
            report->syncFailed = false;
            restartSum(*report);
        }
    } else if (!startTemp(*report, append)) {
        report->failed = true;
        return nullptr;
    }
    ++report->users;
    bool known = false;
    for (const std::string& n : run_) known = known || n == name;
    if (!known) run_.push_back(name);
    return report;
}

bool ReportSet::digest(const std::string& name, std::string& hex) {
    for (std::size_t i = 0; i < used_; ++i) {
        Pending& report = slots_[i];
        if (report.name != name) continue;
        if (report.failed) return false;
        if (report.fd >= 0 && !flush(report)) return false;
        if (!report.sumKnown) break;
        if (report.sumQueued) digests_.wait();
        hex = report.sum.hexDigestSoFar();
        return true;
    }
    // A report put in place whose slot has served another name since: read back.
    bool ours = false;
    for (const std::string& n : written_) ours = ours || n == name;
    if (!ours) return false;
    int in = ::open(absolutePath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    Sha256 sum;
    std::vector<char> block(kBlock);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        sum.update(block.data(), static_cast<std::size_t>(n));
    }
    ::close(in);
    if (ok) hex = sum.hexDigest();
    return ok;
}

int ReportSet::syncFile(int fd) { return disk_.sync ? disk_.sync(fd) : fsync(fd); }

int ReportSet::syncRange(int fd, off_t offset, off_t size, unsigned flags) {
#ifdef SYNC_FILE_RANGE_WRITE
    return disk_.syncRange ? disk_.syncRange(fd, offset, size, flags)
                           : sync_file_range(fd, offset, size, flags);
#else
    (void)fd, (void)offset, (void)size, (void)flags;
    return 0;
#endif
}

bool ReportSet::pace(Pending& report) {
    // A synced report's bytes go to the disk as they are written, each block as soon as it is
    // written out, so that the sync before its name is given waits for little more than its
    // last blocks; else every byte of a large report would be written out then. The writer
    // waits for the bytes written kPacedLag before, which bounds what is left, and is held up
    // only while the disk is slower than the report is made.
    if (durability_ != Durability::kSynced) return true;
    const off_t end = lseek(report.fd, 0, SEEK_CUR);
    if (end < 0) return true;  // the sync before the name is given does it all
#ifdef SYNC_FILE_RANGE_WRITE
    const auto start = static_cast<off_t>(report.settled);
    // Started only: any error is left to the wait below, or to the sync.
    (void)syncRange(report.fd, start, 0, SYNC_FILE_RANGE_WRITE);
    if (end - start > static_cast<off_t>(kPacedLag)) {
        const off_t upTo = end - static_cast<off_t>(kPacedLag);
        if (syncRange(report.fd, start, upTo - start, kWriteAndWait) != 0) return false;
        report.settled = static_cast<std::uint64_t>(upTo);
    }
#endif
    // The disk's cache is emptied of the report's blocks while the rest is written: the early
    // syncer syncs the file up to where it has been written (and waits for the writeback
    // started above). The commit's own syncs come next, so it asks for none.
    if (!committing_ && static_cast<std::uint64_t>(end) >= report.askedAt + kEarlySyncStep) {
        report.askedAt = static_cast<std::uint64_t>(end);
        askEarlySync(report);
    }
    return true;
}

bool ReportSet::settle(Pending& report) {
    // The kernel reports a failed write once, to the first wait that sees it: a later sync of
    // the file would succeed, so a failed wait is the report's failure.
    return syncRange(report.fd, static_cast<off_t>(report.settled), 0, kWriteAndWait) == 0;
}

bool ReportSet::flush(Pending& report) {
    // The early syncer may have found the disk failing the report's bytes: the kernel tells
    // only one caller, so the report's later syncs may well succeed.
    if (report.syncFailed.load()) report.failed = true;
    if (!report.buffer.empty() && !report.failed && report.fd >= 0) {
        if (writeAll(report.fd, report.buffer.data(), report.buffer.size()) && pace(report))
            addToSum(report, report.buffer);  // may give the report a fresh buffer
        else
            report.failed = true;
    }
    report.buffer.clear();
    return !report.failed;
}

bool ReportSet::write(Pending& report, std::string_view text) {
    // After a failed write the report can no longer be whole: later bytes are dropped.
    if (report.failed || report.fd < 0) return false;
    if (report.buffer.size() + text.size() > kBlock && !flush(report)) return false;
    if (text.size() >= kBlock) {
        if (!writeAll(report.fd, text.data(), text.size()) || !pace(report)) {
            report.failed = true;
        } else {
            std::string block(text);
            addToSum(report, block);
        }
        return !report.failed;
    }
    if (report.buffer.capacity() < kBlock) report.buffer.reserve(kBlock);
    report.buffer.append(text);
    return true;
}

bool ReportSet::handOver(Pending& report, std::string&& text) {
    if (text.size() < kHandedFrom) return write(report, text);
    // What the buffer holds goes first, then the text as it is.
    if (!flush(report)) return false;
    if (!writeAll(report.fd, text.data(), text.size()) || !pace(report)) {
        report.failed = true;
        return false;
    }
    // Hashed on the worker, as every later block of the report then is: a text handed over is
    // one of many large ones.
    report.sumQueued = true;
    addToSum(report, text);
    return true;
}

std::string* ReportSet::appendBuffer(Pending& report, std::size_t room) {
    if (report.failed || report.fd < 0) return nullptr;
    if (report.buffer.size() + room > kBlock && !flush(report)) return nullptr;
    if (report.buffer.capacity() < kBlock) report.buffer.reserve(kBlock);
    return &report.buffer;
}

bool ReportSet::release(Pending& report) {
    if (report.users > 0) --report.users;
    bool ok = flush(report);
    if (report.users > 0 || report.fd < 0) return ok;
    if (mode_ == Commit::kOnClose) return putInPlace(report) && ok;
    // Nobody writes the report any more: when it was synced ahead as it was written, its last
    // bytes are too, while the program goes on to its other reports.
    if (ok && report.askedAt > 0 && !committing_) {
        const off_t end = lseek(report.fd, 0, SEEK_CUR);
        if (end > static_cast<off_t>(report.askedAt)) {
            report.askedAt = static_cast<std::uint64_t>(end);
            askEarlySync(report);
        }
    }
    return ok;
}

bool ReportSet::putInPlace(Pending& report) {
    // The bytes reach the disk before the name does, so that even a crash leaves the previous
    // file or the whole new one.
    bool ok = flush(report);
    awaitEarlySyncs(report);
    ok = ok && !report.failed;
    if (ok && durability_ == Durability::kSynced && syncFile(report.fd) != 0) ok = false;
    ok = giveName(report, ok);
    releaseReplaced();
    if (ok && durability_ == Durability::kSynced) syncFolder(folderOf(report.finalPath));
    return ok;
}

bool ReportSet::giveName(Pending& report, bool ok) {
    awaitEarlySyncs(report);
    if (report.failed) ok = false;
    if (::close(report.fd) != 0) ok = false;
    report.fd = -1;
    report.syncFailed = false;
    // The previous file is held open across the rename, which then only takes its name away:
    // its pages and blocks are freed when it is closed, after the commit.
    const int previous = ok ? holdPrevious(report.finalPath) : -1;
    if (ok && std::rename(report.tempPath.c_str(), report.finalPath.c_str()) != 0) ok = false;
    if (previous >= 0) {
        if (ok)
            replaced_.push_back(previous);
        else
            ::close(previous);  // still the file at the name
    }
    report.signalPath = nullptr;
    if (!ok) ::unlink(report.tempPath.c_str());
    report.tempPath.clear();
    ++report.generation;
    if (ok) {
        bool known = false;
        for (const std::string& n : written_) known = known || n == report.name;
        if (!known) written_.push_back(report.name);
        report.failed = false;
    } else {
        report.failed = true;
        report.sumKnown = false;
        noteFailure(report.name);
    }
    return ok;
}

std::vector<std::string> ReportSet::commit() {
    // Every report's bytes reach the disk before any of them gets its name, as putInPlace
    // does for one; each folder is then synced once, after all the renames, not once a report.
    std::vector<Pending*> pending;
    std::vector<char> ok;
    committing_ = true;
    for (std::size_t i = 0; i < used_; ++i) {
        if (slots_[i].fd < 0) continue;
        pending.push_back(&slots_[i]);
        ok.push_back(flush(slots_[i]) ? 1 : 0);
    }
    // An early sync still running is waited for here rather than in the sync that follows it,
    // and one that failed fails its report.
    finishEarlySyncs();
    for (std::size_t k = 0; k < pending.size(); ++k)
        if (pending[k]->failed) ok[k] = 0;
    if (durability_ == Durability::kSynced) {
        // Every report's bytes are on the disk before the first sync, which then makes the
        // blocks of all of them durable at once. Each sync still waits for the disk to empty
        // its cache (a few milliseconds each, one after another), so they are made together,
        // on threads: the disk then empties its cache once or twice for all of them.
        for (std::size_t k = 0; k < pending.size(); ++k)
            if (ok[k] != 0 && !settle(*pending[k])) ok[k] = 0;
        syncTogether(pending, ok);
    }
    std::vector<std::string> folders;
    std::size_t next = 0;
    for (std::size_t i = 0; i < used_; ++i) {
        Pending& report = slots_[i];
        if (next < pending.size() && pending[next] == &report) {
            if (giveName(report, ok[next] != 0)) {
                std::string folder = folderOf(report.finalPath);
                if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                    folders.push_back(std::move(folder));
            }
            ++next;
        } else if (report.failed) {
            noteFailure(report.name);
        }
        report.failed = false;
    }
    // The previous files are freed while the folders are synced: freeing a file's blocks may
    // wait for the disk too (on a file system that discards freed blocks at once).
    releaseReplaced();
    if (durability_ == Durability::kSynced)
        for (const std::string& folder : folders) syncFolder(folder);
    committing_ = false;
    earlyUnavailable_ = false;  // the next run tries again to start the early syncer
    std::vector<std::string> failed;
    failed.swap(failures_);
    return failed;
}

void ReportSet::askEarlySync(Pending& report) {
    if (earlyUnavailable_) return;
    if (!earlySyncer_.joinable() &&
        !startWithoutSignals(earlySyncer_, [this] { runEarlySyncs(); })) {
        earlyUnavailable_ = true;  // the commit syncs it all, as it always can
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(earlyMutex_);
        // A sync asked for and not started yet will sync these bytes too. One running may
        // have started before they were written: another follows it.
        if (report.syncWanted) return;
        report.syncWanted = true;
        earlyQueue_.push_back(&report);
    }
    earlyChanged_.notify_all();
}

void ReportSet::awaitEarlySyncs(Pending& report) {
    if (earlySyncer_.joinable()) {
        std::unique_lock<std::mutex> hold(earlyMutex_);
        earlyChanged_.wait(hold, [&report] { return !report.syncWanted && !report.syncing; });
    }
    if (report.syncFailed.load()) report.failed = true;
}

void ReportSet::finishEarlySyncs() {
    if (earlySyncer_.joinable()) {
        {
            const std::lock_guard<std::mutex> hold(earlyMutex_);
            earlyStopping_ = true;
        }
        earlyChanged_.notify_all();
        earlySyncer_.join();
        earlyStopping_ = false;
    }
    for (std::size_t i = 0; i < used_; ++i)
        if (slots_[i].fd >= 0 && slots_[i].syncFailed.load()) slots_[i].failed = true;
}

void ReportSet::runEarlySyncs() {
    std::unique_lock<std::mutex> hold(earlyMutex_);
    for (;;) {
        earlyChanged_.wait(hold, [this] { return earlyStopping_ || !earlyQueue_.empty(); });
        if (earlyQueue_.empty()) return;  // asked to end, and every sync asked for is done
        Pending& report = *earlyQueue_.front();
        earlyQueue_.erase(earlyQueue_.begin());
        report.syncWanted = false;
        report.syncing = true;
        // The writer closes or cuts the file only once this sync has ended (awaitEarlySyncs).
        const int fd = report.fd;
        hold.unlock();
        const int result = disk_.earlySync ? disk_.earlySync(fd) : fdatasync(fd);
        if (result != 0) report.syncFailed = true;
        hold.lock();
        report.syncing = false;
        earlyChanged_.notify_all();
    }
}

void ReportSet::syncTogether(const std::vector<Pending*>& reports, std::vector<char>& ok) {
    // Each thread writes only its own element of ok.
    auto syncOne = [&](std::size_t k) {
        if (ok[k] != 0 && syncFile(reports[k]->fd) != 0) ok[k] = 0;
    };
    std::vector<std::thread> threads;
    std::size_t next = 1;  // the first report is synced on this thread
    {
        const BlockedSignals blocked;  // the threads take no signal
        try {
            threads.reserve(reports.size());
            for (; next < reports.size(); ++next)
                if (ok[next] != 0) threads.emplace_back(syncOne, next);
        } catch (const std::exception&) {
            // No more threads: the rest are synced here, one after another.
        }
    }
    if (!reports.empty()) syncOne(0);
    for (; next < reports.size(); ++next) syncOne(next);
    for (std::thread& thread : threads) thread.join();
}

void ReportSet::releaseReplaced() {
    if (replaced_.empty()) return;
    finishReleasing();
    releasing_.swap(replaced_);
    // The thread takes no signal: an interrupt goes to the program's own threads.
    if (!startWithoutSignals(releaser_, [this] {
            for (int fd : releasing_) ::close(fd);
        }))
        finishReleasing();
}

void ReportSet::finishReleasing() {
    if (releaser_.joinable()) {
        releaser_.join();
    } else {
        for (int fd : releasing_) ::close(fd);
    }
    releasing_.clear();
}

void ReportSet::discard() {
    for (std::size_t i = 0; i < used_; ++i) {
        dropTemp(slots_[i]);
        slots_[i].failed = false;
    }
    failures_.clear();
}

void ReportSet::withdraw(const std::string& name) {
    for (std::size_t i = 0; i < used_; ++i) {
        Pending& report = slots_[i];
        if (report.name != name) continue;
        if (report.fd >= 0)
            dropTemp(report);
        else if (!report.failed && !report.finalPath.empty())
            ::unlink(report.finalPath.c_str());  // this run's report, put in place on closing
        report.sumKnown = false;
        report.failed = false;
        std::erase(failures_, name);
        return;
    }
}

ReportSet::Lock ReportSet::lockFolder(const std::string& folder, std::string& holder) {
    holder.clear();
    if (lockFd_ >= 0 && folder == lockFolder_) return Lock::kHeld;
    unlockFolder();
    const std::string path = (std::filesystem::path(folder) / kLockFileName).string();
    // The file may be removed by the run that held it between our open and our flock: then the
    // lock we got is on a file nobody else will look at, and the open is tried again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return Lock::kUnavailable;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            if (busy) {
                char text[128];
                ssize_t n = pread(fd, text, sizeof text - 1, 0);
                if (n > 0) holder.assign(text, static_cast<std::size_t>(n));
                while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0'))
                    holder.pop_back();
            }
            ::close(fd);
            return busy ? Lock::kBusy : Lock::kUnavailable;
        }
        if (!sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        const std::string who =
            "process " + std::to_string(getpid()) + " (" + program_invocation_short_name + ")\n";
        if (ftruncate(fd, 0) == 0) (void)writeAll(fd, who.data(), who.size());
        lockFd_ = fd;
        lockPath_ = path;
        lockFolder_ = folder;
        signalLockPath_ = lockPath_.c_str();
        return Lock::kHeld;
    }
    return Lock::kUnavailable;
}

void ReportSet::unlockFolder() {
    if (lockFd_ < 0) return;
    signalLockPath_ = nullptr;
    // Removed while still held, and only if it is still our file.
    if (sameFile(lockFd_, lockPath_)) ::unlink(lockPath_.c_str());
    ::close(lockFd_);
    lockFd_ = -1;
    lockPath_.clear();
    lockFolder_.clear();
}

void ReportSet::abandonFromSignal() noexcept {
    for (std::size_t i = 0; i < kMaxReports; ++i) {
        const char* temp = slots_[i].signalPath.load();
        if (temp != nullptr) ::unlink(temp);
    }
    if (const char* lock = signalLockPath_.load()) ::unlink(lock);
}
