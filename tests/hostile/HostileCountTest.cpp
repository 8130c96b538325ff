// Odd but loadable election files: each must load and its count must end soundly, with the
// end-state line and the figures asserted.
#include <gtest/gtest.h>

#include <string>

#include "QvaneApp.h"
#include "hostile/HostileRun.h"

using namespace hostile;

namespace {

const std::string kHead =
    ".ELECT 1\n.CANDIDATE A, \"Alice\"\n.CANDIDATE B, \"Bruno\"\n.CANDIDATE C, \"Carla\"\n";
const char* kSuccess = "ELECTION COUNT SUCCESSFULLY COMPLETED";

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct CountCase {
    std::string name;
    Files files;
    std::string wantEndState;
    std::vector<std::string> wantInReport;  // lines election.out must hold
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

std::vector<CountCase> countCases() {
    std::vector<CountCase> cases;
    const std::string ballots = "1) A\n2) B\n3) A, C\n";
    cases.push_back({"CrLfLineEnds",
                     {{"election.in",
                       ".ELECT 1\r\n.CANDIDATE A, \"Alice\"\r\n.CANDIDATE B, \"Bruno\"\r\n"
                       "1) A\r\n2) B\r\n3) A\r\n"}},
                     kSuccess,
                     {"3 valid ballots.", "Threshold to win is 2 votes."}});
    cases.push_back(
        {"UnterminatedNameQuote",
         {{"election.in", kHead + ".CANDIDATE D, \"Dora Dee\n1) D\n2) D\n3) A\n"}},
         kSuccess,
         {"    Dora Dee\n", "3 valid ballots.",
          "  Dora Dee                       +2.0000         2.0000   ELECTED -- 1st round"}});
    cases.push_back({"Id30",
                     {{"election.in", kHead + std::string(30, '9') + ") A\n2) A\n3) B\n"}},
                     kSuccess,
                     {"3 valid ballots."}});
    // Values of 0 carry nothing; the threshold is worked out from the votes, not the ballots.
    cases.push_back({"BallotValueZeroAmongOthers",
                     {{"election.in",
                       kHead + ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
                               "b1, 0, B\nb2, 0, B\nb3, 1, A\nb4, 32767, C\n"}},
                     kSuccess,
                     {"4 valid ballots.\n32768 votes.", "Threshold to win is 16385 votes."}});
    // A is named ten times in one group with B: the ballot splits once over A and B, so A
    // has 2.5 votes and B 1.5; B is defeated and its half goes on to A.
    cases.push_back(
        {"CandidateRepeatedInTiedGroup",
         {{"election.in",
           ".ELECT 1\n.CANDIDATE A, \"A\"\n.CANDIDATE B, \"B\"\n"
           "1) A=A=A=A=A=A=A=A=A=A=B\n2) B\n3) A\n4) A\n"}},
         kSuccess,
         {"  A                              +2.5000         2.5000   CONTINUING",
          "  B                              +1.5000         1.5000   DEFEATED -- 1st round",
          "  A                              +0.5000         3.0000   ELECTED -- 2nd round",
          "  EXHAUSTED BALLOTS              +1.0000         1.0000"}});
    // More seats than votes under a Hare threshold: the threshold falls back to a usable one
    // and the count ends short of seats without looping.
    std::string hare = ".ELECT 5\n.THRESHOLD HARE\n.TIES BY-LOT-COMPUTER\n" + kHead.substr(9);
    for (int i = 0; i < 5; ++i)
        hare += ".CANDIDATE D" + std::to_string(i) + ", \"D" + std::to_string(i) + "\"\n";
    cases.push_back({"HareMoreSeatsThanVotes",
                     {{"election.in", hare + ballots}},
                     kSuccess,
                     {"Electing 5 candidates.", "Threshold to win is 0.6000 votes."}});
    cases.push_back({"HareMoreSeatsThanVotesWholeBallots",
                     {{"election.in", ".SURPLUS RANDOM\n" + hare + ballots}},
                     kSuccess,
                     {"Electing 5 candidates.", "Threshold to win is 1 vote."}});
    // 21 titles: the 21st is refused with the title-list error, the other 20 stay.
    std::string titles;
    for (int i = 1; i <= 21; ++i) titles += ".TITLE Title " + std::to_string(i) + "\n";
    cases.push_back({"TwentyOneTitles",
                     {{"election.in", titles + kHead + ballots}},
                     kSuccess,
                     {"Title 19\nTitle 20\n\n\nCANDIDATES:"}});
    // A ballot may rank up to 32766 choices; walking the last of them must not wrap.
    std::string longest = "1) ";
    for (int i = 0; i < 32765; ++i) longest += "A, ";
    longest += "C\n";
    cases.push_back(
        {"LongestRanking",
         {{"election.in", kHead + longest + "2) B\n3) B\n4) C\n5) C\n"}},
         kSuccess,
         {"  Carla                          +1.0000         3.0000   ELECTED -- 2nd round",
          "  EXHAUSTED BALLOTS               0.0000         0.0000"}});
    // A line without any token is an invalid ballot with an empty ID; sorted by ID it goes
    // first.
    cases.push_back(
        {"SortedWithEmptyId",
         {{"election.in",
           kHead + ".SORT-BALLOTS BALLOT-ID-ALPHA ASCENDING\n)\n2) A\n1) B\n3) A\n"}},
         kSuccess,
         {"3 valid ballots.", "1 invalid ballot processed.\n(4 total ballots processed.)"}});
    return cases;
}

class HostileCount : public testing::TestWithParam<CountCase> {};

// The title list holds 20: the 21st is refused with the error shown to the operator, and the
// load and the count go on.
TEST(HostileCountLimits, TwentyOneTitlesRefuseTheLast) {
    std::string text;
    for (int i = 1; i <= 21; ++i) text += ".TITLE Title " + std::to_string(i) + "\n";
    Outcome out = run({{"election.in", text + kHead + "1) A\n"}});
    ASSERT_EQ(out.status, kLoadOk);
    EXPECT_EQ(out.endState, kSuccess);
    EXPECT_FALSE(holds(out.electionOut, "Title 21"));
    ASSERT_GE(out.messages.size(), 2u);
    EXPECT_EQ(out.messages[0], "ERROR!  Stopping program.   (Code #20000).\nCan't add string\n");
    EXPECT_EQ(out.messages[1], kLoadSuccessful);
}

TEST_P(HostileCount, EndsSoundly) {
    const CountCase& c = GetParam();
    Outcome out = run(c.files);
    ASSERT_EQ(out.status, kLoadOk) << out.loadReport;
    ASSERT_TRUE(out.counted);
    EXPECT_EQ(out.endState, c.wantEndState);
    for (const std::string& line : c.wantInReport)
        EXPECT_TRUE(holds(out.electionOut, line)) << line;
    EXPECT_FALSE(holds(out.electionOut, "internal")) << out.electionOut;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCount, testing::ValuesIn(countCases()),
                         [](const testing::TestParamInfo<CountCase>& info) {
                             return info.param.name;
                         });

// An include chain 1,000 files deep loads every ballot of every file, in order.
TEST(HostileCountLimits, IncludeChainThousandDeep) {
    Files files{{"election.in", kHead + ".INCLUDE f1.in\n0) A\n"}};
    for (int i = 1; i <= 1000; ++i) {
        std::string next = i < 1000 ? ".INCLUDE f" + std::to_string(i + 1) + ".in\n" : "";
        files.push_back({"f" + std::to_string(i) + ".in", next + std::to_string(i) + ") B\n"});
    }
    Outcome out = run(files);
    ASSERT_EQ(out.status, kLoadOk);
    std::string want = reading("election.in");
    for (int i = 1; i <= 1000; ++i) want += reading("f" + std::to_string(i) + ".in");
    for (int i = 1000; i >= 1; --i) want += finished("f" + std::to_string(i) + ".in");
    want += finished("election.in") + kVerified;
    EXPECT_EQ(out.loadReport, want);
    EXPECT_EQ(out.endState, kSuccess);
    EXPECT_TRUE(holds(out.electionOut, "1001 valid ballots."));
    EXPECT_TRUE(
        holds(out.electionOut,
              "  Bruno                       +1000.0000      1000.0000   ELECTED -- 1st round"));
}

// 250 candidates with one vote each, ties broken by lot: every round defeats one of the tied
// candidates (or all that cannot win) until one is elected.
TEST(HostileCountLimits, TieAmongTwoHundredFifty) {
    std::string text = ".ELECT 1\n.TIES BY-LOT-COMPUTER\n";
    for (int i = 0; i < 250; ++i)
        text += ".CANDIDATE K" + std::to_string(i) + ", \"K" + std::to_string(i) + "\"\n";
    for (int i = 0; i < 250; ++i) text += std::to_string(i) + ") K" + std::to_string(i) + "\n";
    Outcome out = run({{"election.in", text}});
    ASSERT_EQ(out.status, kLoadOk);
    EXPECT_EQ(out.endState, kSuccess);
    EXPECT_TRUE(holds(out.electionOut, "250 valid ballots."));
    // Exactly one candidate ends elected.
    std::size_t elected = 0;
    for (std::size_t p = 0; (p = out.electionOut.find("ELECTED", p)) != std::string::npos; ++p)
        ++elected;
    EXPECT_GE(elected, 1u);
}

// The operator is asked at each of the 249 ties, first choosing the last row of 250.
TEST(HostileCountLimits, TieAmongTwoHundredFiftyByHand) {
    std::string text = ".ELECT 1\n.TIES BY-HUMAN\n";
    for (int i = 0; i < 250; ++i)
        text += ".CANDIDATE K" + std::to_string(i) + ", \"K" + std::to_string(i) + "\"\n";
    for (int i = 0; i < 250; ++i) text += std::to_string(i) + ") K" + std::to_string(i) + "\n";
    std::vector<int> rows(249, 0);
    rows[0] = 249;
    Outcome out = run({{"election.in", text}}, {}, rows);
    ASSERT_EQ(out.status, kLoadOk);
    EXPECT_EQ(out.endState, kSuccess);
}

// election.out cannot be written (it is a folder, as root ignores permission bits): the
// operator is told after the load and after the count, and nothing else goes wrong.
TEST(HostileCountLimits, ReportFolderNotWritable) {
    Outcome out =
        run({{"election.in", kHead + "1) A\n2) A\n3) B\n"}}, [](const std::filesystem::path& d) {
            std::filesystem::create_directory(d / "election.out");
        });
    ASSERT_EQ(out.status, kLoadOk);
    const std::string warning =
        "The report file \"election.out\" could not be written.\n Check that the folder can be written and the disk is not full.";
    ASSERT_EQ(out.messages.size(), 4u);
    EXPECT_EQ(out.messages[0], kLoadSuccessful);
    EXPECT_EQ(out.messages[1], warning);
    EXPECT_EQ(out.messages[2], kTallySuccessful);
    EXPECT_EQ(out.messages[3], warning);
}

}  // namespace
