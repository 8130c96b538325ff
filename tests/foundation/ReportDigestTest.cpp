// ReportSet digests: taken from the bytes as they are written, they are the SHA-256 of the file
// the set leaves at the name, however the report was written, reopened or appended to.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/ReportFile.h"
#include "foundation/ReportSet.h"
#include "foundation/Sha256.h"
#include "support/Golden.h"

namespace fs = std::filesystem;

namespace {

std::string sha256Of(const std::string& bytes) {
    Sha256 sum;
    sum.update(bytes.data(), bytes.size());
    return sum.hexDigest();
}

// Lines of a transfer report, `count` of them, numbered from `from`.
std::string lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += "Ballot " + std::to_string(i) + " moves from A to B at value 1.00000\n";
    return text;
}

struct Case {
    const char* name;
    // Writes the report through `open`, which names it, opens it and hands back the file.
    std::function<void(ReportFile& report)> write;
};

void writePieces(ReportFile& report, const std::string& text, std::size_t piece) {
    for (std::size_t at = 0; at < text.size(); at += piece)
        report.writeText(text.substr(at, piece));
}

const Case kCases[] = {
    {"AShortReport", [](ReportFile& r) { r.writeText("ELECTION RESULTS\n"); }},
    {"AnEmptyReport", [](ReportFile&) {}},
    // Many buffers' worth in small writes: blocks go to the worker as the buffer fills.
    {"ManyBlocksInSmallWrites", [](ReportFile& r) { writePieces(r, lines(0, 120000), 61); }},
    // Straight into the report's buffer, as the transfer report's lines are.
    {"ManyBlocksThroughTheBuffer",
     [](ReportFile& r) {
         const std::string text = lines(0, 90000);
         for (std::size_t at = 0; at < text.size(); at += 4000) {
             std::string& buffer = r.appendBuffer(4000);
             buffer.append(text, at, 4000);
         }
     }},
    // Writes larger than a buffer go to the file at once, between buffered ones.
    {"WritesLargerThanTheBuffer",
     [](ReportFile& r) {
         r.writeText("start\n");
         r.writeText(std::string(ReportSet::kBlock + 17, 'x'));
         r.writeText(lines(0, 10));
         r.writeText(std::string(3 * ReportSet::kBlock, 'y'));
         r.writeText("end\n");
     }},
    // A short start hashed at once, then blocks that queue behind it.
    {"ShortThenLarge",
     [](ReportFile& r) {
         r.writeText("head\n");
         r.close();
         r.writeText(lines(0, 100000));  // reopened for appending
     }},
    // Closed and reopened for appending: what was written before stays in the digest.
    {"ReopenedForAppending",
     [](ReportFile& r) {
         r.writeText(lines(0, 50000));
         r.close();
         r.writeText(lines(50000, 3));
         r.close();
         (void)r.open("at");
         r.writeText(lines(60000, 40000));
     }},
    // Texts handed over, short and long, between written ones: the long ones go to the file
    // and the digest as they are, the short ones through the buffer.
    {"HandedOverBetweenWrittenTexts",
     [](ReportFile& r) {
         r.writeText("head\n");
         r.handOver(lines(0, 9000));  // more than kHandedFrom
         r.handOver(std::string("short\n"));
         r.writeText(lines(9000, 3));
         r.handOver(lines(10000, 30000));
         r.writeText("tail\n");
     }},
    // Started again from nothing: the digest is of the second writing alone.
    {"TruncatedAndWrittenAgain",
     [](ReportFile& r) {
         r.writeText(lines(0, 80000));
         r.close();
         (void)r.open("wt");
         r.writeText(lines(7, 30000));
     }},
};

// Each case in both modes, over an earlier run's file at the name.
TEST(ReportDigest, IsTheDigestOfTheFileLeftAtTheName) {
    for (ReportSet::Commit mode : {ReportSet::Commit::kOnClose, ReportSet::Commit::kWhenAsked}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) +
                         (mode == ReportSet::Commit::kOnClose ? " (on close)" : " (when asked)"));
            golden::TempDir dir;
            const fs::path path = dir.path() / "transfer.out";
            golden::writeFile(path, "an earlier run's report\n");
            ReportSet set(mode, ReportSet::Durability::kUnsynced);
            std::string before;
            {
                ReportFile report(path.c_str());
                report.setReportSet(&set);
                ASSERT_TRUE(report.open("wt"));
                c.write(report);
                report.close();
                EXPECT_FALSE(report.failed());
            }
            std::string hex;
            ASSERT_TRUE(set.digest(path.string(), hex));
            EXPECT_TRUE(set.commit().empty());
            const std::string bytes = golden::readFile(path);
            EXPECT_NE(bytes, "an earlier run's report\n");
            EXPECT_EQ(hex, sha256Of(bytes));
            // Asked again after the commit: the same.
            std::string again;
            ASSERT_TRUE(set.digest(path.string(), again));
            EXPECT_EQ(again, hex);
        }
    }
}

// A report appended to that was not written in this set starts as a copy of the file at its
// name: the copied bytes are in the digest.
TEST(ReportDigest, CoversTheFileAnAppendStartsFrom) {
    golden::TempDir dir;
    const fs::path path = dir.path() / "loadrep.out";
    const std::string earlier = lines(0, 30000);  // longer than a digest is taken at once
    golden::writeFile(path, earlier);
    ReportSet set;
    ReportFile report(path.c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("at"));
    report.writeText("appended\n");
    report.close();
    std::string hex;
    ASSERT_TRUE(set.digest(path.string(), hex));
    EXPECT_EQ(hex, sha256Of(earlier + "appended\n"));
}

// A report withdrawn, or one that could not be written whole, has no digest.
TEST(ReportDigest, NoneForAReportWithdrawnOrNotWhole) {
    for (ReportSet::Commit mode : {ReportSet::Commit::kOnClose, ReportSet::Commit::kWhenAsked}) {
        golden::TempDir dir;
        const fs::path path = dir.path() / "results.json";
        ReportSet set(mode, ReportSet::Durability::kUnsynced);
        ReportFile report(path.c_str());
        report.setReportSet(&set);
        ASSERT_TRUE(report.open("wt"));
        report.writeText(lines(0, 40000));
        report.close();
        set.withdraw(path.string());
        std::string hex;
        EXPECT_FALSE(set.digest(path.string(), hex));
        EXPECT_FALSE(set.digest((dir.path() / "never-written.out").string(), hex));
    }
}

// Once more names have been written than the set has slots, the first reports' slots serve
// other names: their digests are then read back from the files, and still right.
TEST(ReportDigest, ReportsWhoseSlotsServeOtherNamesKeepTheirDigests) {
    golden::TempDir dir;
    ReportSet set(ReportSet::Commit::kOnClose, ReportSet::Durability::kUnsynced);
    const std::size_t names = 2 * ReportSet::kMaxReports;
    for (std::size_t i = 0; i < names; ++i) {
        ReportFile report((dir.path() / ("report" + std::to_string(i) + ".out")).c_str());
        report.setReportSet(&set);
        ASSERT_TRUE(report.open("wt"));
        report.writeText(lines(static_cast<int>(i), 20000 + static_cast<int>(i)));
        report.close();
    }
    for (std::size_t i = 0; i < names; ++i) {
        SCOPED_TRACE(i);
        const fs::path path = dir.path() / ("report" + std::to_string(i) + ".out");
        std::string hex;
        ASSERT_TRUE(set.digest(path.string(), hex));
        EXPECT_EQ(hex, sha256Of(golden::readFile(path)));
    }
}

// The digest thread takes no interrupt: the program's thread holds interrupts off while it puts
// the reports in place, and one taken by another thread would remove them halfway.
TEST(ReportDigest, TheDigestThreadTakesNoInterrupt) {
    golden::TempDir dir;
    ReportSet set(ReportSet::Commit::kWhenAsked, ReportSet::Durability::kUnsynced);
    ReportFile report((dir.path() / "transfer.out").c_str());
    report.setReportSet(&set);
    ASSERT_TRUE(report.open("wt"));
    report.writeText(lines(0, 100000));  // several blocks: the digest thread is running
    const long self = syscall(SYS_gettid);
    int others = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename().string() == std::to_string(self)) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) != 0) continue;
            const std::uint64_t blocked = std::stoull(line.substr(7), nullptr, 16);
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
                SCOPED_TRACE(sig);
                EXPECT_NE(blocked & (std::uint64_t{1} << (sig - 1)), 0u);
            }
            ++others;
        }
    }
    EXPECT_EQ(others, 1);  // the digest thread
    report.close();
    EXPECT_TRUE(set.commit().empty());
}

}  // namespace
