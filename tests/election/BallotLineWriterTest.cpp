// Files the program writes as election files read back as the same ballots: finpiles.out and
// ballot.out, for ballot IDs of every character the reader takes into an ID (under the default
// separators and under others), empty IDs, codes holding a separator, and invalid ballots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "election/BallotLineWriter.h"
#include "election/LoadHarness.h"
#include "election/Randomize.h"
#include "reports/FinalPiles.h"

namespace {

// A ballot as the count sees it: ID, rankings, valid or invalid.
std::string describe(const Election& e, const Ballot& b) {
    const RankingsView view = e.ballots.rankingsView();
    std::string text = b.asText(view, e.candidates);
    return std::string(b.lineStatus == kLoadInvalidBallot ? "invalid " : "valid ") + "[" +
           b.id(view).str() + "] " + text.substr(b.id(view).size());
}

std::vector<std::string> ballotsOf(const Election& e) {
    std::vector<std::string> out;
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
        out.push_back(describe(e, *b));
    return out;
}

struct Layout {
    const char* name;
    std::string directives;  // the layout of the source file's ballot lines
    std::string excluded;    // characters that cannot be in an ID under it
    char separator;          // written before and after the ID
    bool withIds;
};

const Layout kLayouts[] = {
    {"DefaultSeparators", "", ",);", ')', true},
    {"BarSeparator", ".BALLOT-FORMAT-SEPS |\n", "|", '|', true},
    {"NoIdField", ".BALLOT-FORMAT-FIELDS RANKINGS-ALPHA\n", "", ',', false},
};

// Candidates A, B, C and "D)", whose code holds a default separator; then ballots whose IDs
// hold every byte the reader takes into an ID under the layout, first, last and alone, with
// rankings that differ, some invalid (a blank choice; a tie the Cambridge rules skip to the
// end).
std::string sourceFile(const Layout& layout, const std::string& rules) {
    std::string text = rules +
                       ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n.CANDIDATE C, \"Cleo\"\n"
                       ".CANDIDATE D), \"Dee\"\n" +
                       layout.directives;
    const char sep = layout.separator == ')' ? ',' : layout.separator;
    const std::vector<std::string> rankings = {
        "A" + std::string(1, sep) + "B",
        "A",
        "B" + std::string(1, sep) + "C",
        "A = B",
        "A = B" + std::string(1, sep) + "C",
        "A" + std::string(1, sep) + " " + std::string(1, sep) + "B",
        "C" + std::string(1, sep) + "A",
        ""};
    int n = 0;
    auto add = [&](const std::string& id) {
        std::string r = rankings[n % rankings.size()];
        if (layout.separator == '|' && n % 5 == 0) r = "D)|" + r;
        ++n;
        if (!layout.withIds) {
            text += std::string(1, sep) + r + "\n";
            return;
        }
        text += std::string(1, layout.separator) + id + std::string(1, layout.separator) + r + "\n";
    };
    for (int c = 1; c < 256; ++c) {
        if (c == '\n' || c == '\r' ||
            layout.excluded.find(static_cast<char>(c)) != std::string::npos)
            continue;
        const std::string ch(1, static_cast<char>(c));
        add(ch + "x");
        add("x" + ch);
        add(ch);
    }
    // Enough ballots for A that the count elects A in the first round without a tie.
    for (int i = 0; i < 600; ++i) {
        if (layout.withIds)
            text += std::string(1, layout.separator) + "a" + std::to_string(i) +
                    std::string(1, layout.separator) + "A\n";
        else
            text += std::string(1, sep) + "A\n";
    }
    return text;
}

TEST(BallotLineWriter, FinalPilesReadBackAsTheSameBallots) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        LoadHarness h;
        h.write("election.in", sourceFile(layout, ".COMPLY-WITH CAMBRIDGE\n.ELECT 1\n"));
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        std::vector<std::string> before = ballotsOf(h.election());
        ASSERT_GT(h.election().ballots.invalidCount, 0);
        (void)h.count().tally();
        ASSERT_EQ(h.load("finpiles.out"), kLoadOk) << h.report();
        std::vector<std::string> after = ballotsOf(h.election());
        // The piles hold the ballots in another order: compare them as sets.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
    }
}

TEST(BallotLineWriter, BallotOutReadsBackAsTheSameBallotsInItsOrder) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        LoadHarness h;
        h.write("election.in", sourceFile(layout, ".SURPLUS RANDOM\n.COMPLY-WITH CAMBRIDGE\n"));
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        Election& e = h.election();
        randomizeStore(e.ballots, e.ballots.first(), e.candidates);
        const std::vector<std::string> order = ballotsOf(e);
        // ballot.out is read with the layout it is written for, under the election's rules.
        h.write("again.in",
                ".COMPLY-WITH CAMBRIDGE\n"
                ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA SORT-ORDER RANKINGS-ALPHA\n"
                ".INCLUDE ballot.out\n");
        ASSERT_EQ(h.load("again.in"), kLoadOk) << h.report();
        EXPECT_EQ(ballotsOf(h.election()), order);
    }
}

// finpiles.out cut into runs of a few ballots, formatted on several threads and written in
// order, is the file written in one piece, though a run may start after a line that needed a
// layout of its own (the layout it follows is then the one of the run before).
TEST(BallotLineWriter, FinalPilesAreTheSameHoweverTheyAreCutAndShared) {
    struct Cut {
        unsigned workers;
        std::size_t runBallots;
    };
    const Cut cuts[] = {{1, 1}, {1, 2}, {1, 7}, {2, 1}, {3, 2}, {4, 3}, {8, 5}, {2, 1000000}};
    const std::string rules = ".COMPLY-WITH CAMBRIDGE\n.ELECT 1\n";
    const struct {
        const char* name;
        std::string file;
    } elections[] = {
        {"IDs holding every byte", sourceFile(kLayouts[1], rules)},
        {"no IDs", sourceFile(kLayouts[2], rules)},
        // The last line needs a layout of its own: the plain one is put back after it.
        {"a layout of its own at the end",
         rules + ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n.BALLOT-FORMAT-SEPS |\n" +
             "|x,1|A\n|x2|A\n|x;3|B\n|x4|B\n|x,5|B|A\n"},
    };
    for (const auto& election : elections) {
        SCOPED_TRACE(election.name);
        LoadHarness h;
        h.write("election.in", election.file);
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        (void)h.count().tally();  // finpiles.out of a small election: one run, one thread
        const std::string whole = golden::readFile(h.path("finpiles.out"));
        ASSERT_NE(whole.find(".BALLOT-FORMAT-SEPS |\n"), std::string::npos);
        // The file ends in the plain layout, whatever the lines before needed.
        EXPECT_EQ(whole.rfind(".BALLOT-FORMAT-SEPS "), whole.rfind(".BALLOT-FORMAT-SEPS ,);\n"));
        EXPECT_EQ(whole.rfind(".BALLOT-FORMAT-FIELDS "),
                  whole.rfind(".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC RANKINGS-ALPHA\n"));
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(std::to_string(cut.workers) + " threads, runs of " +
                         std::to_string(cut.runBallots));
            ASSERT_TRUE(writePilesFile(h.election(), cut.workers, cut.runBallots));
            EXPECT_EQ(golden::readFile(h.path("finpiles.out")), whole);
        }
    }
}

// The lines themselves: plain where the plain form reads back, otherwise a separator in front,
// or a layout of the ballot's own, put back after it.
TEST(BallotLineWriter, LinesOfIdsThatThePlainFormWouldChange) {
    LoadHarness h;
    h.write("election.in",
            ".COMPLY-WITH CAMBRIDGE\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n"
            ".BALLOT-FORMAT-SEPS |\n|7|A|B\n|#7|A\n|.7|A\n| 7|A\n|7)|A\n"
            ".BALLOT-FORMAT-FIELDS RANKINGS-ALPHA\n|A\n"
            ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA RANKINGS-ALPHA\n|8|A| |B\n");
    ASSERT_EQ(h.load(), kLoadOk) << h.report();
    const Election& e = h.election();
    BallotLineWriter piles(BallotLineWriter::Form::kPiles, e.candidates, e.ballots.rankingsView(),
                           ElectionRules{}, false);
    BallotLineWriter random(BallotLineWriter::Form::kRandomized, e.candidates,
                            e.ballots.rankingsView(), ElectionRules{}, true);
    LineBuffer p, r;
    unsigned long serial = 0;
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
        piles.append(*b, 0, p);
        random.append(*b, serial++, r);
    }
    piles.finish(p);
    random.finish(r);
    EXPECT_EQ(p.view(),
              "7) A, B\n"
              ")#7) A\n"
              ").7) A\n"
              ") 7) A\n"
              ".BALLOT-FORMAT-SEPS |\n|7)|A\n"
              ".BALLOT-FORMAT-FIELDS RANKINGS-ALPHA\n|A\n"
              ".BALLOT-FORMAT-SEPS ,);\n.BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC RANKINGS-ALPHA\n"
              "8) A, ,\n");
    EXPECT_EQ(
        r.view(),
        "7,000000,A,B\n"
        ",#7,000001,A\n"
        ",.7,000002,A\n"
        ", 7,000003,A\n"
        ".BALLOT-FORMAT-SEPS |\n|7)|000004|A\n"
        ".BALLOT-FORMAT-FIELDS SORT-ORDER RANKINGS-ALPHA\n|000005|A\n"
        ".BALLOT-FORMAT-SEPS ,);\n.BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA SORT-ORDER RANKINGS-ALPHA\n"
        "8,000006,A, ,\n");
}

// The plain lines of both forms, piece by piece: long codes, a code ending in a backslash, a
// serial of more than six digits, a marked invalid ballot, and a line longer than the room the
// writer starts with.
TEST(BallotLineWriter, PlainLinesOfBothForms) {
    LoadHarness h;
    h.write("election.in",
            ".CANDIDATE A, \"Ann\"\n.CANDIDATE LONGCODE_ABCDEFGHIJKLMNOPQRSTUVWXYZ, \"Lou\"\n"
            ".CANDIDATE B\\, \"Bee\"\n1) A\n");
    ASSERT_EQ(h.load(), kLoadOk) << h.report();
    Election& e = h.election();
    const auto a = static_cast<RankingEntry>(e.candidates.candidateIndexFor("A"));
    const auto lng = static_cast<RankingEntry>(
        e.candidates.candidateIndexFor("LONGCODE_ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    const auto bs = static_cast<RankingEntry>(e.candidates.candidateIndexFor("B\\"));
    ASSERT_GT(a, 0);
    ASSERT_GT(lng, 0);
    ASSERT_GT(bs, 0);
    const std::string longCode = "LONGCODE_ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<RankingEntry> many;
    std::string manyPiles = "m) ";
    std::string manyRandom = "m,000009,";
    for (int i = 0; i < 300; ++i) {
        many.push_back(lng);
        manyPiles += (i > 0 ? ", " : "") + longCode;
        manyRandom += (i > 0 ? "," : "") + longCode;
    }
    many.push_back(0);
    struct Case {
        const char* name;
        const char* id;
        std::vector<RankingEntry> rankings;
        bool invalid;
        unsigned long serial;
        std::string piles;
        std::string random;
    };
    const RankingEntry tie = TIED_WITH_NEXT;
    const Case cases[] = {
        {"one choice", "1", {a, 0}, false, 0, "1) A\n", "1,000000,A\n"},
        {"long code after a tie",
         "22",
         {static_cast<RankingEntry>(a | tie), lng, a, 0},
         false,
         42,
         "22) A = " + longCode + ", A\n",
         "22,000042,A=" + longCode + ",A\n"},
        {"tied last choice",
         "3",
         {a, static_cast<RankingEntry>(lng | tie), 0},
         false,
         7,
         "3) A, " + longCode + "\n",
         "3,000007,A," + longCode + "=\n"},
        {"code ending in a backslash",
         "4",
         {a, bs, 0},
         false,
         1234567,
         "4) A, B\\ \n",
         "4,1234567,A,B\\ \n"},
        {"no choices", "5", {0}, false, 5, "5) \n", "5,000005,\n"},
        {"marked invalid",
         "6",
         {static_cast<RankingEntry>(a | tie), a, 0},
         true,
         6,
         "6) A = A, ,\n",
         "6,000006,A=A, ,\n"},
        {"invalid without choices", "7", {0}, true, 7, "7) \n", "7,000007,\n"},
        {"longer than the first room", "m", many, false, 9, manyPiles + "\n", manyRandom + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ballot b;
        std::vector<RankingEntry> rankings;
        if (putRankingsAndId(rankings, c.rankings.data(), c.rankings.size(), c.id))
            b.flags = Ballot::kNumericId;
        const LooseRankings loose(rankings.data());
        b.rankings = LooseRankings::kReference;
        b.lineStatus = c.invalid ? kLoadInvalidBallot : kLoadOk;
        BallotLineWriter piles(BallotLineWriter::Form::kPiles, e.candidates, loose.view(),
                               ElectionRules{}, false);
        BallotLineWriter random(BallotLineWriter::Form::kRandomized, e.candidates, loose.view(),
                                ElectionRules{}, true);
        LineBuffer p, r;
        p.append("x");
        piles.append(b, c.serial, p);
        random.append(b, c.serial, r);
        EXPECT_EQ(p.view(), "x" + c.piles);
        EXPECT_EQ(r.view(), c.random);
    }
}

}  // namespace
