// The ballot store: counting valid and invalid ballots and their values, file order against
// ID order, the ballot-line form of a ballot, random keys, the rankings and ID in one array, and
// skipping a tied group at the end of a ballot's rankings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "election/BallotStore.h"
#include "election/DoubleEntry.h"
#include "election/LoadHarness.h"

namespace {

TEST(BallotStore, CountsValidAndInvalidBallotsAndTheirValues) {
    LoadHarness h;
    h.write("election.in", std::string(kThreeCandidates) +
                               ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
                               "1, 1, A\n2, 2, B\n3, 3, C\n4, 0, A\n5, 7\n6, 5, A, , B\n");
    ASSERT_EQ(h.load(), kLoadOk);
    const BallotStore& s = h.election().ballots;
    EXPECT_EQ(s.validCount, 4);  // a ballot of value 0 is valid and adds nothing
    EXPECT_EQ(s.totalValue, 6.0L);
    EXPECT_EQ(s.invalidCount, 2);  // no rankings; a blank choice
    EXPECT_EQ(h.listOrder(), "1\n2\n3\n4\n5\n6\n");
}

TEST(BallotStore, FileOrderUnlessSorted) {
    struct Case {
        const char* name;
        const char* directives;
        const char* order;
    } cases[] = {
        {"Unsorted", "", "b2\nA1\na3\n"},
        {"SortedById", ".SORT-BALLOTS ASCENDING BALLOT-ID-ALPHA\n", "A1\na3\nb2\n"},
        {"SortedByDoubleEntry", ".DOUBLE-ENTRY-VERIFICATION\n", "A1\na3\nb2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("election.in",
                std::string(kThreeCandidates) + c.directives + "b2) A\nA1) B\na3) C\n");
        ASSERT_EQ(h.load(), kLoadOk);
        EXPECT_EQ(h.listOrder(), c.order);
    }
}

TEST(BallotStore, BallotLineForm) {
    LoadHarness h;
    h.write("election.in",
            std::string(kThreeCandidates) + ".CANDIDATE D, \"Dee\"\n12) a, B=c, D\n13)\n");
    ASSERT_EQ(h.load(), kLoadOk);
    Election& e = h.election();
    EXPECT_EQ(e.ballots.first()->asText(e.ballots.rankingsView(), e.candidates),
              "12) A, B = C, D\n");
    EXPECT_EQ(e.ballots.last()->asText(e.ballots.rankingsView(), e.candidates), "13) \n");
}

TEST(BallotStore, RandomKeysStayInRangeAndInvalidBallotsDrawNone) {
    LoadHarness h;
    std::string lines = std::string(kThreeCandidates) + "0)\n";
    for (int i = 1; i <= 300; ++i) lines += std::to_string(i) + ") " + "ABC"[i % 3] + "\n";
    h.write("election.in", lines);
    ASSERT_EQ(h.load(), kLoadOk);
    const Ballot* b = h.election().ballots.first();
    EXPECT_EQ(b->randomKey, 0u);
    std::uint32_t highest = 0;
    int distinct = 0;
    std::uint32_t previous = 0;
    for (b = h.election().ballots.next(b); b != nullptr; b = h.election().ballots.next(b)) {
        EXPECT_LE(b->randomKey, 32767u * 32767u + 32767u);
        if (b->randomKey > highest) highest = b->randomKey;
        if (b->randomKey != previous) ++distinct;
        previous = b->randomKey;
    }
    EXPECT_GT(distinct, 250);                 // drawn for every ballot, not once
    EXPECT_GT(highest, 32767u * 32767u / 2);  // the first draw is scaled, not added
}

// A line that ends in "=" leaves the tie mark on its last choice. Moving past that group must
// stop at the end of the rankings: the next ballot's rankings lie right behind them in the
// store, and reading on would count this ballot for the next voter's choice.
TEST(BallotStore, ATrailingTieEndsAtTheEndOfTheRankings) {
    LoadHarness h;
    h.write("election.in", std::string(kThreeCandidates) + "1) A =\n2) B\n3) C = A =\n4) C\n");
    ASSERT_EQ(h.load(), kLoadOk);
    Election& e = h.election();
    Ballot& first = *e.ballots.first();
    EXPECT_FALSE(first.skipGroup(e.ballots.rankingsView(), e.rules));
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(entryCandidate(first.entry(e.ballots.rankingsView(), first.position)), 0);
    Ballot& third = *e.ballots.next(e.ballots.next(&first));
    EXPECT_FALSE(third.skipGroup(e.ballots.rankingsView(), e.rules));
    EXPECT_EQ(third.position, 2);
    EXPECT_FALSE(third.skipGroup(e.ballots.rankingsView(), e.rules));  // at the end it stays there
    EXPECT_EQ(third.position, 2);
}

// Ballots fill several ballot blocks and ranking blocks; every one keeps its own ID and
// rankings, in file order and in the ID order double entry sorts by, and a second keying,
// written where the next ballot goes, takes no room.
TEST(BallotStore, ManyBallotsKeepTheirIdsAndRankings) {
    // Beyond two blocks of ballots (32,768 a block), so the third is one made ready while the
    // second filled; 30-character IDs fill many ranking blocks.
    const int n = 70000;
    auto idOf = [](int i) {
        std::string digits = std::to_string(i);
        return std::string(30 - digits.size(), i % 2 ? 'x' : 'Y') + digits;
    };
    auto rankingOf = [](int i) {
        static const char* forms[] = {"A", "B, C", "C = A, B", "B = C = A", ""};
        return std::string(forms[i % 5]);
    };
    struct Case {
        const char* name;
        const char* directives;
        bool keyTwice;
    } cases[] = {
        {"FileOrder", "", false},
        {"DoubleEntry", ".DOUBLE-ENTRY-VERIFICATION\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lines = std::string(kThreeCandidates) + c.directives;
        for (int i = 0; i < n; ++i) lines += idOf(i) + ") " + rankingOf(i) + "\n";
        if (c.keyTwice) {
            lines += ".START-VERIFICATION\n";
            for (int i = n - 1; i >= 0; --i) lines += idOf(i) + ") " + rankingOf(i) + "\n";
        }
        LoadHarness h;
        h.write("election.in", lines);
        ASSERT_EQ(h.load(), kLoadOk);
        Election& e = h.election();
        std::vector<std::string> want;
        for (int i = 0; i < n; ++i) want.push_back(idOf(i) + ") " + rankingOf(i) + "\n");
        if (c.keyTwice)
            std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
                return compareIds(a.substr(0, 30).c_str(), b.substr(0, 30).c_str()) < 0;
            });
        std::vector<std::string> got;
        for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
            got.push_back(b->asText(e.ballots.rankingsView(), e.candidates));
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << i;
        EXPECT_EQ(e.ballots.validCount + e.ballots.invalidCount, n);
        EXPECT_EQ(e.ballots.invalidCount, n / 5);  // the ballots that rank nobody
        EXPECT_EQ(e.ballots.mismatchCount, 0);
    }
}

// The store knows whether some ballot it holds ranks two choices equally (nothing else is
// ever split into parts): it must know of every tie, wherever it stands in the file and the
// rankings, and however the ballot came in.
TEST(BallotStore, KnowsWhetherAnyBallotRanksChoicesEqually) {
    const std::string blt = "3 1\n1 1 2 0\n1 3=1 0\n0\n\"Ann\"\n\"Ben\"\n\"Cy\"\n";
    std::string manyLines;
    for (int i = 0; i < 2000; ++i)
        manyLines += std::to_string(i) + (i == 1500 ? ") A = C\n" : ") A, C\n");
    struct Case {
        const char* name;
        std::string election;
        bool ties;
        int threads = 0;
    } cases[] = {
        {"NoTies", std::string(kThreeCandidates) + "1) A, B\n2) C\n3) B, C, A\n", false},
        {"TieInALaterBallot", std::string(kThreeCandidates) + "1) A, B\n2) C, A = B\n3) B\n", true},
        {"TrailingTie", std::string(kThreeCandidates) + "1) A\n2) B =\n", true},
        {"TieInAnInvalidBallot", std::string(kThreeCandidates) + "1) A\n2) B = C, ,\n", true},
        {"ParsedOnThreads", std::string(kThreeCandidates) + manyLines, true, 3},
        {"BallotFile", ".BALLOTS-FROM BLT \"c.blt\"\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.setLoadThreads(c.threads, 64);
        h.write("c.blt", blt);
        h.write("election.in", c.election);
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        EXPECT_EQ(h.election().ballots.mayHoldParts(), c.ties);
    }
}

// A ballot's rankings and ID share one array: the ID follows the first entry that is 0 as a
// whole, so a blank choice (candidate 0, not 0) before it stays a ranking, and whatever
// follows the end entry is not kept.
TEST(BallotRankings, TheIdFollowsTheEndEntry) {
    const RankingEntry blank = 0x2000;
    struct Case {
        const char* name;
        std::vector<RankingEntry> entries;
        const char* id;
        std::vector<RankingEntry> rankings;  // what a walk to the end entry reads
    } cases[] = {
        {"odd length", {5, 6, 0}, "abc", {5, 6, 0}},
        {"even length", {5, 0}, "ab", {5, 0}},
        {"no ID", {5, 0}, "", {5, 0}},
        {"no rankings", {0}, "x", {0}},
        {"blank choice", {5, blank, 6, 0}, "1234567", {5, blank, 6, 0}},
        {"past the end entry", {5, 0, 6, 0}, "12", {5, 0}},
        {"longest ID", {4, 0}, "123456789012345678901234567890", {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RankingEntry> all;
        const bool numeric = putRankingsAndId(all, c.entries.data(), c.entries.size(), c.id);
        const LooseRankings loose(all.data());
        Ballot b;
        b.rankings = LooseRankings::kReference;
        if (numeric) b.flags = Ballot::kNumericId;
        EXPECT_EQ(b.id(loose.view()).str(), c.id);
        ASSERT_EQ(rankingsLength(all.data()), c.rankings.size());
        EXPECT_EQ(std::vector<RankingEntry>(all.begin(), all.begin() + c.rankings.size()),
                  c.rankings);
        EXPECT_EQ(all.size(), c.rankings.size() + idRoom(c.id));
    }
    EXPECT_EQ(Ballot{}.id(RankingsView()).str(), "");
}

// A ballot's value keeps every bit of the 80-bit number, and arithmetic on it is that of
// long double: a value kept in a double would lose the last bits of a third or of a
// fractional transfer's product.
TEST(BallotValue, KeepsEveryBitOfTheLongDouble) {
    const long double third = 1.0L / 3.0L;
    const long double values[] = {1.0L,
                                  0.0L,
                                  -0.0L,
                                  third,
                                  1.0L + std::numeric_limits<long double>::epsilon(),
                                  std::numeric_limits<long double>::denorm_min(),
                                  std::numeric_limits<long double>::max(),
                                  -32767.0L,
                                  0.7L * third,
                                  -std::numeric_limits<long double>::min()};
    for (long double v : values) {
        SCOPED_TRACE(static_cast<double>(v));
        Ballot b;
        b.value = v;
        const long double back = b.value;
        EXPECT_EQ(
            std::memcmp(&back, &v,
                        std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double)),
            0);
        EXPECT_EQ(std::signbit(back), std::signbit(v));
        Ballot copy = b;
        EXPECT_EQ(static_cast<long double>(copy.value), v);
        copy.value *= third;
        EXPECT_EQ(static_cast<long double>(copy.value), v * third);
        copy.value += third;
        EXPECT_EQ(static_cast<long double>(copy.value), v * third + third);
        copy.value /= 7.0L;
        EXPECT_EQ(static_cast<long double>(copy.value), (v * third + third) / 7.0L);
        copy.value -= v;
        EXPECT_EQ(static_cast<long double>(copy.value), (v * third + third) / 7.0L - v);
    }
    EXPECT_EQ(static_cast<long double>(Ballot{}.value), 1.0L);  // a new ballot counts once
}

}  // namespace
