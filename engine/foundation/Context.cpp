// The contest's context: operations, clock, report folder and report copy.
#include "foundation/Context.h"

#include <system_error>

Context::Context(Operations& ops, const std::filesystem::path& reportFolder,
                 ReportSet::Commit commit, ReportSet::Durability durability)
    : ops_(&ops), reports_(commit, durability) {
    setReportFolder(reportFolder);
}

void Context::setReportFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
    if (ec) {
        // Kept as given, so reportPath() may then return a relative path.
        folder_ = folder;
        return;
    }
    folder_ = full.lexically_normal();
    // The default "." normalizes to "/work/" in /work, with an empty filename; parent_path() drops
    // that slash. A bare root has no relative path and stays "/".
    if (!folder_.has_filename() && folder_.has_relative_path()) folder_ = folder_.parent_path();
}

std::string Context::reportPath(std::string_view name) const {
    // An absolute name replaces the folder instead of being appended to it.
    return (folder_ / std::filesystem::path(name)).string();
}
