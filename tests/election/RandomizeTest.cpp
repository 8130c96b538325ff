// Ballot randomization: ballot.out line by line for keys whose order is worked out by hand —
// three ballots, invalid ballots, a second chunk of one ballot — and a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "election/Randomize.h"
#include "reports/ReportsHarness.h"

namespace {

// Stores ballots with IDs 0 … n − 1, each ranking A then B, and gives ballot i the key keys[i].
void loadWithKeys(ReportsHarness& h, const std::vector<std::uint32_t>& keys) {
    h.addCandidates();
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(h.election().ballots.addLine((std::to_string(i) + ") A, B").c_str()), kLoadOk);
    std::size_t i = 0;
    for (Ballot* b = h.election().ballots.first(); b != nullptr; b = h.election().ballots.next(b))
        b->randomKey = keys[i++];
    ASSERT_EQ(i, keys.size());
}

void randomize(ReportsHarness& h) {
    Election& e = h.election();
    randomizeStore(e.ballots, e.ballots.first(), e.candidates);
}

std::vector<std::size_t> listIds(ReportsHarness& h) {
    std::vector<std::size_t> ids;
    for (const Ballot* b = h.election().ballots.first(); b != nullptr;
         b = h.election().ballots.next(b))
        ids.push_back(std::stoul(b->id(h.election().ballots.rankingsView()).str()));
    return ids;
}

// The lines of ballot.out after the candidate lines and the .SORT-BALLOTS line.
std::vector<std::string> ballotOutLines(ReportsHarness& h) {
    std::istringstream in(h.report("ballot.out"));
    std::vector<std::string> lines;
    std::string line;
    bool started = false;
    while (std::getline(in, line)) {
        if (started) lines.push_back(line);
        if (line == ".SORT-BALLOTS OFF") started = true;
    }
    return lines;
}

TEST(Randomize, ThreeBallotsAreWrittenInKeyOrderWithSerials) {
    ReportsHarness h;
    loadWithKeys(h, {900, 5, 77});
    randomize(h);
    EXPECT_EQ(
        h.report("ballot.out"),
        ".CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n.CANDIDATE C, \"Cleo Cruz\"\n"
        ".CANDIDATE D, \"Dana Dorn\"\n"
        ".SORT-BALLOTS OFF\n1,000000,A,B\n2,000001,A,B\n0,000002,A,B\n");
    EXPECT_EQ(h.election().ballots.randomized, 1);
    // The keys are now the serials, in list order.
    std::uint32_t serial = 0;
    for (const Ballot* b = h.election().ballots.first(); b != nullptr;
         b = h.election().ballots.next(b))
        EXPECT_EQ(b->randomKey, serial++);
}

TEST(Randomize, InvalidBallotsComeFirstAndTiedRankingsAreJoinedByEquals) {
    ReportsHarness h;
    h.addCandidates();
    for (const char* line : {"12) A, B = C, D", "13) C", "14)", "15) B, A", "16) A, , B"})
        ASSERT_EQ(h.election().ballots.addLine(line), kLoadOk);
    ASSERT_EQ(h.election().ballots.invalidCount, 2);
    randomize(h);
    std::vector<std::string> lines = ballotOutLines(h);
    ASSERT_EQ(lines.size(), 5u);
    // The two invalid ballots (no rankings, a blank choice) drew no key: they come first.
    std::vector<std::string> firstTwo{lines[0].substr(0, 3), lines[1].substr(0, 3)};
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ(firstTwo, (std::vector<std::string>{"14,", "16,"}));
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::string id = line.substr(0, 2);
        const std::string rest = line.substr(line.find(',', 3) + 1);
        if (id == "12") {
            EXPECT_EQ(rest, "A,B=C,D");
        }
        if (id == "13") {
            EXPECT_EQ(rest, "C");
        }
        if (id == "14") {
            EXPECT_EQ(rest, "");
        }
        if (id == "15") {
            EXPECT_EQ(rest, "B,A");
        }
    }
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].substr(2, 8), ",00000" + std::to_string(k) + ",") << lines[k];
}

TEST(Randomize, ASecondRunWritesTheSameFile) {
    ReportsHarness h;
    std::vector<std::uint32_t> keys;
    std::mt19937 gen(7);
    for (int i = 0; i < 9000; ++i) keys.push_back(static_cast<std::uint32_t>(gen()));
    loadWithKeys(h, keys);
    randomize(h);
    const std::string once = h.report("ballot.out");
    randomize(h);
    EXPECT_EQ(h.report("ballot.out"), once);
    EXPECT_EQ(ballotOutLines(h).size(), 9000u);
}

TEST(Randomize, TheSecondChunkOfOneBallotIsMergedByItsKey) {
    // Ballot i of the first 8000 has the key 2 × (7999 − i): the first chunk reverses them.
    // The 8001st ballot, key 7001, then goes in front of the ballot with key 7002, the
    // 3502nd in the list.
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < 8000; ++i) keys.push_back(2 * (7999 - i));
    keys.push_back(7001);
    ReportsHarness h;
    loadWithKeys(h, keys);
    randomize(h);
    std::vector<std::size_t> ids = listIds(h);
    ASSERT_EQ(ids.size(), 8001u);
    EXPECT_EQ(ids[3501], 8000u);
    EXPECT_EQ(ids[0], 7999u);
    EXPECT_EQ(ids[8000], 0u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.begin() + 3501, std::greater<>()));
    EXPECT_TRUE(std::is_sorted(ids.begin() + 3502, ids.end(), std::greater<>()));
    EXPECT_EQ(ballotOutLines(h)[3501], "8000,003501,A,B");
}

}  // namespace
