// Double entry: comparing a second keying with the first, the New York entry counts, and the
// sorted store's search giving the same places, order, messages and counts whichever way it
// is answered (the ID index while sorting was on from the start, the walk along the list
// otherwise).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "election/DoubleEntry.h"
#include "election/KeywordCodes.h"
#include "election/LoadHarness.h"

namespace {

const std::string kHead = std::string(kThreeCandidates) + ".DOUBLE-ENTRY-VERIFICATION\n";

TEST(DoubleEntry, ComparesSecondKeyings) {
    struct Case {
        const char* name;
        std::string lines;
        const char* messages;  // loadrep.out between the reading lines
        int errors;
        int valid;
    } cases[] = {
        {"Agreeing", "7) A, B\n7) A, B\n", "", 0, 1},
        {"IdsDifferingInCase", "x7) A, B\nX7) A, B\n", "", 0, 1},
        {"DifferentRankings", "7) A, B\n7) A, C\n",
         "Error: Two ballots with ID \"7\" have different rankings\n", 1, 1},
        {"FewerRankings", "7) A, B, C\n7) A, B\n",
         "Error: Two ballots with ID \"7\" have a different number of rankings\n", 1, 1},
        {"MoreRankings", "7) A, B\n7) A, B, C\n",
         "Error: Two ballots with ID \"7\" have a different number of rankings\n", 1, 1},
        {"TieMarksAreNotCompared", "7) A, B = C\n7) A, B, C\n", "", 0, 1},
        {"TheFirstSpellingIsReported", "ab) A\nAB) B\n",
         "Error: Two ballots with ID \"ab\" have different rankings\n", 1, 1},
        {"InvalidSecondEntry", "7) A\n7)\n",
         "Error: Two ballots with ID \"7\" have a different number of rankings\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("election.in", kHead + "1) C\n" + c.lines);
        EXPECT_EQ(h.load(), c.errors ? kLoadFailed : kLoadOk);
        EXPECT_EQ(h.report(), std::string("(Reading file \"election.in\"...)\n") + c.messages +
                                  "(Finished reading file \"election.in\".)\n" +
                                  (c.errors ? "\nBallot Verification Failed: 1 error(s) found.\n"
                                            : "\nBallot Verification Successful.\n"));
        EXPECT_EQ(h.election().ballots.validCount, c.valid + 1);
    }
}

TEST(DoubleEntry, ValueConflictIsReportedBeforeRankings) {
    LoadHarness h;
    h.write("election.in", kHead +
                               ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
                               "7, 1, A, B\n7, 2, B\n");
    EXPECT_EQ(h.load(), kLoadFailed);
    EXPECT_NE(
        h.report().find("Error: Two ballots with ID \"7\" have different ballot-value conflict\n"
                        "(Finished"),
        std::string::npos)
        << h.report();
    EXPECT_EQ(h.election().ballots.mismatchCount, 1);
    EXPECT_EQ(h.election().ballots.totalValue, 1.0L);  // the first keying is the one kept
}

TEST(DoubleEntry, AnInvalidBallotKeyedTwiceIsOneInvalidBallot) {
    LoadHarness h;
    h.write("election.in", kHead + "7)\n7)\n8) A\n");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().ballots.invalidCount, 1);
    EXPECT_EQ(h.election().ballots.validCount, 1);
    EXPECT_EQ(h.listOrder(), "7\n8\n");
}

TEST(DoubleEntry, NewYorkEntryCounts) {
    std::string lines = std::string(kThreeCandidates) + ".COMPLY-WITH NEW-YORK-CITY\n";
    lines += "1) A\n";                               // once
    lines += "2) A\n2) A\n";                         // twice
    lines += "3) B\n3) B\n3) B\n";                   // three times
    for (int i = 0; i < 16; ++i) lines += "4) C\n";  // sixteen times
    lines += "5) A, B\n5) A, C\n";                   // a disagreeing pair
    for (int i = 0; i < 18; ++i) lines += "6) B\n";  // eighteen times: never taken for 2
    LoadHarness h;
    h.write("election.in", lines);
    EXPECT_EQ(h.load(), kLoadFailed);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "Error: Two ballots with ID \"5\" have different rankings\n"
              "(Finished reading file \"election.in\".)\n"
              "Error: Ballot \"1\" was only entered once.\n"
              "Error: Ballot \"3\" was entered 3 times.\n"
              "Error: Ballot \"4\" was entered 16 times.\n"
              "Error: Ballot \"6\" was entered 18 times.\n"
              "\nBallot Verification Failed: 5 error(s) found.\n");
    EXPECT_EQ(h.election().ballots.validCount, 6);
}

// A ballot keeps its keyings in a byte up to 254; past it the store counts them, and the
// report gives the exact count on either side of the byte's end.
TEST(DoubleEntry, KeyingsPastAByteStayExact) {
    const int counts[] = {2, 254, 255, 256, 257, 300, 511, 512, 999};
    std::string lines = std::string(kThreeCandidates) + ".COMPLY-WITH NEW-YORK-CITY\n";
    std::string want =
        "(Reading file \"election.in\"...)\n(Finished reading file \"election.in\".)\n";
    int errors = 0;
    for (int k : counts) {
        const std::string id = std::to_string(k);
        for (int i = 0; i < k; ++i) lines += id + ") A, B\n";
        if (k != 2) {
            want += "Error: Ballot \"" + id + "\" was entered " + id + " times.\n";
            ++errors;
        }
    }
    LoadHarness h;
    h.write("election.in", lines);
    EXPECT_EQ(h.load(), kLoadFailed);
    EXPECT_EQ(h.report(), want + "\nBallot Verification Failed: " + std::to_string(errors) +
                              " error(s) found.\n");
    const BallotStore& store = h.election().ballots;
    std::string keyed;
    for (const Ballot* b = store.first(); b != nullptr; b = store.next(b))
        keyed += std::to_string(store.keyings(*b)) + " ";
    EXPECT_EQ(keyed, "2 254 255 256 257 300 511 512 999 ");
}

TEST(DoubleEntry, SortingOffAfterNewYorkSeesNoSecondEntries) {
    LoadHarness h;
    h.write("election.in", std::string(kThreeCandidates) +
                               ".COMPLY-WITH NEW-YORK-CITY\n.SORT-BALLOTS OFF\n2) A\n1) B\n2) A\n");
    EXPECT_EQ(h.load(), kLoadFailed);
    EXPECT_EQ(h.listOrder(), "2\n1\n2\n");
    EXPECT_NE(h.report().find("Error: Ballot \"2\" was only entered once.\n"
                              "Error: Ballot \"1\" was only entered once.\n"
                              "Error: Ballot \"2\" was only entered once.\n"),
              std::string::npos)
        << h.report();
}

TEST(DoubleEntry, DefaultRulesCompareNothing) {
    LoadHarness h;
    h.write("election.in", std::string(kThreeCandidates) + "7) A\n7) B\n");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().ballots.validCount, 2);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n(Finished reading file \"election.in\".)\n"
              "\nBallot Verification Successful.\n");
}

// --- The search: ID index against the walk ---------------------------------------------

std::string folded(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string randomCase(std::string s, std::mt19937& rng) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z' && rng() % 2) c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Keyings {
    std::string first, second;  // ballot lines of each keying
    std::string sortedIds;      // each ID once, ordered without regard to case
    int errors = 0;             // disagreements and entry counts other than two
};

// IDs of letters and digits, keyed a second time in another order and letter case; some
// second keyings disagree, some ballots are keyed once, some three times.
Keyings makeKeyings(unsigned seed, int ballots) {
    std::mt19937 rng(seed);
    const char* rankings[] = {"A, B", "B, C", "C", "A, C, B", "B"};
    std::vector<std::string> ids;
    std::set<std::string> seen;
    while (static_cast<int>(ids.size()) < ballots) {
        std::string id;
        for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) id += "abcxyz0189"[rng() % 10];
        if (seen.insert(folded(id)).second) ids.push_back(id);
    }
    Keyings k;
    std::vector<std::string> second;
    for (const std::string& id : ids) {
        int r = static_cast<int>(rng() % 5);
        k.first += randomCase(id, rng) + ") " + rankings[r] + "\n";
        int kind = static_cast<int>(rng() % 10);
        if (kind == 0) {
            ++k.errors;  // keyed once
        } else if (kind == 1) {
            second.push_back(randomCase(id, rng) + ") " + rankings[(r + 1) % 5] + "\n");
            ++k.errors;  // disagreeing rankings
        } else if (kind == 2) {
            second.push_back(randomCase(id, rng) + ") " + rankings[r] + "\n");
            second.push_back(randomCase(id, rng) + ") " + rankings[r] + "\n");
            ++k.errors;  // three entries
        } else {
            second.push_back(randomCase(id, rng) + ") " + rankings[r] + "\n");
        }
    }
    std::shuffle(second.begin(), second.end(), rng);
    for (const std::string& line : second) k.second += line;
    std::vector<std::string> firstIds;
    for (std::size_t at = 0; at < k.first.size();) {
        std::size_t end = k.first.find(')', at);
        firstIds.push_back(k.first.substr(at, end - at));
        at = k.first.find('\n', at) + 1;
    }
    std::sort(firstIds.begin(), firstIds.end(),
              [](const std::string& a, const std::string& b) { return compareFolded(a, b) < 0; });
    for (const std::string& id : firstIds) k.sortedIds += id + "\n";
    return k;
}

// "!0" sorts before every generated ID. Stored before sorting is switched on, it leaves the
// store without its index, so every search walks; stored after, the index answers.
TEST(DoubleEntry, IndexAndWalkAgreeOnKeyingsInAnotherOrder) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Keyings k = makeKeyings(seed, 400);
        const std::string body = k.first + ".START-VERIFICATION\n" + k.second + "!0) A\n";
        const std::string preset = ".COMPLY-WITH NEW-YORK-CITY\n";
        LoadOutcome walked = loadOutcome(std::string(kThreeCandidates) + "!0) A\n" + preset + body);
        LoadOutcome indexed =
            loadOutcome(std::string(kThreeCandidates) + preset + "!0) A\n" + body);
        EXPECT_EQ(indexed.order, "!0\n" + k.sortedIds);
        EXPECT_EQ(walked.order, indexed.order);
        EXPECT_EQ(golden::firstDifference(walked.report, indexed.report), "");
        EXPECT_EQ(indexed.errors, k.errors);
        EXPECT_EQ(walked.errors, k.errors);
        EXPECT_EQ(indexed.valid, 401);
        EXPECT_EQ(indexed.status, k.errors ? kLoadFailed : kLoadOk);
        EXPECT_NE(indexed.report.find("\nBallot Verification Failed: " + std::to_string(k.errors) +
                                      " error(s) found.\n"),
                  std::string::npos);
    }
}

// Without double entry, equal IDs are all stored next to each other; which of them a new one
// follows depends on the side the search comes from, and both ways must agree on it.
TEST(DoubleEntry, IndexAndWalkAgreeOnEqualIdsWithoutDoubleEntry) {
    for (unsigned seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::string body;
        for (int i = 1; i <= 300; ++i) {
            std::string id;
            for (int n = 1 + static_cast<int>(rng() % 2); n > 0; --n) id += "abcXYZ"[rng() % 6];
            body += id + ", " + std::to_string(i) + ", " + "ABC"[rng() % 3] + "\n";
        }
        const std::string head =
            std::string(kThreeCandidates) +
            ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
            ".COMPLY-WITH CAMBRIDGE\n";
        const std::string sort = ".SORT-BALLOTS ASCENDING BALLOT-ID-ALPHA\n";
        std::string orders[2];
        for (int way = 0; way < 2; ++way) {
            LoadHarness h;
            h.write("election.in",
                    head + (way == 0 ? "!0, 1, A\n" + sort : sort + "!0, 1, A\n") + body);
            ASSERT_EQ(h.load(), kLoadOk);
            const BallotStore& store = h.election().ballots;
            const RankingsView view = store.rankingsView();
            for (const Ballot* b = store.first(); b != nullptr; b = store.next(b))
                orders[way] +=
                    b->id(view).str() + "/" + std::to_string(static_cast<int>(b->value)) + "\n";
            EXPECT_EQ(store.validCount, 301);
            // The list is in ID order.
            for (const Ballot* b = store.first(); store.next(b) != nullptr; b = store.next(b))
                ASSERT_LE(
                    compareIds(b->id(view).str().c_str(), store.next(b)->id(view).str().c_str()), 0)
                    << b->id(view).str();
        }
        EXPECT_EQ(golden::firstDifference(orders[0], orders[1]), "");
    }
}

}  // namespace
