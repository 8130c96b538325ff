// The ID index of a sorted store must place every ballot where the step-by-step walk along
// the list would: same list order, same second entries found, same messages and counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "election/Election.h"
#include "foundation/Operations.h"

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// IDs that meet the index's edge cases: equal but for letter case, sharing the first eight
// bytes, 30 characters long, bytes above 0x7f, and prefixes of one another.
std::vector<std::string> idPool() {
    std::vector<std::string> pool = {"1",
                                     "10",
                                     "100",
                                     "2",
                                     "abcdefgh",
                                     "ABCDEFGH",
                                     "abcdefg",
                                     "abcdefghi",
                                     "ABCDEFGHJ",
                                     "abcdefgh0",
                                     "Zeta",
                                     "zeta",
                                     "\xc3\xa9t\xc3\xa9",
                                     "\xc3\xa9",
                                     "_x",
                                     "[",
                                     "a",
                                     "123456789012345678901234567890",
                                     "123456789012345678901234567891",
                                     "12345678"};
    for (int i = 0; i < 300; ++i) pool.push_back(std::to_string(i * 37 % 1000));
    return pool;
}

struct Case {
    const char* name;
    bool doubleEntry;
    int startVerificationAt;  // line from which second-entry searches start at the last match
    int lines = 1500;
    int moreIds = 0;  // numbered IDs added to the pool: enough fill many blocks of the index
};

class IdIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("quorvane-idindex-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    SilentOperations ops_;
};

TEST_F(IdIndexTest, IndexPlacesBallotsAsTheWalkDoes) {
    const Case cases[] = {
        {"double entry, searches from the first ballot", true, 1 << 30},
        {"double entry, second keying from the last match", true, 700},
        {"equal IDs stored side by side", false, 1 << 30},
        {"equal IDs side by side, from the last match", false, 500},
        {"thousands of IDs, second keying from the last match", true, 6000, 9000, 4000},
        {"thousands of IDs side by side", false, 1 << 30, 6000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pool = idPool();
        for (int i = 0; i < c.moreIds; ++i)
            pool.push_back((i % 3 ? "K" : "k") + std::to_string(i * 7919 % 100003));
        Context context(ops_, dir_);
        Election indexed(context), walked(context);
        indexed.loadReport.setName((dir_ / "indexed.out").string());
        walked.loadReport.setName((dir_ / "walked.out").string());
        for (Election* e : {&indexed, &walked}) {
            ASSERT_TRUE(e->loadReport.open("wt"));
            for (const char* line : {"A, \"Ann\"", "B, \"Bo\"", "C, \"Cy\""})
                ASSERT_EQ(e->candidates.appendLine(line, e->loadReport), kLoadOk);
            e->ballots.doubleEntry = c.doubleEntry ? 1 : 0;
        }
        indexed.ballots.sorted = 1;  // sorted from the first ballot: the index is used
        // The walked store takes its first ballot unsorted, which leaves the index off.
        std::uint64_t x = 0x9e3779b97f4a7c15ULL;
        const char* rankings[] = {"A, B", "B", "C, A, B", "A = B, C", "", "A, C"};
        for (int i = 0; i < c.lines; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::string line = pool[x % pool.size()] + ") " + rankings[(x >> 20) % 6];
            if (i == c.startVerificationAt)
                indexed.ballots.secondEntry = walked.ballots.secondEntry = 1;
            EXPECT_EQ(indexed.ballots.addLine(line.c_str()), walked.ballots.addLine(line.c_str()));
            if (i == 0) walked.ballots.sorted = 1;
        }
        indexed.loadReport.close();
        walked.loadReport.close();

        std::vector<std::string> a, b;
        for (Ballot* p = indexed.ballots.first(); p != nullptr; p = p->nextInStore)
            a.push_back(p->asText(indexed.candidates) + std::to_string(p->entryCount()));
        for (Ballot* p = walked.ballots.first(); p != nullptr; p = p->nextInStore)
            b.push_back(p->asText(walked.candidates) + std::to_string(p->entryCount()));
        EXPECT_GT(a.size(), 300u);
        EXPECT_TRUE(a == b) << "the lists differ";
        EXPECT_EQ(indexed.ballots.validCount, walked.ballots.validCount);
        EXPECT_EQ(indexed.ballots.invalidCount, walked.ballots.invalidCount);
        EXPECT_EQ(indexed.ballots.mismatchCount, walked.ballots.mismatchCount);
        if (c.doubleEntry) {
            EXPECT_GT(indexed.ballots.mismatchCount, 0);
        }
        EXPECT_EQ(readAll(dir_ / "indexed.out"), readAll(dir_ / "walked.out"));
    }
}

}  // namespace
