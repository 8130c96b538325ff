// Bad election files that must fail to load, each with the exact account in loadrep.out:
// damaged bytes, lines and fields too long or out of range, nesting that never ends, limits of
// the candidate array, files that are no files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "QvaneApp.h"
#include "hostile/HostileRun.h"

using namespace hostile;

namespace {

const std::string kHead =
    ".ELECT 1\n.CANDIDATE A, \"Alice\"\n.CANDIDATE B, \"Bruno\"\n.CANDIDATE C, \"Carla\"\n";
const std::string kValueFormat =
    ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n";

const char* kBadCharacter =
    "the line holds a NUL byte or a lone carriage return (is this a text file?)\n";
const char* kValueRange = "a ballot value was out of range (0 to 32767)\n";
const char* kIdTooLong = "a prelim. info field was too long (max 10 chars)\n";
const char* kLineTooLong =
    "the line is longer than 16777216 characters (is this an election file?)\n";
const char* kOpenFailed = "Failed to open file \"election.in\".  File is probably missing.\n";

struct LoadCase {
    std::string name;
    Files files;
    LoadStatus wantStatus;
    std::string wantReport;  // loadrep.out, whole
};

// An error at a line of election.in, the only file read.
std::string failsAt(int line, const std::string& contents, const std::string& type) {
    return reading("election.in") + lineError("election.in", line, contents, type) +
           finished("election.in");
}

std::vector<LoadCase> loadCases() {
    std::vector<LoadCase> cases;
    auto add = [&](std::string name, Files files, LoadStatus status, std::string report) {
        cases.push_back({std::move(name), std::move(files), status, std::move(report)});
    };
    const std::string whole = reading("election.in") + finished("election.in");

    add("EmptyFile", {{"election.in", ""}}, kLoadFailed, whole + noValidBallots());
    // High bytes and control characters without a NUL: lines without rankings are invalid
    // ballots; the first ranking names no candidate and stops the load.
    add("BinaryBytes", {{"election.in", "\x89\xfe\xff garbage\n\x01\x02\x03\x1a\n\x7f)\xe9\n"}},
        kLoadBadWord, failsAt(3, "\x7f)\xe9", badWord("\xe9")));
    add("EveryBallotInvalid", {{"election.in", kHead + "1)\n2) A, , B\n3)  \n"}}, kLoadFailed,
        whole + noValidBallots());
    add("ValuesAllZero", {{"election.in", kHead + kValueFormat + "b1, 0, A\nb2, 0, B\n"}},
        kLoadFailed, whole + noValidBallots());

    // A NUL byte would cut the rest of its line off unseen; one at the start of a line would
    // make the whole line vanish.
    add("NulInsideBallot", {{"election.in", kHead + "1) A\n2) A" + std::string(1, '\0') + ", B\n"}},
        kLoadBadCharacter, failsAt(6, "2) A", kBadCharacter));
    add("NulStartsLine", {{"election.in", kHead + std::string(1, '\0') + "2) B\n1) A\n"}},
        kLoadBadCharacter, failsAt(5, "", kBadCharacter));
    // Old Macintosh line ends: the file is one physical line.
    add("LoneCarriageReturns", {{"election.in", ".ELECT 1\r.CANDIDATE A, \"A\"\r1) A\r2) A\r"}},
        kLoadBadCharacter, failsAt(1, ".ELECT 1\r.CANDIDATE A, \"A\"\r1) A\r2) A", kBadCharacter));
    add("CarriageReturnInsideLine", {{"election.in", kHead + "1) A\r2) B\n3) C\n"}},
        kLoadBadCharacter, failsAt(5, "1) A\r2) B", kBadCharacter));

    const std::string ranks1mb = "1) A" + [] {
        std::string s;
        while (s.size() < 1024 * 1024) s += ", B, A";
        return s;
    }();
    add("MegabyteOfRankings", {{"election.in", kHead + ranks1mb + "\n"}}, kLoadTooManyRankings,
        failsAt(5, ranks1mb, "the ballot holds more than 32766 rankings\n"));
    const std::string id1mb = std::string(1024 * 1024, '7') + ") A";
    add("MegabyteId", {{"election.in", kHead + id1mb + "\n"}}, kLoadIdTooLong,
        failsAt(5, id1mb, kIdTooLong));

    // A line longer than the reader holds is refused, quoted by its start.
    const std::string line17mb = "1) A, B" + std::string(17 << 20, ' ') + ", C";
    add("SeventeenMegabyteLine", {{"election.in", kHead + "2) A\n" + line17mb + "\n3) B\n"}},
        kLoadLineTooLong, failsAt(6, line17mb.substr(0, 80) + "...", kLineTooLong));

    const std::string id31 = std::string(31, '4') + ") A";
    add("Id31", {{"election.in", kHead + "1) A\n" + id31 + "\n"}}, kLoadIdTooLong,
        failsAt(6, id31, kIdTooLong));
    const std::string id1000 = std::string(1000, 'x') + ") A";
    add("Id1000", {{"election.in", kHead + id1000 + "\n"}}, kLoadIdTooLong,
        failsAt(5, id1000, kIdTooLong));

    const std::string code200 = std::string(200, 'Q') + ", \"Long Code\"";
    add("Code200", {{"election.in", kHead + ".CANDIDATE " + code200 + "\n1) A\n"}}, kLoadBadWord,
        failsAt(5, ".CANDIDATE " + code200, badWord(code200)));
    add("CandidateWithoutQuotes", {{"election.in", kHead + ".CANDIDATE D\n1) A\n"}}, kLoadBadWord,
        failsAt(5, ".CANDIDATE D", badWord("D")));

    // Ballot values that a 16-bit field cannot hold are refused rather than wrapped.
    for (const char* v : {"-5", "32768", "40000", "65537", "4294967297"}) {
        const std::string line = std::string("b1, ") + v + ", A";
        add(std::string("BallotValue") + (v[0] == '-' ? "Negative" : v),
            {{"election.in", kHead + kValueFormat + "b0, 1, B\n" + line + "\n"}},
            kLoadValueOutOfRange, failsAt(7, line, kValueRange));
    }
    // A value that is no whole number is refused with the value as the word.
    for (const char* v : {"x", "l", "0x5", "1e4", "2.5"}) {
        const std::string line = std::string("b1, ") + v + ", A";
        add(std::string("BallotValueNotANumber_") + (v[1] == '.' ? "2point5" : v),
            {{"election.in", kHead + kValueFormat + "b0, 1, B\n" + line + "\n"}}, kLoadBadWord,
            failsAt(7, line, badWord(v)));
    }
    // Numbers in rankings and codes: a ranking that would wrap to candidate 1, and a code that
    // would wrap to 1, name no candidate.
    const std::string numbered = ".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC RANKINGS-NUMERIC\n";
    add("NumericRankingThatWraps",
        {{"election.in",
          ".CANDIDATE 1, \"One\"\n.CANDIDATE 2, \"Two\"\n" + numbered + "1) 2\n2) 4294967297\n"}},
        kLoadBadWord, failsAt(5, "2) 4294967297", badWord("4294967297")));
    add("CandidateCode65537",
        {{"election.in",
          ".CANDIDATE 65537, \"Wraps\"\n.CANDIDATE 2, \"Two\"\n" + numbered + "1) 2\n2) 1\n"}},
        kLoadBadWord, failsAt(5, "2) 1", badWord("1")));
    // Seats: at least one, at most 32767, written as a whole number.
    for (const char* n : {"0", "-1", "40000", "4294967297", "X", "1e4", "3x"}) {
        const std::string line = std::string(".ELECT ") + n;
        add(std::string("Elect") + (n[0] == '-' ? "MinusOne" : n),
            {{"election.in", line + "\n.CANDIDATE A, \"A\"\n1) A\n"}}, kLoadBadWord,
            failsAt(1, line, badWord(n)));
    }

    // The early drop: a whole number 0 to 32767, never wrapped (65586 was once 50).
    for (const char* n : {"65586", "100000", "-1", "50x", "x"}) {
        const std::string line = std::string(".INITIAL-DROP LESS-THAN ") + n;
        add(std::string("InitialDrop_") + (n[0] == '-' ? "MinusOne" : n),
            {{"election.in", kHead + line + "\n1) A\n"}}, kLoadBadWord,
            failsAt(5, line, badWord(n)));
    }

    add("IncludesItself", {{"election.in", kHead + ".INCLUDE election.in\n1) A\n"}},
        kLoadNestingRefused,
        reading("election.in") +
            "Refused to read file \"election.in\": it is already being read (it includes itself).\n" +
            lineError("election.in", 5, ".INCLUDE election.in",
                      "a file includes itself, directly or through other files\n") +
            finished("election.in"));
    {
        const std::string nest = "a file includes itself, directly or through other files\n";
        add("IncludeCycle",
            {{"election.in", kHead + ".INCLUDE a.in\n1) A\n"},
             {"a.in", "1) B\n.INCLUDE b.in\n"},
             {"b.in", ".INCLUDE a.in\n"}},
            kLoadNestingRefused,
            reading("election.in") + reading("a.in") + reading("b.in") +
                "Refused to read file \"a.in\": it is already being read (it includes itself).\n" +
                lineError("b.in", 1, ".INCLUDE a.in", nest) + finished("b.in") +
                lineError("a.in", 2, ".INCLUDE b.in", nest) + finished("a.in") +
                lineError("election.in", 5, ".INCLUDE a.in", nest) + finished("election.in"));
    }
    add("IncludeDevice", {{"election.in", kHead + ".INCLUDE /dev/zero\n1) A\n"}}, kLoadOpenFailed,
        reading("election.in") + "Failed to open file \"/dev/zero\".  File is probably missing.\n" +
            lineError("election.in", 5, ".INCLUDE /dev/zero", "could not open a file\n") +
            finished("election.in"));
    return cases;
}

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class HostileLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(HostileLoad, FailsWithItsReason) {
    const LoadCase& c = GetParam();
    Outcome out = run(c.files);
    EXPECT_EQ(out.status, c.wantStatus);
    EXPECT_FALSE(out.counted);
    EXPECT_EQ(out.loadReport, c.wantReport);
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.back(), kLoadUnsuccessful);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLoad, testing::ValuesIn(loadCases()),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             return info.param.name;
                         });

// The 253rd real candidate cannot be told apart from the others in an 8-bit index: it is
// refused with the append error, shown and copied into election.out.
TEST(HostileLoadLimits, SixHundredCandidates) {
    std::string text = ".ELECT 3\n";
    for (int i = 1; i <= 600; ++i)
        text += ".CANDIDATE C" + std::to_string(i) + ", \"Cand " + std::to_string(i) + "\"\n";
    text += "1) C1, C2\n";
    Outcome out = run({{"election.in", text}});
    EXPECT_EQ(out.status, kLoadBadWord);
    EXPECT_EQ(out.loadReport,
              failsAt(254, ".CANDIDATE C253, \"Cand 253\"", badWord("C253, \"Cand 253\"")));
    const std::string appendError =
        "ERROR!  Stopping program.   (Code #20000).\nCandidateCollection::append(char *)  can't add candidate!\n";
    ASSERT_EQ(out.messages.size(), 2u);
    EXPECT_EQ(out.messages[0], appendError);
    EXPECT_EQ(out.messages[1], kLoadUnsuccessful);
    EXPECT_EQ(out.electionOut,
              appendError + "CandidateCollection::append(char *)  can't add candidate!\n");
}

// A folder, a pipe (which would keep the reader waiting) and a link to nowhere are no
// election files.
TEST(HostileLoadLimits, ElectionFileThatIsNoFile) {
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"folder",
         [](const std::filesystem::path& d) {
             std::filesystem::create_directory(d / "election.in");
         }},
        {"pipe",
         [](const std::filesystem::path& d) {
             ASSERT_EQ(mkfifo((d / "election.in").c_str(), 0600), 0);
         }},
        {"dangling link",
         [](const std::filesystem::path& d) {
             std::filesystem::create_symlink(d / "gone.in", d / "election.in");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = run({}, c.make);
        EXPECT_EQ(out.status, kLoadOpenFailed);
        EXPECT_EQ(out.loadReport, kOpenFailed);
        EXPECT_EQ(out.messages, std::vector<std::string>{kLoadUnsuccessful});
    }
}

// A file of 4 GB without a line end is read only as far as the longest line the reader holds.
TEST(HostileLoadLimits, FourGigabytesWithoutALineEnd) {
    Outcome out = run({{"election.in", kHead + "1) A, "}}, [](const std::filesystem::path& d) {
        std::filesystem::resize_file(d / "election.in", std::uintmax_t{4} << 30);  // zeros, sparse
    });
    EXPECT_EQ(out.status, kLoadLineTooLong);
    EXPECT_EQ(out.loadReport, failsAt(5, "1) A, ", kLineTooLong));
    EXPECT_EQ(out.messages, std::vector<std::string>{kLoadUnsuccessful});
}

// Files included one inside the other are followed 1,000 deep below the election file, and
// a file deeper than that is refused, so a chain of any depth ends in an error report.
TEST(HostileLoadLimits, IncludeChainDeeperThanAThousand) {
    const int deepest = 1001;
    Files files{{"election.in", kHead + ".INCLUDE f1.in\n0) A\n"}};
    for (int i = 1; i <= deepest; ++i)
        files.push_back(
            {"f" + std::to_string(i) + ".in",
             ".INCLUDE f" + std::to_string(i + 1) + ".in\n" + std::to_string(i) + ") B\n"});
    Outcome out = run(files);
    EXPECT_EQ(out.status, kLoadNestingTooDeep);
    const std::string type = "files are nested more than 1000 deep\n";
    std::string want = reading("election.in");
    for (int i = 1; i < deepest; ++i) want += reading("f" + std::to_string(i) + ".in");
    want += "Refused to read file \"f1001.in\": files are nested more than 1000 deep.\n";
    for (int i = deepest - 1; i >= 1; --i) {
        const std::string file = "f" + std::to_string(i) + ".in";
        want +=
            lineError(file, 1, ".INCLUDE f" + std::to_string(i + 1) + ".in", type) + finished(file);
    }
    want += lineError("election.in", 5, ".INCLUDE f1.in", type) + finished("election.in");
    EXPECT_EQ(out.loadReport, want);
}

TEST(HostileLoadLimits, UnreadableElectionFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop the superuser";
    Outcome out = run({{"election.in", kHead + "1) A\n"}}, [](const std::filesystem::path& d) {
        std::filesystem::permissions(d / "election.in", std::filesystem::perms::none);
    });
    EXPECT_EQ(out.status, kLoadOpenFailed);
    EXPECT_EQ(out.loadReport, kOpenFailed);
}

}  // namespace
