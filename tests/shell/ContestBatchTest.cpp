// Many contests at once: every report of every contest counted on several threads in one
// process is byte for byte the report of counting that contest alone; the summary lines; and
// files that share a folder are found before anything is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ContestBatch.h"
#include "foundation/Operations.h"
#include "hostile/ConsoleProcess.h"
#include "support/Golden.h"

namespace fs = std::filesystem;

namespace {

// Nobody at the keyboard: the messages are kept, no tie is put to anybody.
class UnattendedOperations final : public Operations {
public:
    void showMessage(const std::string& text, MessageKind, const MessageContext&) override {
        messages.push_back(text);
    }
    void setWaitCursor() override {}
    void setArrowCursor() override {}
    bool chooseFileToOpen(const std::string&, const std::string&, std::string&) override {
        return false;
    }
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                         int interval) override {
        return std::make_unique<HeadlessProgressDialog>(text, interval);
    }
    int selectCandidate(const CandidateSelection&, int&) override { return kDialogFailed; }

    std::vector<std::string> messages;
};

// The golden cases that need no operator's answers and no arguments.
std::vector<fs::path> unattendedGoldenCases() {
    std::vector<fs::path> cases;
    for (const auto& entry : fs::directory_iterator(fs::path(QUORVANE_TEST_DATA) / "golden")) {
        const fs::path& p = entry.path();
        if (fs::exists(p / "election.in") && !fs::exists(p / "answers") && !fs::exists(p / "args"))
            cases.push_back(p);
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

// A contest large enough that contests on different threads overlap: seven candidates, three
// seats, the rules given, and ballots ranking up to four candidates drawn from the seed.
std::string generatedElection(std::uint32_t seed, const std::string& rules, int ballots) {
    std::string text = ".ELECT 3\n" + rules;
    const char* codes[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (const char* c : codes)
        text += std::string(".CANDIDATE ") + c + ", \"Candidate " + c + "\"\n";
    std::uint32_t x = seed * 2654435761u + 1;
    for (int i = 1; i <= ballots; ++i) {
        text += std::to_string(i) + ")";
        const int ranks = 1 + static_cast<int>(x % 4);
        bool used[7] = {};
        for (int r = 0; r < ranks; ++r) {
            x = x * 1664525u + 1013904223u;
            // Lower codes are liked more, so the count runs several rounds with surpluses.
            int c = static_cast<int>(((x >> 8) % 28 + (x >> 16) % 28) / 8);
            if (c > 6 || used[c]) continue;
            used[c] = true;
            text += std::string(r == 0 ? " " : ", ") + codes[c];
        }
        text += "\n";
    }
    return text;
}

const char* const kGeneratedRules[] = {
    "",
    ".SURPLUS RANDOM\n",
    ".COMPLY-WITH CAMBRIDGE\n",
    ".TIES BY-LOT-COMPUTER\n.THRESHOLD HARE\n",
};

// One contest's files, laid out in a folder of its own.
struct Contest {
    std::string name;
    std::map<std::string, std::string> files;  // relative path -> bytes
};

std::vector<Contest> contests() {
    std::vector<Contest> all;
    for (const fs::path& source : unattendedGoldenCases()) {
        Contest c{source.filename().string(), {}};
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            const fs::path relative = fs::relative(entry.path(), source);
            if (*relative.begin() == "expected" || !entry.is_regular_file()) continue;
            c.files[relative.string()] = golden::readFile(entry.path());
        }
        all.push_back(std::move(c));
    }
    for (std::uint32_t i = 0; i < 8; ++i)
        all.push_back({"generated-" + std::to_string(i),
                       {{"election.in", generatedElection(i, kGeneratedRules[i % 4], 6000)}}});
    return all;
}

std::string layOut(const fs::path& folder, const Contest& c) {
    for (const auto& [name, bytes] : c.files) {
        fs::create_directories((folder / name).parent_path());
        golden::writeFile(folder / name, bytes);
    }
    return (folder / "election.in").string();
}

// Every report in the folder, with the folder's own path taken out of the texts that quote it.
std::map<std::string, std::string> reportsIn(const fs::path& folder) {
    std::map<std::string, std::string> reports;
    const std::string prefix = folder.string() + "/";
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".out") continue;
        std::string text = golden::readFile(entry.path());
        for (std::size_t at = text.find(prefix); at != std::string::npos;
             at = text.find(prefix, at))
            text.erase(at, prefix.size());
        reports[entry.path().filename().string()] = text;
    }
    return reports;
}

TEST(ContestBatch, ContestsOnSeveralThreadsWriteTheReportsOfEachCountedAlone) {
    const std::vector<Contest> all = contests();
    ASSERT_GT(all.size(), 20u);
    golden::TempDir dir;

    // Each contest alone, one after another on this thread. Ballots > Randomize runs wherever
    // the surplus moves as whole ballots: ballot.out shows every random key drawn at the load.
    std::vector<std::map<std::string, std::string>> alone;
    std::vector<ContestSummary> aloneSummaries;
    std::vector<std::vector<std::string>> aloneMessages;
    for (const Contest& c : all) {
        const fs::path folder = dir.path() / "alone" / c.name;
        UnattendedOperations ops;
        aloneSummaries.push_back(countContest(layOut(folder, c), true, ops));
        aloneMessages.push_back(ops.messages);
        alone.push_back(reportsIn(folder));
        ASSERT_FALSE(alone.back().empty()) << c.name;
    }

    // Three copies of every contest, all counted at once on four threads, whatever the number
    // of cores.
    constexpr int kCopies = 3;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<UnattendedOperations>> owned;
    std::vector<Operations*> operations;
    for (int copy = 0; copy < kCopies; ++copy) {
        for (const Contest& c : all) {
            paths.push_back(layOut(dir.path() / ("copy" + std::to_string(copy)) / c.name, c));
            owned.push_back(std::make_unique<UnattendedOperations>());
            operations.push_back(owned.back().get());
        }
    }
    ASSERT_EQ(firstSharedFolder(paths), paths.size());
    BatchOptions options;
    options.threads = 4;
    options.randomize = true;
    const std::vector<ContestSummary> summaries = countContests(paths, operations, options);
    ASSERT_EQ(summaries.size(), paths.size());

    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::size_t c = i % all.size();
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(summaries[i].path, paths[i]);
        EXPECT_EQ(summaries[i].loadStatus, aloneSummaries[c].loadStatus);
        EXPECT_EQ(summaries[i].outcome, aloneSummaries[c].outcome);
        EXPECT_EQ(summaries[i].winners, aloneSummaries[c].winners);
        EXPECT_EQ(owned[i]->messages, aloneMessages[c]);
        const std::map<std::string, std::string> got = reportsIn(fs::path(paths[i]).parent_path());
        ASSERT_EQ(got.size(), alone[c].size());
        for (const auto& [name, text] : alone[c]) {
            SCOPED_TRACE(name);
            auto it = got.find(name);
            ASSERT_NE(it, got.end());
            EXPECT_EQ(golden::firstDifference(text, it->second), "");
        }
    }
    // The generated contests are counted to the end and fill their seats; those whose surplus
    // moves as whole ballots were randomized.
    for (std::size_t c = 0; c < all.size(); ++c)
        if (all[c].name.rfind("generated-", 0) == 0) {
            SCOPED_TRACE(all[c].name);
            EXPECT_EQ(aloneSummaries[c].outcome, ContestOutcome::kCounted);
            EXPECT_EQ(aloneSummaries[c].winners.size(), 3u);
            const int rules = std::stoi(all[c].name.substr(10)) % 4;  // kGeneratedRules
            EXPECT_EQ(alone[c].count("ballot.out"), rules == 1 || rules == 2 ? 1u : 0u);
        }
}

TEST(ContestBatch, FilesSharingAFolderAreFound) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::size_t want;
    } cases[] = {
        {"folders of their own", {"north/election.in", "south/election.in", "election.in"}, 3},
        {"two files of one folder", {"north/a.in", "south/b.in", "north/c.in"}, 2},
        {"the same folder spelt twice", {"north/a.in", "south/../north/b.in"}, 1},
        {"the working folder spelt twice", {"a.in", "./b.in"}, 1},
        {"the same file twice", {"north/a.in", "north/a.in"}, 1},
        {"one file", {"a.in"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstSharedFolder(c.paths), c.want);
    }
}

TEST(ContestBatch, SummaryLines) {
    struct Case {
        const char* name;
        ContestSummary summary;
        const char* want;
    } cases[] = {
        {"counted",
         {"ward1/election.in", kLoadOk, ContestOutcome::kCounted, {"Ann Archer", "Ben Baker"}, {}},
         "ward1/election.in: counted; elected: Ann Archer, Ben Baker"},
        {"too few",
         {"ward2/election.in", kLoadOk, ContestOutcome::kTooFewElected, {"Ann Archer"}, {}},
         "ward2/election.in: counted, but not enough candidates could be elected; elected: Ann Archer"},
        {"stopped",
         {"w3/e.in", kLoadOk, ContestOutcome::kStoppedByOperator, {}, {}},
         "w3/e.in: count stopped by the operator"},
        {"load failed",
         {"/srv/w4/e.in", kLoadBadWord, ContestOutcome::kLoadFailed, {}, {}},
         "/srv/w4/e.in: load failed; see /srv/w4/loadrep.out"},
        {"load failed here",
         {"e.in", kLoadOpenFailed, ContestOutcome::kLoadFailed, {}, {}},
         "e.in: load failed; see ./loadrep.out"},
        {"no folder",
         {"gone/e.in", kLoadNoFolder, ContestOutcome::kLoadFailed, {}, {}},
         "gone/e.in: load failed; its folder cannot be opened"},
        {"locked",
         {"w5/e.in", kLoadFolderLocked, ContestOutcome::kLoadRefused, {}, {}},
         "w5/e.in: load refused: another run is writing reports in its folder"},
        {"reports not written",
         {"w6/e.in",
          kLoadOk,
          ContestOutcome::kCounted,
          {"Ann Archer"},
          {"transfer.out", "tabrpt.out"}},
         "w6/e.in: counted; elected: Ann Archer; not written whole: transfer.out tabrpt.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summaryLine(c.summary), c.want);
    }
}

TEST(ContestBatch, TheConsoleCountsEveryFileGivenAndPrintsOneLineEach) {
    golden::TempDir dir;
    for (const char* folder : {"north", "south", "east"})
        fs::create_directories(dir.path() / folder);
    const std::string kCandidates = ".CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n";
    golden::writeFile(dir.path() / "north" / "election.in", kCandidates + "1) A\n2) A, B\n3) B\n");
    golden::writeFile(
        dir.path() / "south" / "election.in",
        kCandidates +
            ".CANDIDATE C, \"Cleo Cruz\"\n.ELECT 2\n1) B\n2) B\n3) B\n4) A\n5) A\n6) C\n");
    golden::writeFile(dir.path() / "east" / "election.in", kCandidates + "1) Q\n");
    golden::RunResult run =
        golden::runConsole(dir.path(), "north/election.in south/election.in east/election.in");
    EXPECT_EQ(run.console,
              "north/election.in: counted; elected: Ann Archer\n"
              "south/election.in: counted; elected: Ben Baker, Ann Archer\n"
              "east/election.in: load failed; see east/loadrep.out\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(golden::readFile(dir.path() / "north" / "election.out").find("Ann Archer"),
              std::string::npos);
    EXPECT_NE(golden::readFile(dir.path() / "east" / "loadrep.out").find("\"Q\""),
              std::string::npos);
}

// Contests counted at once and interrupted at a tie: the first contest to ask the operator is
// answered and ends, putting its reports in place; the run is interrupted while the second
// asks. The first keeps its new reports, every report of the second is the previous run's,
// and no temporary file or lock file is left behind in either folder.
TEST(ContestBatch, AnInterruptedRunLeavesTheReportsOfContestsNotEndedAsTheyWere) {
    const std::string kTie =
        ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
        "1) A\n2) A, B\n3) B, A\n4) C, A\n5) A\n6) B\n7) C\n";
    const char* kReports[] = {"loadrep.out", "election.out", "transfer.out", "tabrpt.out"};
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        golden::TempDir dir;
        for (const char* folder : {"north", "south"}) {
            fs::create_directories(dir.path() / folder);
            golden::writeFile(dir.path() / folder / "election.in", kTie);
            for (const char* name : kReports)
                golden::writeFile(dir.path() / folder / name, std::string("old ") + name + "\n");
        }
        hostile::ConsoleProcess p(dir.path(), {"north/election.in", "south/election.in"});
        ASSERT_TRUE(p.waitForOutput("or s to Stop Tally: ")) << p.out();
        const bool northFirst = p.out().find("A tie in north/election.in:") != std::string::npos;
        const std::string first = northFirst ? "north" : "south";
        const std::string second = northFirst ? "south" : "north";
        p.send("1\n");
        ASSERT_TRUE(p.waitForOutput("A tie in " + second + "/election.in:")) << p.out();
        // The first contest has ended when its folder's lock is gone.
        for (int i = 0; i < 200 && fs::exists(dir.path() / first / "quorvane.lock"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(fs::exists(dir.path() / first / "quorvane.lock"));
        p.signal(sig);
        // The signal ends the run before the operator's input is closed: the end of the input
        // would let the waiting contest go on (a stopped count) while the run is ending.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(p.wait(), 128 + sig);
        const std::set<std::string> reportsAndInput{"election.in", "loadrep.out", "election.out",
                                                    "transfer.out", "tabrpt.out"};
        std::set<std::string> counted = reportsAndInput;
        counted.insert(
            {"results.json", "results.csv", "results.html", "audit.json", "manifest.sha256"});
        for (const std::string& folder : {first, second}) {
            SCOPED_TRACE(folder);
            EXPECT_EQ(golden::listFolder(dir.path() / folder),
                      folder == first ? counted : reportsAndInput);
        }
        EXPECT_NE(golden::readFile(dir.path() / first / "election.out")
                      .find("ELECTION COUNT SUCCESSFULLY COMPLETED"),
                  std::string::npos);
        for (const char* name : kReports)
            EXPECT_EQ(golden::readFile(dir.path() / second / name),
                      std::string("old ") + name + "\n")
                << name;
    }
}

}  // namespace
