// Context: what one contest needs of the world, handed to its election and its count — the
// toolkit operations, the clock with its random state, the folder its reports are written
// into with the set of report files being written there (and its lock), and the report file
// that receives a copy of every message the reporter shows.
//
// Nothing of a load or a count lives anywhere else, so contests with contexts of their own
// can be loaded and counted on different threads at once. A context is used by one thread at
// a time; it does not own the operations, which must outlive it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/Clock.h"
#include "foundation/ReportSet.h"

class Operations;
class ReportFile;

class Context {
public:
    // The reports go into reportFolder, made absolute against the working directory of the
    // moment; an empty folder means the working directory itself. The clock reads the
    // system time, or the time SOURCE_DATE_EPOCH fixes. The reports are put in place as
    // `commit` says; by default each as soon as it is closed, without waiting for the disk
    // (what tests, fuzzers and benchmarks want). The shell asks for kWhenAsked and kSynced.
    explicit Context(Operations& ops, const std::filesystem::path& reportFolder = {},
                     ReportSet::Commit commit = ReportSet::Commit::kOnClose,
                     ReportSet::Durability durability = ReportSet::Durability::kUnsynced);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Operations& operations() const { return *ops_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }

    const std::filesystem::path& reportFolder() const { return folder_; }
    void setReportFolder(const std::filesystem::path& folder);
    // The full path of the report file of that name in the report folder.
    std::string reportPath(std::string_view name) const;

    // The set every report file of the contest is written through.
    ReportSet& reports() { return reports_; }

    // The file that receives a copy of every report (election.out of the contest), or nullptr.
    ReportFile* reportCopy() const { return reportCopy_; }
    void setReportCopy(ReportFile* file) { reportCopy_ = file; }

private:
    Operations* ops_;
    Clock clock_;
    std::filesystem::path folder_;
    ReportSet reports_;
    ReportFile* reportCopy_ = nullptr;
};
