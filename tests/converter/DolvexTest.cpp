// Tests of the Dolvex converter: each runs the built program as a child process in a fresh
// temporary folder and compares its console text, exit code and output files byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::array<std::string, 7> kOutputs = {"DIST01.blt", "DIST02.blt", "DIST03.blt", "DIST05.blt",
                                             "DIST07.blt", "DIST09.blt", "DIST11.blt"};

const std::string kUsage =
    "\nDolvex - Halvard's program to convert 2004 Callowport\n"
    "\tRCV data to Brennicks' Quorvane input format files\n\n"
    "Usage:\n\tDolvex  <infile>  [<outpath>]\n\n"
    "\twhere:\n\t\t<infile> is the name of the (QX RCV format) input text file\n"
    "\t\t<outpath> is the optional path for the (Quorvane format) output files.\n";

struct Result {
    int exitCode = -1;
    std::string out;  // everything the program printed on standard output
    std::string err;  // and on standard error
};

// Starts dolvex with `args` in folder `cwd`, its standard output on `outFd` and its standard
// error on `errFd` (when not -1). A `maxFileSize`
// above 0 limits the size of every file the program writes, the way a full disk would: a write
// past it fails with "file too large".
pid_t startDolvex(const std::vector<std::string>& args, const fs::path& cwd, int outFd,
                  rlim_t maxFileSize = 0, int errFd = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        if (maxFileSize > 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
            struct rlimit limit = {maxFileSize, maxFileSize};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        dup2(outFd, STDOUT_FILENO);
        if (errFd != -1) dup2(errFd, STDERR_FILENO);
        for (int fd = 3; fd < 64; ++fd) close(fd);  // the pipe's reading end among them
        if (chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(DOLVEX_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(DOLVEX_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs dolvex with `args` in folder `cwd`; standard output is captured through a pipe,
// standard error in an unnamed temporary file (outside the folder, whose listing is checked).
Result runDolvex(const std::vector<std::string>& args, const fs::path& cwd,
                 rlim_t maxFileSize = 0) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::FILE* errors = std::tmpfile();
    if (errors == nullptr) return {};
    pid_t pid = startDolvex(args, cwd, fds[1], maxFileSize, fileno(errors));
    close(fds[1]);
    Result run;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = exitCodeOf(status);
    std::rewind(errors);
    while ((n = static_cast<ssize_t>(std::fread(buf, 1, sizeof buf, errors))) > 0)
        run.err.append(buf, static_cast<size_t>(n));
    std::fclose(errors);
    return run;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::set<std::string> listFolder(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A line of the fixed-column export: precinct in 0-3, a ballot serial, the contest
// identifier in 12-15 and the three choices at columns 20, 29 and 38.
std::string exportLine(const std::string& precinct, const std::string& contest,
                       const std::string& c1, const std::string& c2, const std::string& c3) {
    std::string s = precinct + " 000001 " + contest + "    " + c1 + "       " + c2 + "       " + c3;
    return s;
}

class Dolvex : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dolvex-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Expects the seven files in `outdir` to hold exactly `want` (absent names: empty).
    void expectOutputs(const fs::path& outdir, const std::map<std::string, std::string>& want) {
        for (const std::string& name : kOutputs) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::is_regular_file(outdir / name));
            auto it = want.find(name);
            EXPECT_EQ(readFile(outdir / name), it == want.end() ? "" : it->second);
        }
    }

    fs::path dir_;
};

struct Case {
    const char* name;
    std::string input;
    std::map<std::string, std::string> want;  // files not named must be empty
};

// A line of `len` characters of filler with `id` written at column `at`.
std::string padded(std::size_t len, std::size_t at, const std::string& id) {
    std::string s(len, 'x');
    s.replace(at, id.size(), id);
    return s;
}

const Case kCases[] = {
    {"FullLineGoesToItsContest",
     exportLine("0007", "1025", "AB", "CD", "EF") + "\n",
     {{"DIST03.blt", "0007) AB, CD, EF\n"}}},
    {"TableOrderDecidesNotColumn",
     exportLine("0007", "1020", "AB", "CD", "EF") + " 1015\n",
     {{"DIST01.blt", "0007) AB, CD, EF\n"}}},
    {"IdentifierInPrecinctCounts",
     exportLine("1045", "9999", "AB", "CD", "EF") + "\n",
     {{"DIST11.blt", "1045) AB, CD, EF\n"}}},
    {"IdentifierInFirstChoiceFieldCounts",
     "0007 000001 9999    1035     CD       EF\n",
     {{"DIST07.blt", "0007) 10, CD, EF\n"}}},
    {"IdentifierPastThirdChoiceCounts",
     "0007 000001 9999    AB       CD       1040\n",
     {{"DIST09.blt", "0007) AB, CD, 10\n"}}},
    // The search must resume one column after a '1' that starts no identifier.
    {"IdentifierRightAfterAFalseStart",
     "0007 000001 9999    AB       CD       EF 1101020\n",
     {{"DIST02.blt", "0007) AB, CD, EF\n"}}},
    {"LineWithoutContestIsDropped",
     exportLine("0007", "1050", "AB", "CD", "EF") + "\n" +
         exportLine("0008", "1030", "AB", "CD", "EF") + "\n",
     {{"DIST05.blt", "0008) AB, CD, EF\n"}}},
    {"ShortLineGivesBlankChoices",
     "0007 000001 1015    AB\n0008 000001 1015    A\n0009 1015\n0010 000001 1015    AB       C\n",
     {{"DIST01.blt", "0007) AB,   ,   \n0008) A ,   ,   \n0009)   ,   ,   \n0010) AB, C ,   \n"}}},
    {"LinesKeepInputOrderPerFile",
     exportLine("0001", "1015", "AB", "CD", "EF") + "\n" +
         exportLine("0002", "1040", "CD", "AB", "EF") + "\n" +
         exportLine("0003", "1015", "EF", "CD", "AB") + "\n",
     {{"DIST01.blt", "0001) AB, CD, EF\n0003) EF, CD, AB\n"},
      {"DIST09.blt", "0002) CD, AB, EF\n"}}},
    {"LastLineWithoutLineFeed",
     exportLine("0007", "1035", "AB", "CD", "EF"),
     {{"DIST07.blt", "0007) AB, CD, EF\n"}}},
    // The CR would stand where the second choice starts if it were taken for data.
    {"CrlfEndIsALineEnd",
     "0007 000001 1015    AB       \r\n" + exportLine("0008", "1020", "AB", "CD", "EF") + "\r\n",
     {{"DIST01.blt", "0007) AB,   ,   \n"}, {"DIST02.blt", "0008) AB, CD, EF\n"}}},
    {"EmptyLinesAreDropped", "\n\n\r\n\r\r", {}},
    // An export with old Macintosh line ends: each carriage return ends a line.
    {"CrOnlyLineEndsAreLineEnds",
     exportLine("0001", "1015", "AB", "CD", "EF") + "\r" +
         exportLine("0002", "1015", "CD", "AB", "EF") + "\r" +
         exportLine("0003", "1020", "EF", "CD", "AB") + "\r",
     {{"DIST01.blt", "0001) AB, CD, EF\n0002) CD, AB, EF\n"},
      {"DIST02.blt", "0003) EF, CD, AB\n"}}},
    {"MixedLineEndsConvertAlike",
     exportLine("0001", "1015", "AB", "CD", "EF") + "\r\n" +
         exportLine("0002", "1015", "CD", "AB", "EF") + "\r" +
         exportLine("0003", "1015", "EF", "CD", "AB") + "\n" +
         exportLine("0004", "1015", "GH", "CD", "AB"),
     {{"DIST01.blt", "0001) AB, CD, EF\n0002) CD, AB, EF\n0003) EF, CD, AB\n0004) GH, CD, AB\n"}}},
    // A CRLF split by the piece boundary still ends the line once.
    {"LineOf1022EndingInCrlf",
     padded(1022, 1018, "1045") + "\r\n" + exportLine("0005", "1015", "AB", "CD", "EF") + "\r\n",
     {{"DIST11.blt", "xxxx) xx, xx, xx\n"}, {"DIST01.blt", "0005) AB, CD, EF\n"}}},
    // 1022 characters fit one piece, so an identifier in its last four columns is found.
    {"LineOf1022IsOnePiece",
     padded(1022, 1018, "1045") + "\n",
     {{"DIST11.blt", "xxxx) xx, xx, xx\n"}}},
    // The 1023rd character starts a new piece, which splits an identifier at 1019-1022.
    {"PieceBoundarySplitsIdentifier", padded(1023, 1019, "1045") + "\n", {}},
    {"LongLineIsHandledInPieces",
     padded(1022, 12, "1030") + exportLine("0042", "1015", "AB", "CD", "EF") + "\n",
     {{"DIST05.blt", "xxxx) xx, xx, xx\n"}, {"DIST01.blt", "0042) AB, CD, EF\n"}}},
    {"EveryPieceOfAVeryLongLine",
     padded(1022, 50, "1020") + padded(1022, 0, "1025") + padded(10, 0, "1035") + "\n",
     {{"DIST02.blt", "xxxx) xx, xx, xx\n"},
      {"DIST03.blt", "1025) xx, xx, xx\n"},
      {"DIST07.blt", "1035)   ,   ,   \n"}}},
};

TEST_F(Dolvex, ConvertsEachCaseByteForByte) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        writeFile(dir_ / "export.txt", c.input);
        Result run = runDolvex({"export.txt"}, dir_);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        expectOutputs(dir_, c.want);
    }
}

TEST_F(Dolvex, ConvertsTheFixtureIntoTheNamedFolder) {
    fs::create_directory(dir_ / "out");
    Result run = runDolvex({DOLVEX_DATA "/precinct-export.txt", "out"}, dir_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    expectOutputs(dir_ / "out",
                  {
                      {"DIST01.blt", "0101) AB, CD, EF\n0103) EF, GH, AB\n0101) EF, AB, CD\n"},
                      {"DIST02.blt", "0101) CD, AB,   \n"},
                      {"DIST03.blt", "0105) AB, GH, CD\n"},
                      {"DIST05.blt", "0104) CD, EF, GH\n"},
                      {"DIST07.blt", "0104) GH,   ,   \n"},
                      {"DIST09.blt", "1040) AB, EF, CD\n0106) GH, CD, AB\n"},
                      {"DIST11.blt", "0102) GH,   ,   \n"},
                  });
    EXPECT_EQ(listFolder(dir_ / "out"), std::set<std::string>(kOutputs.begin(), kOutputs.end()));
}

TEST_F(Dolvex, FullFieldLinesAreSixteenCharacters) {
    Result run = runDolvex({DOLVEX_DATA "/precinct-export.txt"}, dir_);
    ASSERT_EQ(run.exitCode, 0);
    std::istringstream lines(readFile(dir_ / "DIST01.blt"));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_EQ(line.size(), 16u) << line;
    EXPECT_EQ(count, 3);
}

TEST_F(Dolvex, EmptyInputGivesSevenEmptyFiles) {
    writeFile(dir_ / "export.txt", "");
    Result run = runDolvex({"export.txt"}, dir_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    expectOutputs(dir_, {});
}

TEST_F(Dolvex, RunReplacesPreviousOutputAndIgnoresExtraArguments) {
    writeFile(dir_ / "DIST01.blt", "old ballot\n");
    writeFile(dir_ / "DIST11.blt", "old ballot\n");
    writeFile(dir_ / "export.txt", exportLine("0007", "1015", "AB", "CD", "EF") + "\n");
    Result run = runDolvex({"export.txt", ".", "extra", "more"}, dir_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    expectOutputs(dir_, {{"DIST01.blt", "0007) AB, CD, EF\n"}});
}

TEST_F(Dolvex, TrailingSlashInOutputPathIsHarmless) {
    fs::create_directory(dir_ / "out");
    writeFile(dir_ / "export.txt", exportLine("0007", "1045", "AB", "CD", "EF") + "\n");
    Result run = runDolvex({"export.txt", "out/"}, dir_);
    EXPECT_EQ(run.exitCode, 0);
    expectOutputs(dir_ / "out", {{"DIST11.blt", "0007) AB, CD, EF\n"}});
}

TEST_F(Dolvex, NoArgumentPrintsUsageAndCreatesNothing) {
    Result run = runDolvex({}, dir_);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Not enough arguments!\n" + kUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(listFolder(dir_).empty());
}

TEST_F(Dolvex, UnreadableInputExitsTwoAndCreatesNothing) {
    fs::create_directory(dir_ / "folder");
    for (const std::string input : {"missing.txt", "folder", ""}) {
        SCOPED_TRACE(input);
        Result run = runDolvex({input, "."}, dir_);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err,
                  "Unable to open \"" + input + "\" for reading - conversion aborted.\n" + kUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(listFolder(dir_), std::set<std::string>{"folder"});
    }
}

// Reading the process's own memory at offset 0 fails after a successful open: a read error
// in the middle of the conversion is reported rather than taken for the end of the export.
TEST_F(Dolvex, ReadErrorAfterOpenExitsTwo) {
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem to fail a read";
    Result run = runDolvex({"/proc/self/mem"}, dir_);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "Unable to open \"/proc/self/mem\" for reading - conversion aborted.\n" + kUsage);
    EXPECT_EQ(run.out, "");
}

struct OpenFailure {
    const char* name;
    std::string outpath;
    std::string failedName;            // the file name as the program built it
    std::set<std::string> leftBehind;  // files in the output folder afterwards
};

TEST_F(Dolvex, OutputThatCannotBeOpenedExitsThree) {
    const OpenFailure cases[] = {
        {"MissingFolder", "nowhere/sub", "nowhere/sub/DIST01.blt", {}},
        {"MissingFolderTrailingSlash", "nowhere/", "nowhere//DIST01.blt", {}},
        {"RegularFileAsFolder", "plain.txt", "plain.txt/DIST01.blt", {}},
        // The third file's name is taken by a folder: nothing is written, the previous
        // DIST01.blt stays as it was and no temporary file is left.
        {"ThirdFileIsAFolder", "out", "out/DIST03.blt", {"DIST01.blt", "DIST03.blt"}},
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out" / "DIST03.blt");
        writeFile(dir_ / "out" / "DIST01.blt", "old ballot\n");
        writeFile(dir_ / "plain.txt", "");
        writeFile(dir_ / "export.txt", exportLine("0007", "1015", "AB", "CD", "EF") + "\n");
        std::set<std::string> before = listFolder(dir_);
        Result run = runDolvex({"export.txt", c.outpath}, dir_);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "Unable to open \"" + c.failedName +
                               "\" for writing - conversion aborted.\n" + kUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(listFolder(dir_), before);
        if (c.outpath == "out") {
            EXPECT_EQ(listFolder(dir_ / "out"), c.leftBehind);
            EXPECT_EQ(readFile(dir_ / "out" / "DIST01.blt"), "old ballot\n");
        }
    }
}

// A limit on the size of the files written stands for a full disk. A failure seen while writing
// stops the conversion at once; one seen only when the files are flushed at the end comes after
// the whole export was converted. Either way no output is put in place: the previous run's
// files stay whole and no temporary file is left.
TEST_F(Dolvex, FailedWriteExitsFourAndKeepsThePreviousOutput) {
    std::string oneLine = exportLine("0007", "1030", "AB", "CD", "EF") + "\n";
    std::string someLines, manyLines;
    for (int i = 0; i < 100; ++i) someLines += oneLine;    // 1,700 bytes: less than a buffer
    for (int i = 0; i < 20000; ++i) manyLines += oneLine;  // far more than one output buffer
    const struct {
        const char* name;
        std::string input;
    } cases[] = {{"FailsOnClose", someLines}, {"FailsWhileWriting", manyLines}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "out");
        fs::create_directory(dir_ / "out");
        writeFile(dir_ / "out" / "DIST01.blt", "old ballot\n");
        writeFile(dir_ / "out" / "DIST05.blt", "old ballot\n");
        writeFile(dir_ / "export.txt",
                  c.input + exportLine("0008", "1015", "AB", "CD", "EF") + "\n");
        Result run = runDolvex({"export.txt", "out"}, dir_, 1000);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.err, "Unable to write \"out/DIST05.blt\" - conversion aborted.\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readFile(dir_ / "out" / "DIST01.blt"), "old ballot\n");
        EXPECT_EQ(readFile(dir_ / "out" / "DIST05.blt"), "old ballot\n");
        EXPECT_EQ(listFolder(dir_ / "out"), (std::set<std::string>{"DIST01.blt", "DIST05.blt"}));
    }
}

// An output name that is a symbolic link is replaced by the output; the file it pointed to,
// here outside the output folder, is left alone.
TEST_F(Dolvex, OutputNameThatIsASymlinkIsReplacedNotFollowed) {
    fs::create_directory(dir_ / "out");
    writeFile(dir_ / "outside.txt", "not a ballot file\n");
    fs::create_symlink(dir_ / "outside.txt", dir_ / "out" / "DIST01.blt");
    fs::create_symlink(dir_ / "nowhere.txt", dir_ / "out" / "DIST02.blt");  // dangling
    writeFile(dir_ / "export.txt", exportLine("0007", "1015", "AB", "CD", "EF") + "\n");
    Result run = runDolvex({"export.txt", "out"}, dir_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readFile(dir_ / "outside.txt"), "not a ballot file\n");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt"));
    EXPECT_FALSE(fs::is_symlink(dir_ / "out" / "DIST01.blt"));
    expectOutputs(dir_ / "out", {{"DIST01.blt", "0007) AB, CD, EF\n"}});
    EXPECT_EQ(listFolder(dir_ / "out"), std::set<std::string>(kOutputs.begin(), kOutputs.end()));
}

// The outputs are new files: made with the permissions of any new file, not private ones.
TEST_F(Dolvex, OutputsGetTheUsualPermissions) {
    writeFile(dir_ / "export.txt", exportLine("0007", "1015", "AB", "CD", "EF") + "\n");
    mode_t old = umask(022);
    Result run = runDolvex({"export.txt"}, dir_);
    umask(old);
    ASSERT_EQ(run.exitCode, 0);
    struct stat st;
    ASSERT_EQ(stat((dir_ / "DIST01.blt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// An output that is the input file, by the same name, through another folder or as a hard
// link, would be emptied before it is read: the run is refused and nothing is touched.
TEST_F(Dolvex, OutputThatIsTheInputIsRefused) {
    const std::string line = exportLine("0007", "1015", "AB", "CD", "EF") + "\n";
    const struct {
        const char* name;
        std::string input;    // as given on the command line
        std::string outpath;  // empty: no output folder argument
        std::string refused;  // the output name in the message
    } cases[] = {
        {"SameNameInCurrentFolder", "DIST01.blt", "", "DIST01.blt"},
        {"SameFileThroughOutputFolder", "out/DIST05.blt", "out", "out/DIST05.blt"},
        {"OutputFolderSpelledOtherwise", "out/DIST09.blt", "./out/../out",
         "./out/../out/DIST09.blt"},
        {"HardLinkToTheInput", "export.txt", "linked", "linked/DIST03.blt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        fs::create_directories(dir_ / "linked");
        writeFile(dir_ / "export.txt", line);
        writeFile(dir_ / c.input, line);
        fs::create_hard_link(dir_ / "export.txt", dir_ / "linked" / "DIST03.blt");
        std::set<std::string> before = listFolder(dir_), beforeOut = listFolder(dir_ / "out");
        std::vector<std::string> args{c.input};
        if (!c.outpath.empty()) args.push_back(c.outpath);
        Result run = runDolvex(args, dir_);
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_EQ(run.err, "The output file \"" + c.refused +
                               "\" is the input file - conversion aborted.\n" + kUsage);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readFile(dir_ / c.input), line);
        EXPECT_EQ(listFolder(dir_), before);
        EXPECT_EQ(listFolder(dir_ / "out"), beforeOut);
    }
}

// An interrupted run leaves no temporary file and no half-written output: the previous run's
// files stay as they were. The export is a pipe, so the run waits in the middle of reading.
TEST_F(Dolvex, InterruptedRunLeavesThePreviousOutputWhole) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeFile(dir_ / "DIST01.blt", "old ballot\n");
        ASSERT_EQ(mkfifo((dir_ / "export.fifo").c_str(), 0600), 0);
        int devnull = open("/dev/null", O_WRONLY);
        pid_t pid = startDolvex({"export.fifo"}, dir_, devnull);
        close(devnull);
        int writer = open((dir_ / "export.fifo").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        const std::string lines = exportLine("0007", "1015", "AB", "CD", "EF") + "\n";
        ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        // Wait until all seven temporary files exist, then interrupt the run.
        for (int tries = 0; tries < 500 && listFolder(dir_).size() < 9; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(listFolder(dir_).size(), 9u);
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        close(writer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_EQ(listFolder(dir_), (std::set<std::string>{"DIST01.blt", "export.fifo"}));
        EXPECT_EQ(readFile(dir_ / "DIST01.blt"), "old ballot\n");
    }
}

}  // namespace

// The command line: --help and --version answer on standard output and convert nothing; an
// option that is not understood is a usage error on standard error; after "--" a name that
// starts with "-" is the input file.
TEST_F(Dolvex, CommandLineOptions) {
    const std::string kVersion = std::string("dolvex (Quorvane Lite) ") + QUORVANE_VERSION + "\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string outStart;  // standard output starts with this
        std::string err;
    } cases[] = {
        {"Help", {"--help"}, 0, kUsage + "\n\t-h, --help\tshow this text and exit\n", ""},
        {"ShortHelp", {"-h", "export.txt"}, 0, kUsage, ""},
        {"Version", {"--version"}, 0, kVersion, ""},
        {"UnknownOption",
         {"--bogus", "export.txt"},
         2,
         "",
         "dolvex: unknown option '--bogus'\n" + kUsage},
        {"DashesAlone", {"--"}, 1, "", "Not enough arguments!\n" + kUsage},
        {"DashedInputAfterDashes",
         {"--", "-export.txt"},
         2,
         "",
         "Unable to open \"-export.txt\" for reading - conversion aborted.\n" + kUsage},
    };
    writeFile(dir_ / "export.txt", exportLine("0007", "1015", "AB", "CD", "EF") + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result run = runDolvex(c.args, dir_);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
        if (c.outStart.empty()) {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(listFolder(dir_), std::set<std::string>{"export.txt"}) << "nothing converted";
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_HAS_ASAN 1
#endif
#endif
#ifndef QUORVANE_HAS_ASAN
#define QUORVANE_HAS_ASAN 0
#endif

namespace {

// An export of 20 MB without a single line end, with the program's data limited to 16 MB: it is
// read in fixed blocks, so every 1022-character piece is converted and none is lost to a line
// that no longer fits in memory. (Sanitizers reserve memory of their own, so not under them.)
TEST_F(Dolvex, AnExportWithoutLineEndsNeedsNoMoreMemory) {
#if defined(__SANITIZE_ADDRESS__) || QUORVANE_HAS_ASAN
    GTEST_SKIP() << "a data limit cannot hold the sanitizers' own memory";
#else
    std::string piece = exportLine("0007", "1015", "AB", "CD", "EF");
    piece.resize(1022, 'x');
    const int pieces = 20000;
    std::string input;
    input.reserve(piece.size() * pieces);
    for (int i = 0; i < pieces; ++i) input += piece;
    writeFile(dir_ / "export.txt", input);
    const std::string command = "cd '" + dir_.string() + "' && ulimit -d 16384 && exec '" +
                                DOLVEX_PATH + "' export.txt >out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir_ / "out.txt");
    const std::string dist01 = readFile(dir_ / "DIST01.blt");
    EXPECT_EQ(dist01.size(), 17u * pieces);
    EXPECT_EQ(dist01.substr(0, 17), "0007) AB, CD, EF\n");
#endif
}

}  // namespace
