// Ballot IDs come out as they were read: an ID the store keeps as a number (a plain decimal
// number of 1 to 9 digits) and one it keeps as text give the same bytes in transfer.out,
// finpiles.out, a ballot file written from the store and the double-entry messages, sort
// among each other as their texts do, and stay with the parts of a split ballot.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "election/DoubleEntry.h"
#include "election/LoadHarness.h"
#include "election/formats/BallotFormats.h"
#include "tally/TallyHarness.h"

namespace {

struct IdCase {
    const char* id;
    bool numeric;  // kept as a number
};

// At the edges of the numbers kept as numbers, and texts that look like numbers.
const IdCase kIds[] = {
    {"0", true},           {"00", false},         {"01", false},
    {"7", true},           {"123456789", true},   {"999999999", true},
    {"4294967295", false}, {"4294967296", false}, {"1234567890", false},
    {"12a", false},        {"a12", false},        {"-1", false},
    {"+1", false},         {" 1", false},         {"123456789012345678901234567890", false},
};

// A ballot line of the default layout holding id as it is (blanks included): the line starts
// with a separator, so the ID field is the text between it and the next one.
std::string line(const std::string& id, const std::string& rankings) {
    return ")" + id + ")" + rankings + "\n";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

const Ballot* ballotWithId(const Election& e, const std::string& id) {
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
        if (b->id(e.ballots.rankingsView()).str() == id) return b;
    return nullptr;
}

std::vector<std::string> sortedIds(const LoadHarness& h) {
    std::vector<std::string> ids = linesOf(h.listOrder());
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(BallotId, EveryReportAndFileGivesTheIdAsRead) {
    for (const IdCase& c : kIds) {
        const std::string id = c.id;
        SCOPED_TRACE("ID \"" + id + "\"");
        // Cleo is defeated first and the ballot moves to Ann, who is elected.
        const std::string election =
            ".COMPLY-WITH CAMBRIDGE\n.ELECT 1\n" + std::string(kThreeCandidates) + line("x1", "A") +
            line("x2", "A") + line("x3", "A") + line("x4", "B") + line("x5", "B") +
            line("x6", "B") + line("c1", "C, A") + line(id, "C, A");
        std::vector<std::string> want = {"c1", id, "x1", "x2", "x3", "x4", "x5", "x6"};
        std::sort(want.begin(), want.end());

        LoadHarness h;
        h.write("election.in", election);
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        const Ballot* b = ballotWithId(h.election(), id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->numericId(), c.numeric);
        EXPECT_EQ(b->id(h.election().ballots.rankingsView()).size(), id.size());
        EXPECT_EQ(b->asText(h.election().ballots.rankingsView(), h.election().candidates),
                  id + ") C, A\n");

        // The same ID in a cast vote record file (whose cells lose their outer blanks).
        if (id.front() != ' ') {
            h.write("cvr.csv", "ID,R1,R2\n" + id + ",C,A\n");
            h.write("cvr.in", std::string(kThreeCandidates) + ".BALLOTS-FROM CSV cvr.csv\n");
            ASSERT_EQ(h.load("cvr.in"), kLoadOk) << h.report();
            EXPECT_EQ(h.listOrder(), id + "\n");
            EXPECT_EQ(h.election().ballots.first()->numericId(), c.numeric);
            ASSERT_EQ(h.load(), kLoadOk) << h.report();
        }

        // A ballot file written from the store: the line as read, or, for an ID a ballot line
        // cannot hold, the refusal naming it.
        std::string error;
        const bool written = writeElectionFile(h.election(), h.path("written.in").string(), error);
        if (id.find(' ') != std::string::npos) {
            EXPECT_FALSE(written);
            EXPECT_EQ(error, "the ballot ID \"" + id + "\" cannot be written in a ballot line");
        } else {
            ASSERT_TRUE(written) << error;
            const std::vector<std::string> lines = linesOf(h.report("written.in"));
            EXPECT_EQ(std::count(lines.begin(), lines.end(), id + ") C, A"), 1);
        }

        (void)h.count().tally();
        const std::string transfers = h.report("transfer.out");
        EXPECT_NE(transfers.find("\n" + id + ": Cleo Cruz -> Ann Archer \n"), std::string::npos)
            << transfers;
        const std::vector<std::string> piles = linesOf(h.report("finpiles.out"));
        EXPECT_EQ(std::count(piles.begin(), piles.end(), id + ") C, A") +
                      std::count(piles.begin(), piles.end(), ")" + id + ") C, A"),
                  1);
        ASSERT_EQ(h.load("finpiles.out"), kLoadOk) << h.report();
        EXPECT_EQ(sortedIds(h), want);
        if (written) {
            ASSERT_EQ(h.load("written.in"), kLoadOk) << h.report();
            EXPECT_EQ(sortedIds(h), want);
        }

        // Double entry: keyed once; keyed three times; keyed twice with other rankings.
        for (const std::string& keyings :
             {line(id, "C, A"), line(id, "C, A") + line(id, "C, A") + line(id, "C, A"),
              line(id, "C, A") + line(id, "B")}) {
            h.write("keyed.in", ".COMPLY-WITH NEW-YORK-CITY\n" + std::string(kThreeCandidates) +
                                    line("d1", "A") + keyings + line("d1", "A"));
            EXPECT_NE(h.load("keyed.in"), kLoadOk);
            EXPECT_EQ(h.election().ballots.mismatchCount, 1);
            const std::string report = h.report();
            const std::size_t keyed = std::count(keyings.begin(), keyings.end(), '\n');
            const std::string message =
                keyed == 1 ? "Error: Ballot \"" + id + "\" was only entered once.\n"
                : keyed == 3
                    ? "Error: Ballot \"" + id + "\" was entered 3 times.\n"
                    : "Error: Two ballots with ID \"" + id + "\" have different rankings\n";
            EXPECT_NE(report.find(message), std::string::npos) << report;
        }
    }
}

// IDs kept as numbers and IDs kept as texts, keyed twice in an order of their own, end up in
// the order of their texts, each keyed ID matched with its second keying: with the ID index
// as it is, and with every ID in one place of it and one tag for all long IDs, so the IDs
// themselves tell every pair apart.
TEST(BallotId, NumbersAndTextsSortAsTheirTexts) {
    const std::vector<std::string> sorted = {
        "0",         "00",        "01",         "1",          "10", "100000000",  "12345678",
        "123456780", "123456789", "1234567890", "1234567891", "1a", "4294967295", "4294967296",
        "9",         "99999999",  "999999999",  "a1",         "B",  "c"};
    const std::vector<std::size_t> firstOrder = {13, 4,  19, 0, 8,  16, 2,  11, 6,  17,
                                                 1,  14, 9,  5, 18, 3,  15, 7,  12, 10};
    ASSERT_EQ(firstOrder.size(), sorted.size());
    std::string text = ".COMPLY-WITH NEW-YORK-CITY\n" + std::string(kThreeCandidates);
    for (std::size_t i : firstOrder) text += line(sorted[i], i % 2 == 0 ? "A, B" : "C");
    for (std::size_t k = firstOrder.size(); k-- > 0;) {
        const std::size_t i = firstOrder[k];
        // The second keying of "B" is spelled "b", which matches it.
        text += line(sorted[i] == "B" ? "b" : sorted[i], i % 2 == 0 ? "A, B" : "C");
    }
    std::string want;
    for (const std::string& id : sorted) want += id + "\n";
    for (const std::uint64_t hashBits : {~std::uint64_t{0}, std::uint64_t{0}}) {
        SCOPED_TRACE(hashBits);
        const LoadOutcome o = loadOutcome(text, hashBits);
        EXPECT_EQ(o.status, kLoadOk) << o.report;
        EXPECT_EQ(o.errors, 0);
        EXPECT_EQ(o.valid, static_cast<std::int32_t>(sorted.size()));
        EXPECT_EQ(o.order, want);
    }
    // A second keying that differs is reported under the ID of its first, as read.
    std::string mismatched = text;
    const std::string second = line("123456789", "A, B");
    const std::size_t at = mismatched.rfind(second);
    ASSERT_NE(at, std::string::npos);
    mismatched.replace(at, second.size(), line("123456789", "A, C"));
    const LoadOutcome o = loadOutcome(mismatched);
    EXPECT_EQ(o.errors, 1);
    EXPECT_NE(o.report.find("Error: Two ballots with ID \"123456789\" have different rankings\n"),
              std::string::npos)
        << o.report;
    EXPECT_EQ(o.order, want);
}

// The parts of a split ballot and a part promoted to a ballot of its own read the ID of the
// ballot they come from, in the store and in transfer.out.
TEST(BallotId, PartsKeepTheId) {
    for (const char* id : {"15", "0", "999999999", "1234567890", "015", "x15"}) {
        SCOPED_TRACE(id);
        // Both holders of the split ballot are defeated together: the first part becomes a
        // ballot of its own and moves to Bea.
        TallyHarness h;
        h.loadText(
            ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
            ".CANDIDATE D, \"Dee\"\n" +
            ballotLines(1, 8, "A") + ballotLines(9, 14, "B") + std::string(id) +
            ") C = D, B\n16) D, B\n17) C, A\n");
        Election& e = h.election();
        ASSERT_EQ(h.count().tally(), 1);
        int stored = 0;
        bool promoted = false;
        for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
            if (b->id(e.ballots.rankingsView()).str() != id) continue;
            ++stored;
            promoted = promoted || b->isPromoted();
        }
        EXPECT_EQ(stored, 2);
        EXPECT_TRUE(promoted);
        EXPECT_NE(h.report("transfer.out").find("\n" + std::string(id) + ": Cal -> Bea \n"),
                  std::string::npos);

        // Split over two candidates still continuing at the end: the parts stay.
        TallyHarness split;
        split.loadText(
            ".ELECT 2\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n"
            ".CANDIDATE C, \"Cal\"\n" +
            ballotLines(1, 6, "A") + ballotLines(7, 12, "B") + ballotLines(20, 22, "C") +
            std::string(id) + ") A = B\n");
        Election& s = split.election();
        const Ballot* ballot = ballotWithId(s, id);
        ASSERT_NE(ballot, nullptr);
        (void)split.count().tally();
        ASSERT_GT(s.ballots.partsCount(*ballot), 0);
        for (int i = 0; i < s.ballots.partsCount(*ballot); ++i) {
            const Ballot* part = s.ballots.at(s.ballots.part(*ballot, i));
            EXPECT_TRUE(part->isPart());
            EXPECT_EQ(part->id(s.ballots.rankingsView()).str(), id);
        }
    }
}

}  // namespace
