// The report files and the console under hostile conditions, end to end through
// talmorex-console: links at report names, interrupted runs, two runs in one folder, reports
// that cannot be written, a stopped count, failed loads, and control characters in names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "QvaneApp.h"
#include "hostile/ConsoleProcess.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"

namespace fs = std::filesystem;
using hostile::ConsoleProcess;
using hostile::runConsole;

namespace {

// Three ballots, one seat: A is elected in the first round.
const std::string kCounted =
    ".ELECT 1\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n1) A\n2) A\n3) B\n";
// Bea and Cal are tied for lowest in the first count, and the operator is asked.
const std::string kTie =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
    "1) A\n2) A, B\n3) B, A\n4) C, A\n5) A\n6) B\n7) C\n";
const char* kTiePrompt = "or s to Stop Tally: ";
const char* kTallyMessage =
    "Election tally successful.\n See the file \"election.out\"\n for the results.\n";
const char* kSuccess = "ELECTION COUNT SUCCESSFULLY COMPLETED";
const char* kReports[] = {"loadrep.out",  "election.out", "transfer.out",
                          "tabrpt.out",   "results.json", "results.csv",
                          "results.html", "audit.json",   "manifest.sha256"};

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A folder with election.in and every report of a previous run, each reading "old".
void previousRun(const fs::path& dir, const std::string& election) {
    golden::writeFile(dir / "election.in", election);
    for (const char* name : kReports)
        golden::writeFile(dir / name, std::string("old ") + name + "\n");
}

std::set<std::string> reportsAndInput() {
    std::set<std::string> names{"election.in"};
    for (const char* name : kReports) names.insert(name);
    return names;
}

// Report names that are symbolic links, to a file outside the folder or to a name that does
// not exist yet: the reports replace the links, and nothing outside the folder is touched.
TEST(HostileReports, ALinkAtAReportNameIsReplacedNotFollowed) {
    golden::TempDir root;
    const fs::path dir = root.path() / "count";
    fs::create_directory(dir);
    golden::writeFile(dir / "election.in", kCounted);
    golden::writeFile(root.path() / "precious.txt", "precious\n");
    fs::create_symlink(root.path() / "precious.txt", dir / "loadrep.out");
    fs::create_symlink(root.path() / "created.txt", dir / "election.out");
    fs::create_symlink("../precious.txt", dir / "tabrpt.out");
    hostile::ConsoleRun run = runConsole(dir, {"election.in"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(golden::readFile(root.path() / "precious.txt"), "precious\n");
    EXPECT_FALSE(fs::exists(root.path() / "created.txt"));
    for (const char* name : kReports) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::is_symlink(dir / name));
        EXPECT_TRUE(fs::is_regular_file(dir / name));
    }
    EXPECT_TRUE(holds(golden::readFile(dir / "election.out"), kSuccess));
    EXPECT_TRUE(holds(golden::readFile(dir / "loadrep.out"), "Ballot Verification Successful."));
    EXPECT_EQ(golden::listFolder(dir), reportsAndInput());
    EXPECT_EQ(golden::listFolder(root.path()), (std::set<std::string>{"count", "precious.txt"}));
}

// A run interrupted while the operator is asked at a tie: every report is the previous run's
// whole file, and no temporary file or lock is left behind.
TEST(HostileReports, AnInterruptedRunLeavesEveryReportAsThePreviousRunLeftIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        golden::TempDir dir;
        previousRun(dir.path(), kTie);
        ConsoleProcess p(dir.path(), {"election.in"});
        ASSERT_TRUE(p.waitForOutput(kTiePrompt)) << p.out();
        EXPECT_TRUE(fs::exists(dir.path() / "quorvane.lock"));
        p.signal(sig);
        EXPECT_EQ(p.wait(), 128 + sig);
        for (const char* name : kReports)
            EXPECT_EQ(golden::readFile(dir.path() / name), std::string("old ") + name + "\n")
                << name;
        EXPECT_EQ(golden::listFolder(dir.path()), reportsAndInput());
    }
}

// While one run waits at a tie, a second run in the same folder is refused at once and touches
// nothing; the first then ends normally with its own reports.
TEST(HostileReports, ASecondRunInTheSameFolderIsRefused) {
    golden::TempDir dir;
    previousRun(dir.path(), kTie);
    golden::writeFile(dir.path() / "other.in", kCounted);
    ConsoleProcess first(dir.path(), {"election.in"});
    ASSERT_TRUE(first.waitForOutput(kTiePrompt)) << first.out();

    hostile::ConsoleRun second = runConsole(dir.path(), {"other.in"});
    EXPECT_EQ(second.exitCode, 5);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(
        second.err.rfind(
            "Election load refused.\n Another run is writing reports in the folder of this election file\n"
            " (its lock file \"quorvane.lock\" names process ",
            0),
        0u)
        << second.err;
    EXPECT_TRUE(holds(second.err,
                      " (talmorex-console)).\n Try again when that run has ended.\n"
                      "talmorex-console: refused: another run is writing reports in .\n"))
        << second.err;
    for (const char* name : kReports)
        EXPECT_EQ(golden::readFile(dir.path() / name), std::string("old ") + name + "\n") << name;

    first.send("1\n");
    EXPECT_EQ(first.wait(), 0) << first.out() << first.err();
    const std::string results = golden::readFile(dir.path() / "election.out");
    EXPECT_TRUE(holds(results, kSuccess)) << results;
    EXPECT_FALSE(holds(results, "Other")) << results;
    EXPECT_FALSE(fs::exists(dir.path() / "quorvane.lock"));
}

// A lock file left by a run that was killed holds no lock: the next run takes it over.
TEST(HostileReports, ALockFileLeftByAKilledRunIsTakenOver) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in", kCounted);
    golden::writeFile(dir.path() / "quorvane.lock", "process 99999 (talmorex-console)\n");
    hostile::ConsoleRun run = runConsole(dir.path(), {"election.in"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(holds(golden::readFile(dir.path() / "election.out"), kSuccess));
    EXPECT_FALSE(fs::exists(dir.path() / "quorvane.lock"));
}

// Reports that cannot be written whole: each is named, keeps the previous run's file, and is
// not listed as written; the console exits with 4 and leaves no temporary file.
TEST(HostileReports, AReportNotWrittenWholeIsNamedAndKeepsThePreviousFile) {
    // Long names make election.out far longer than loadrep.out and transfer.out.
    std::string big = ".ELECT 1\n";
    for (char c = 'A'; c <= 'H'; ++c)
        big += std::string(".CANDIDATE ") + c + ", \"" + std::string(60, c) + "\"\n";
    for (int i = 0; i < 40; ++i)
        big +=
            std::to_string(i) + ") " + static_cast<char>(i < 25 ? 'A' : 'B' + (i - 25) % 7) + "\n";
    // The sizes of the reports of a run that writes them all: a limit just above the shorter
    // ones fails exactly the longer ones, as a disk that fills up would.
    std::map<std::string, std::uintmax_t> sizes;
    {
        golden::TempDir dir;
        golden::writeFile(dir.path() / "election.in", big);
        ASSERT_EQ(runConsole(dir.path(), {"election.in"}).exitCode, 0);
        for (const char* name : kReports) sizes[name] = fs::file_size(dir.path() / name);
    }
    const std::uintmax_t limit = std::max(sizes["loadrep.out"], sizes["transfer.out"]) + 1;
    std::set<std::string> tooLong;
    for (const auto& [name, size] : sizes)
        if (size >= limit) tooLong.insert(name);
    ASSERT_TRUE(tooLong.count("election.out"));
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        rlim_t maxFileSize;
        std::set<std::string> notWritten;
    };
    const Case cases[] = {
        {"DiskFull", [](const fs::path&) {}, static_cast<rlim_t>(limit), tooLong},
        {"ReportIsAFolder",
         [](const fs::path& d) {
             fs::remove(d / "tabrpt.out");
             fs::create_directory(d / "tabrpt.out");
         },
         0,
         {"tabrpt.out"}},
        {"EveryReportIsAFolder",
         [](const fs::path& d) {
             for (const char* name : kReports) {
                 fs::remove(d / name);
                 fs::create_directory(d / name);
             }
         },
         0, std::set<std::string>(std::begin(kReports), std::end(kReports))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        golden::TempDir dir;
        previousRun(dir.path(), big);
        c.prepare(dir.path());
        const std::set<std::string> before = golden::listFolder(dir.path());
        hostile::ConsoleRun run = runConsole(dir.path(), {"election.in"}, "", c.maxFileSize);
        EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
        std::string listing;
        std::string names;
        for (const char* name : kReports) {
            SCOPED_TRACE(name);
            if (c.notWritten.count(name)) {
                EXPECT_TRUE(holds(
                    run.err,
                    std::string("The report file \"") + name +
                        "\" could not be written.\n Check that the folder can be written and the disk is not full.\n"))
                    << run.err;
                names += std::string(" ") + name;
                if (fs::is_regular_file(dir.path() / name)) {
                    EXPECT_EQ(golden::readFile(dir.path() / name),
                              std::string("old ") + name + "\n");
                }
            } else {
                listing += std::string("  ") + name + "\n";
                EXPECT_NE(golden::readFile(dir.path() / name), std::string("old ") + name + "\n");
            }
        }
        EXPECT_TRUE(holds(run.out, listing.empty() ? "Reports written in .: none\n"
                                                   : "Reports written in .:\n" + listing))
            << run.out;
        EXPECT_TRUE(holds(run.err, "not written whole (the file of that name was left as it was):" +
                                       names + "\n"))
            << run.err;
        EXPECT_EQ(golden::listFolder(dir.path()), before);
    }
}

// A folder that cannot be written (root may write anywhere, so the case needs another user).
TEST(HostileReports, AReadOnlyFolderIsNamedAndNothingIsListed) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in", kCounted);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    hostile::ConsoleRun run = runConsole(dir.path(), {"election.in"});
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
    EXPECT_TRUE(holds(run.out, "Reports written in .: none\n")) << run.out;
    EXPECT_FALSE(holds(run.out, "Reports written in .:\n")) << run.out;
    EXPECT_FALSE(holds(run.out, "  election.out\n")) << run.out;
    EXPECT_TRUE(holds(run.err, "The report file \"election.out\" could not be written."))
        << run.err;
    EXPECT_EQ(golden::listFolder(dir.path()), (std::set<std::string>{"election.in"}));
}

// Stop Tally at the tie: the tally's message stays, a second one says the count was not
// completed, and the console exits with 3.
TEST(HostileReports, AStoppedCountSaysSoAndExitsThree) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in", kTie);
    hostile::ConsoleRun run = runConsole(dir.path(), {"election.in"}, "s\n");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, std::string(kTallyMessage) +
                           "The count was not completed: the operator stopped it.\n"
                           " The reports show the rounds counted until then.\n");
    EXPECT_TRUE(holds(run.out, "Reports written in .:\n  loadrep.out\n  election.out\n"))
        << run.out;
    EXPECT_TRUE(holds(golden::readFile(dir.path() / "election.out"),
                      "ELECTION NOT COMPLETED -- STOPPED BY USER"));
}

// A failed load: the first error of the load report on standard error, exit 1; a folder that
// does not exist is named as such, and no load report is claimed or written anywhere.
TEST(HostileReports, AFailedLoadShowsItsFirstErrorOnStandardError) {
    const std::string errorHead =
        "talmorex-console: the load failed; the first error in loadrep.out:\n";
    struct Case {
        const char* name;
        std::string file;  // election.in
        std::string arg;
        std::string wantErr;
    };
    const std::string unsuccessful =
        "Election load unsuccessful.\n See the file \"loadrep.out\"\n for the reasons.\n";
    const std::string here = "The load report is in ./loadrep.out\n";
    const Case cases[] = {
        {"UnknownWordOnLineThree", ".ELECT 1\n.CANDIDATE A, \"Ann\"\n.FROBNICATE 3\n1) A\n",
         "election.in",
         unsuccessful + errorHead +
             "ERROR on reading a line:  file \"election.in\", line #3\n"
             "  line contents: \".FROBNICATE 3\"\n"
             "   error type: did not recognize a word or term:  \".FROBNICATE\"\n" +
             here},
        {"ErrorTypeOfSeveralLines",
         ".ELECT 1\n.SURPLUS RANDOM\n.BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
         ".CANDIDATE A, \"Ann\"\n1, 1, A\n2, 2, A\n",
         "election.in",
         unsuccessful + errorHead +
             "ERROR on reading a line:  file \"election.in\", line #6\n"
             "  line contents: \"2, 2, A\"\n"
             "   error type: You are using varying ballot-values, which can\n"
             "               not be used when only whole ballots are to be\n"
             "               transferred.\n" +
             here},
        {"MissingFileInAnExistingFolder", "", "sub/missing.in",
         unsuccessful + errorHead +
             "Failed to open file \"DIR/sub/missing.in\".  File is probably missing.\n" +
             "The load report is in sub/loadrep.out\n"},
        {"FolderThatDoesNotExist", "", "/nonexistent-quorvane-folder/foo.in",
         "Election load unsuccessful.\n The folder of the election file cannot be opened,\n so no report was written.\n"
         "talmorex-console: the load failed: the folder of \"/nonexistent-quorvane-folder/foo.in\" "
         "cannot be opened; no report was written\n"},
        {"NoValidBallots", ".ELECT 1\n.CANDIDATE A, \"Ann\"\n", "election.in",
         unsuccessful + errorHead + "ERROR: There were no valid ballots found!\n" + here},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        golden::TempDir dir;
        fs::create_directory(dir.path() / "sub");
        if (!c.file.empty()) golden::writeFile(dir.path() / "election.in", c.file);
        hostile::ConsoleRun run = runConsole(dir.path(), {c.arg});
        EXPECT_EQ(run.exitCode, 1);
        std::string wantErr = c.wantErr;
        for (std::size_t at; (at = wantErr.find("DIR")) != std::string::npos;)
            wantErr.replace(at, 3, fs::canonical(dir.path()).string());
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, wantErr);
        if (c.arg[0] == '/') {
            EXPECT_EQ(run.out.find("/nonexistent-quorvane-folder/loadrep.out"), std::string::npos);
            EXPECT_EQ(golden::listFolder(dir.path()), (std::set<std::string>{"sub"}));
        }
    }
}

// Names with terminal escape sequences reach the operator's terminal escaped, at the tie
// prompt and in the first error of a failed load.
TEST(HostileReports, ControlCharactersFromTheFileAreShownEscaped) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in",
                      ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"B\x1b[2J\x1b]0;owned\x07\"\n"
                      ".CANDIDATE C, \"C\xc2\x9b"
                      "31m\"\n"
                      "1) A\n2) A, B\n3) B, A\n4) C, A\n5) A\n6) B\n7) C\n");
    hostile::ConsoleRun run = runConsole(dir.path(), {"election.in"}, "1\n");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(holds(run.out, "  1) B\\x1b[2J\\x1b]0;owned\\x07\n  2) C\\u009b31m\n")) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos);

    golden::writeFile(dir.path() / "election.in",
                      ".ELECT 1\n.CANDIDATE A, \"Ann\"\n1) A\n.BAD\x1b[31m\n");
    run = runConsole(dir.path(), {"election.in"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(holds(run.err, "  line contents: \".BAD\\x1b[31m\"\n")) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

}  // namespace

namespace {

// The desktop program holds the folder's lock as long as its election is loaded, from one
// command to the next: a second program loading an election of that folder is refused until
// the first loads one elsewhere.
TEST(HostileReportsDesktop, TheLockIsHeldAsLongAsTheElectionIsLoaded) {
    golden::TempDir dir;
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    golden::writeFile(dir.path() / "a" / "election.in", kCounted);
    golden::writeFile(dir.path() / "b" / "election.in", kCounted);
    const std::string inA = (dir.path() / "a" / "election.in").string();
    const std::string inB = (dir.path() / "b" / "election.in").string();
    ScriptedOperations firstOps, secondOps;
    CQvaneApp first(firstOps), second(secondOps);
    ASSERT_EQ(first.loadElectionFile(inA), kLoadOk);
    // Loaded, its reports put in place, and the lock still held.
    EXPECT_TRUE(fs::exists(dir.path() / "a" / "loadrep.out"));
    EXPECT_TRUE(fs::exists(dir.path() / "a" / "quorvane.lock"));
    EXPECT_EQ(second.loadElectionFile(inA), kLoadFolderLocked);
    ASSERT_FALSE(secondOps.messages().empty());
    EXPECT_EQ(
        secondOps.messages().back(),
        "Election load refused.\n Another run is writing reports in the folder of this election file\n"
        " (its lock file \"quorvane.lock\" names process " +
            std::to_string(getpid()) + " (" + program_invocation_short_name +
            ")).\n Try again when that run has ended.");
    EXPECT_EQ(secondOps.messageKinds().back(), MessageKind::kWarning);
    first.tallyElection();
    EXPECT_TRUE(holds(golden::readFile(dir.path() / "a" / "election.out"), kSuccess));
    EXPECT_EQ(second.loadElectionFile(inA), kLoadFolderLocked);
    ASSERT_EQ(first.loadElectionFile(inB), kLoadOk);  // the first moves to another folder
    EXPECT_FALSE(fs::exists(dir.path() / "a" / "quorvane.lock"));
    EXPECT_EQ(second.loadElectionFile(inA), kLoadOk);
}

}  // namespace
