// Where the ballots' rankings lie in the store's blocks changes nothing a load or a count
// gives: elections loaded and counted with the store's own blocks and with blocks of a few
// entries (so that the ballots' rankings and IDs lie across hundreds of blocks, small ones
// and large ones after them) leave the same ballots and the same reports, byte for byte.
// A load whose rankings fill every block a store takes is refused at the ballot that finds no
// room, and a ballot without rankings reads as none.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "election/LoadHarness.h"
#include "election/RankingWalk.h"
#include "reports/FinalPiles.h"
#include "support/Golden.h"
#include "tally/Count.h"

namespace {

// A small deterministic generator, so every case is the same file on every run.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : state_(seed) {}
    int below(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(n));
    }

private:
    std::uint32_t state_;
};

std::string candidates(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += ".CANDIDATE C" + std::to_string(i) + ", \"Candidate " + std::to_string(i) + "\"\n";
    return out;
}

// A ballot's rankings: up to most distinct choices of n candidates, with an "=" between two
// of them now and then when ties is set.
std::string rankings(Draw& d, int n, int most, bool ties) {
    std::string out;
    const int k = 1 + d.below(most);
    int c = d.below(n);
    for (int i = 0; i < k; ++i) {
        if (i > 0) out += ties && d.below(4) == 0 ? " = " : ", ";
        out += "C" + std::to_string(c + 1);
        c = (c + 1 + d.below(3)) % n;
    }
    return out;
}

std::string ballotLines(std::uint32_t seed, int ballots, int n, int most, bool ties) {
    Draw d(seed);
    std::string out;
    for (int i = 1; i <= ballots; ++i)
        out += std::to_string(100000 + i) + ") " + rankings(d, n, most, ties) + "\n";
    return out;
}

// Every ballot keyed twice, the second keyings in another order.
std::string keyedTwice(int ballots, int n) {
    std::string first = ballotLines(7, ballots, n, 5, false);
    std::string second;
    std::size_t at = 0;
    std::vector<std::string> lines;
    while (at < first.size()) {
        const std::size_t end = first.find('\n', at);
        lines.push_back(first.substr(at, end + 1 - at));
        at = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) second += lines[(i * 7919) % lines.size()];
    return first + second;
}

std::string bltFile(int ballots, int n) {
    Draw d(11);
    std::string out = std::to_string(n) + " 2\n";
    for (int i = 0; i < ballots; ++i) {
        out += std::to_string(1 + d.below(3));
        const int k = 1 + d.below(n);
        for (int j = 0, c = d.below(n); j < k; ++j, c = (c + 1) % n)
            out += " " + std::to_string(c + 1);
        out += " 0\n";
    }
    out += "0\n";
    for (int i = 1; i <= n; ++i) out += "\"Candidate " + std::to_string(i) + "\"\n";
    return out + "\"Blocks\"\n";
}

std::string csvFile(int ballots, int n) {
    Draw d(13);
    std::string out = "ID,Rank 1,Rank 2,Rank 3\n";
    for (int i = 1; i <= ballots; ++i) {
        out += "b" + std::to_string(i);
        for (int j = 0; j < 3; ++j) out += ",Candidate " + std::to_string(1 + d.below(n));
        out += "\n";
    }
    return out;
}

// A cast vote record report of one contest among n candidates.
std::string cdfJsonFile(int ballots, int n) {
    Draw d(17);
    std::string people, selections, cvrs;
    for (int i = 1; i <= n; ++i) {
        const std::string k = std::to_string(i);
        people += std::string(i > 1 ? ", " : "") + R"({"@id": "p)" + k +
                  R"(", "Name": "Candidate )" + k + "\"}";
        selections += std::string(i > 1 ? ", " : "") + R"({"@id": "s)" + k +
                      R"(", "CandidateIds": ["p)" + k + "\"]}";
    }
    for (int b = 1; b <= ballots; ++b) {
        std::string marks;
        const int k = 1 + d.below(n);
        for (int rank = 1, c = d.below(n); rank <= k; ++rank, c = (c + 1) % n)
            marks += std::string(rank > 1 ? ", " : "") + R"({"ContestSelectionId": "s)" +
                     std::to_string(c + 1) + R"(", "Rank": )" + std::to_string(rank) +
                     R"(, "SelectionPosition": [{"HasIndication": "yes", "NumberVotes": 1}]})";
        cvrs += std::string(b > 1 ? ",\n" : "") + R"({"UniqueId": "cvr-)" + std::to_string(b) +
                R"(", "CurrentSnapshotId": "s", "CVRSnapshot": [{"@id": "s", "Type": "original",
      "CVRContest": [{"ContestId": "mayor", "CVRContestSelection": [)" +
                marks + "]}]}]}";
    }
    return R"({"@type": "CVR.CastVoteRecordReport", "CVR": [)" + cvrs +
           R"(], "Election": [{"@id": "e1", "Candidate": [)" + people +
           R"(], "Contest": [{"@id": "mayor", "@type": "CVR.CandidateContest", "Name": "Mayor",
       "NumberElected": 1, "ContestSelection": [)" +
           selections + "]}]}]}";
}

struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // election.in and the ballot files it reads
};

std::vector<Case> cases() {
    return {
        {"instant runoff, 250 candidates, long ballots",
         {{"election.in", ".ELECT 1\n" + candidates(250) + ballotLines(1, 1200, 250, 250, false)}}},
        {"fractional transfers, equal rankings split into parts",
         {{"election.in", ".ELECT 3\n" + candidates(9) + ballotLines(2, 4000, 9, 6, true)}}},
        {"Cambridge, whole ballots",
         {{"election.in", ".COMPLY-WITH CAMBRIDGE\n.ELECT 3\n" + candidates(12) +
                              ballotLines(3, 4000, 12, 8, true)}}},
        {"double entry, every ballot keyed twice",
         {{"election.in", ".COMPLY-WITH NEW-YORK-CITY\n" + candidates(13) + keyedTwice(3000, 13)}}},
        {"a BLT ballot file",
         {{"election.in", ".BALLOTS-FROM BLT \"c.blt\"\n"}, {"c.blt", bltFile(3000, 20)}}},
        {"a CSV ballot file",
         {{"election.in",
           ".CANDIDATE A, \"Candidate 1\"\n"
           ".CANDIDATE B, \"Candidate 2\"\n.CANDIDATE C, \"Candidate 3\"\n"
           ".CANDIDATE D, \"Candidate 4\"\n.BALLOTS-FROM CSV \"c.csv\"\n"},
          {"c.csv", csvFile(3000, 4)}}},
        {"a CDF JSON ballot file",
         {{"election.in", ".BALLOTS-FROM CDF-JSON \"cvr.json\" mayor\n"},
          {"cvr.json", cdfJsonFile(2000, 8)}}},
    };
}

// Everything a load and a count leave: the load's status, the stored ballots with their
// values and keyings, and every report in the folder.
struct Outcome {
    std::string loaded;
    std::map<std::string, std::string> reports;
    std::size_t blocks = 0;
};

Outcome loadAndCount(const Case& c, std::size_t smallEntries, std::size_t smallBlocks) {
    LoadHarness h;
    for (const auto& [name, text] : c.files)
        h.write(name, name == "election.in" ? ".TIES RANDOM-SEED 7\n" + text : text);
    if (smallEntries != 0) h.setRankingBlocks(smallEntries, smallBlocks);
    Outcome out;
    const LoadStatus status = h.load();
    out.loaded = "status " + std::to_string(status) + "\n";
    if (status != kLoadOk) {
        out.loaded += h.report();
        return out;
    }
    Election& e = h.election();
    const RankingsView view = e.ballots.rankingsView();
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
        out.loaded += b->asText(view, e.candidates) + " value " +
                      std::to_string(static_cast<double>(b->value)) + " keyed " +
                      std::to_string(e.ballots.keyings(*b)) + " status " +
                      std::to_string(b->lineStatus) + "\n";
    out.blocks = e.ballots.rankingBlockCount();
    (void)h.count().tally();
    EXPECT_TRUE(writePilesFile(e));
    e.loadReport.close();
    e.electionOut.close();
    e.transferOut.close();
    for (const auto& entry : std::filesystem::directory_iterator(h.folder()))
        if (entry.path().extension() == ".out")
            out.reports[entry.path().filename().string()] = h.report(entry.path().filename());
    return out;
}

TEST(RankingBlocks, WhereTheRankingsLieChangesNothing) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Outcome own = loadAndCount(c, 0, 0);
        ASSERT_EQ(own.loaded.rfind("status 0\n", 0), 0u) << own.loaded;
        ASSERT_GE(own.blocks, 1u);
        ASSERT_TRUE(own.reports.count("election.out") && own.reports.count("transfer.out") &&
                    own.reports.count("finpiles.out"));
        // Small blocks of a few entries (a long ballot takes a block of its own size), 300 of
        // them, or two and then large blocks whose offsets reach past 16 bits.
        for (const std::size_t smallBlocks : {300, 2}) {
            SCOPED_TRACE(smallBlocks);
            const Outcome small = loadAndCount(c, 24, smallBlocks);
            EXPECT_GT(small.blocks, smallBlocks) << "the rankings reach the large blocks";
            EXPECT_EQ(golden::firstDifference(own.loaded, small.loaded), "");
            EXPECT_EQ(own.reports.size(), small.reports.size());
            for (const auto& [name, text] : own.reports) {
                SCOPED_TRACE(name);
                auto it = small.reports.find(name);
                ASSERT_TRUE(it != small.reports.end());
                EXPECT_EQ(golden::firstDifference(text, it->second), "");
            }
        }
    }
}

// The 250-candidate case reaches past the two small blocks of the store's own into a large
// one, so the default layout is tried across a block's end too.
TEST(RankingBlocks, LongBallotsFillTheSmallBlocksAndReachALargeOne) {
    const Outcome own = loadAndCount(cases()[0], 0, 0);
    EXPECT_GE(own.blocks, 3u);
}

// A store held to two blocks of 64 entries: "NNN) A, B" takes 5 entries (A, B, the end entry
// and a 3-character ID in two), so 12 ballots fill a block and the 25th finds no room. The
// load ends there with the line named, as any refused line does.
TEST(RankingBlocks, ALoadThatFillsEveryBlockIsRefusedAtTheBallotWithoutRoom) {
    LoadHarness h;
    std::string text = ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n";
    for (int i = 100; i < 130; ++i) text += std::to_string(i) + ") A, B\n";
    h.write("election.in", text);
    h.setRankingBlocks(64, 2, 2);
    EXPECT_EQ(h.load(), kLoadStoreFull);
    const std::string report = h.report();
    EXPECT_NE(report.find("line #27\n  line contents: \"124) A, B\"\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("the ballots fill all the room the store has"), std::string::npos)
        << report;
    EXPECT_EQ(h.election().ballots.rankingBlockCount(), 2u);
}

// Reference 0 reads as a ballot without rankings in any store's view: the end entry, the ID
// "", no choice to find, no group to list or skip.
TEST(RankingBlocks, ABallotWithoutRankingsReadsAsNone) {
    LoadHarness h;
    h.write("election.in", ".CANDIDATE A, \"Ann\"\n1) A\n");
    ASSERT_EQ(h.load(), kLoadOk);
    const Election& e = h.election();
    for (const RankingsView view : {RankingsView(), e.ballots.rankingsView()}) {
        Ballot b;
        EXPECT_EQ(b.rankings, 0u);
        EXPECT_EQ(b.id(view).str(), "");
        EXPECT_EQ(b.entry(view, 0), 0);
        std::uint8_t list[8] = {9, 9, 9};
        b.holder = 7;
        EXPECT_EQ(b.findCurrentChoice(view, e.candidates, list), 0);
        EXPECT_EQ(b.holder, 0);
        EXPECT_EQ(list[0], 0);
        EXPECT_EQ(b.listGroup(view, e.candidates, list), 0);
        EXPECT_FALSE(b.skipGroup(view, e.rules));
        EXPECT_EQ(b.position, 0);
        EXPECT_EQ(b.asText(view, e.candidates), ") \n");
    }
    // The stored ballot's reference is not 0 and reads its own ID.
    EXPECT_NE(e.ballots.first()->rankings, 0u);
    EXPECT_EQ(e.ballots.first()->id(e.ballots.rankingsView()).str(), "1");
}

}  // namespace
