// The count result against the reports: every golden count is run in this process, and its
// result must say round by round what election.out and transfer.out say, keep every vote
// (the piles always add up to the ballots' value) and account for every vote a transfer moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "reports/RoundReport.h"
#include "tally/CountResult.h"
#include "tally/TallyHarness.h"
#include "tally/VoteCompare.h"

namespace fs = std::filesystem;

namespace {

// One section of election.out.
struct ReportRow {
    std::string name;  // as printed: cut to 23 characters, blanks trimmed
    long double change = 0;
    long double total = 0;
    std::string status;
};
struct ReportRound {
    int number = 0;
    std::string action;
    std::vector<ReportRow> rows;  // the candidates in the order printed
    ReportRow exhausted;
    ReportRow totals;
};

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

ReportRow parseRow(const std::string& line) {
    ReportRow row;
    row.name = trim(line.substr(2, 23));
    row.change = std::strtold(line.substr(27, 13).c_str(), nullptr);
    row.total = std::strtold(line.substr(42, 13).c_str(), nullptr);
    row.status = line.size() > 58 ? trim(line.substr(58)) : "";
    return row;
}

std::vector<ReportRound> parseRounds(const std::string& text, const std::string& roundWord) {
    std::vector<ReportRound> rounds;
    std::istringstream in(text);
    std::string line;
    const std::string head = roundWord + " ";
    while (std::getline(in, line)) {
        std::size_t dash = line.find(" -- ");
        if (line.rfind(head, 0) != 0 || dash == std::string::npos) continue;
        ReportRound r;
        r.number = std::atoi(line.c_str() + head.size());
        r.action = line.substr(dash + 4);
        std::getline(in, line);  // blank
        std::getline(in, line);  // column heads
        std::getline(in, line);  // rule
        while (std::getline(in, line) && !line.empty()) r.rows.push_back(parseRow(line));
        std::getline(in, line);
        r.exhausted = parseRow(line);
        std::getline(in, line);
        r.totals = parseRow(line);
        rounds.push_back(r);
    }
    return rounds;
}

// The counts of "N ballots transferred this round" in transfer.out, in order.
std::vector<int> transferCounts(const std::string& text) {
    std::vector<int> counts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(" transferred this ") != std::string::npos &&
            std::isdigit(static_cast<unsigned char>(line[0])))
            counts.push_back(std::atoi(line.c_str()));
    return counts;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string expectedStatus(const CandidateRound& c, const std::string& roundWord) {
    switch (c.status) {
        case ResultStatus::kExcluded:
            return "EXCLUDED";
        case ResultStatus::kContinuing:
            return "CONTINUING";
        case ResultStatus::kElected:
            return "ELECTED -- " + ordinalText(c.statusRound) + " " + roundWord;
        case ResultStatus::kDefeated:
            return "DEFEATED -- " + ordinalText(c.statusRound) + " " + roundWord;
    }
    return "?";
}

CountOutcome outcomeInReport(const std::string& text) {
    if (text.find("\nELECTION COUNT SUCCESSFULLY COMPLETED\n") != std::string::npos)
        return CountOutcome::kCompleted;
    if (text.find("\nELECTION NOT COMPLETED -- STOPPED BY USER\n") != std::string::npos)
        return CountOutcome::kStoppedByOperator;
    if (text.find("\nELECTION COMPLETE -- BUT COULD NOT ELECT ENOUGH CANDIDATES\n") !=
        std::string::npos)
        return CountOutcome::kCouldNotElectEnough;
    if (text.find("THE COUNT STOPPED MAKING PROGRESS") != std::string::npos)
        return CountOutcome::kStalled;
    return CountOutcome::kNotCounted;
}

// The golden cases that count (their election.out has a first round) and need no
// command-line arguments.
std::vector<std::string> countCases() {
    std::vector<std::string> names;
    const fs::path root = fs::path(QUORVANE_TEST_DATA) / "golden";
    for (const auto& entry : fs::directory_iterator(root)) {
        const fs::path out = entry.path() / "expected" / "election.out";
        if (!fs::exists(out) || fs::exists(entry.path() / "args")) continue;
        const std::string text = golden::readFile(out);
        if (text.find(" 1 -- Tally of 1st place votes") != std::string::npos)
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Conservation in round r: the candidates and the two piles hold every vote; and every vote
// a transfer moved is accounted for: what left each candidate passed on is its loss, what
// reached every other candidate and the exhausted pile is its gain.
void expectEveryVoteKept(const CountResult& result, std::size_t r, long double allVotes) {
    const long double kept = 1e-9L * (allVotes + 1);  // long double sums
    const ResultRound& got = result.rounds[r];
    long double sum = got.exhausted + got.invalid;
    for (const CandidateRound& c : got.candidates) sum += c.total;
    EXPECT_NEAR(static_cast<double>(sum), static_cast<double>(allVotes), static_cast<double>(kept));

    std::vector<long double> out(result.candidates.size(), 0), in(result.candidates.size(), 0);
    long double toExhausted = 0;
    for (const Transfer& t : got.transfers) {
        EXPECT_NE(t.votes, 0);
        EXPECT_NE(t.from, t.to);
        ASSERT_TRUE(std::find(got.carriedOut.candidates.begin(), got.carriedOut.candidates.end(),
                              t.from) != got.carriedOut.candidates.end())
            << "a transfer from a candidate the round did not pass on";
        out[static_cast<std::size_t>(t.from)] += t.votes;
        if (t.to == Transfer::kExhausted)
            toExhausted += t.votes;
        else
            in[static_cast<std::size_t>(t.to)] += t.votes;
    }
    if (r == 0) {
        EXPECT_TRUE(got.transfers.empty());
    }
    for (std::size_t p = 0; p < got.candidates.size(); ++p) {
        SCOPED_TRACE(result.candidates[p].name);
        EXPECT_NEAR(static_cast<double>(in[p] - out[p]),
                    static_cast<double>(r == 0 ? 0 : got.candidates[p].change),
                    static_cast<double>(kept))
            << "transfers do not account for the change";
    }
    EXPECT_NEAR(static_cast<double>(toExhausted),
                static_cast<double>(r == 0 ? 0 : got.exhaustedChange), static_cast<double>(kept));
    if (r > 0) {
        EXPECT_EQ(got.carriedOut.candidates, result.rounds[r - 1].decided.candidates);
    }
    for (int p : got.carriedOut.candidates) {
        const ResultStatus s = got.candidates[static_cast<std::size_t>(p)].status;
        const bool surplus = got.carriedOut.kind == ActionKind::kSurplus ||
                             got.carriedOut.kind == ActionKind::kSimultaneousSurpluses;
        EXPECT_EQ(s, surplus ? ResultStatus::kElected : ResultStatus::kDefeated);
    }
}

// The votes of round r's transfer from the candidate with code `from` to `to` ("" for the
// exhausted pile); 0 when there is none.
long double movedVotes(const CountResult& result, std::size_t r, const std::string& from,
                       const std::string& to) {
    auto position = [&](const std::string& code) {
        for (std::size_t p = 0; p < result.candidates.size(); ++p)
            if (result.candidates[p].code == code) return static_cast<int>(p);
        return Transfer::kExhausted;
    };
    for (const Transfer& t : result.rounds[r].transfers)
        if (t.from == position(from) && t.to == position(to)) return t.votes;
    return 0;
}

// Loads a golden case in the harness, the operator's answers scripted as the console reads
// them ("s" stops the count, a number chooses that row, an empty line the first).
void loadGoldenCase(TallyHarness& h, const fs::path& source) {
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.is_regular_file())
            h.write(entry.path().filename().string(), golden::readFile(entry.path()));
    if (fs::exists(source / "answers")) {
        std::istringstream answers(golden::readFile(source / "answers"));
        std::string a;
        while (std::getline(answers, a)) {
            if (a == "s" || a == "S")
                h.ops().stopAtTie();
            else
                h.ops().answerTie(a.empty() ? 0 : std::atoi(a.c_str()) - 1);
        }
    }
    ASSERT_EQ(h.load(), kLoadOk) << h.report();
}

class CountResultGolden : public ::testing::TestWithParam<std::string> {};

TEST(CountResultGolden, EveryCountingCaseIsCovered) {
    // The cases below must keep running: a parse that found no count would skip them all.
    EXPECT_GE(countCases().size(), 15u);
}

TEST_P(CountResultGolden, AgreesWithTheReportsAndKeepsEveryVote) {
    const fs::path source = fs::path(QUORVANE_TEST_DATA) / "golden" / GetParam();
    TallyHarness h;
    loadGoldenCase(h, source);
    if (::testing::Test::HasFatalFailure()) return;
    Election& e = h.election();
    EXPECT_EQ(h.count().result().outcome, CountOutcome::kNotCounted);
    EXPECT_TRUE(h.count().result().rounds.empty());

    // Every vote there is, counted from the ballots before the count touches them.
    long double allVotes = 0;
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
        allVotes += b->value;
    (void)h.count().tally();

    const CountResult& result = h.count().result();
    const std::string roundWord = result.roundWord;
    const std::vector<ReportRound> report = parseRounds(h.report("election.out"), upper(roundWord));
    const std::vector<int> moved = transferCounts(h.report("transfer.out"));
    const long double shown = result.fractional ? 0.00005L : 0.5L;  // the report's rounding

    ASSERT_EQ(result.rounds.size(), report.size());
    ASSERT_EQ(moved.size() + 1, report.size());
    EXPECT_EQ(result.outcome, outcomeInReport(h.report("election.out")));
    EXPECT_EQ(result.seats, e.rules.numToElect);
    // A threshold recomputed every round stands for the count with its first round's value;
    // the election holds the last round's.
    if (result.thresholdPerRound) {
        EXPECT_EQ(result.threshold.value, result.rounds.front().threshold);
        EXPECT_EQ(result.rounds.back().threshold, e.threshold);
    } else {
        EXPECT_EQ(result.threshold.value, e.threshold);
    }
    EXPECT_EQ(result.candidates.size(), static_cast<std::size_t>(e.candidates.realCount()));

    int tieLosses = 0;
    std::vector<int> electedInOrder;
    for (std::size_t r = 0; r < report.size(); ++r) {
        SCOPED_TRACE("round " + std::to_string(r + 1));
        const ResultRound& got = result.rounds[r];
        const ReportRound& want = report[r];
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.actionText, want.action);
        EXPECT_EQ(got.ballotsMoved, r == 0 ? 0 : moved[r - 1]);
        ASSERT_EQ(got.candidates.size(), result.candidates.size());
        ASSERT_EQ(got.displayOrder.size(), want.rows.size());

        // Totals and statuses, row by row in the report's order.
        for (std::size_t k = 0; k < want.rows.size(); ++k) {
            const int p = got.displayOrder[k];
            const CandidateRound& c = got.candidates[static_cast<std::size_t>(p)];
            SCOPED_TRACE(want.rows[k].name);
            EXPECT_EQ(result.candidates[static_cast<std::size_t>(p)].name.substr(0, 23).find(
                          want.rows[k].name),
                      0u);
            EXPECT_NEAR(static_cast<double>(c.total), static_cast<double>(want.rows[k].total),
                        static_cast<double>(shown));
            EXPECT_NEAR(static_cast<double>(c.change), static_cast<double>(want.rows[k].change),
                        static_cast<double>(shown));
            EXPECT_EQ(expectedStatus(c, roundWord), want.rows[k].status);
        }
        EXPECT_NEAR(static_cast<double>(got.exhausted), static_cast<double>(want.exhausted.total),
                    static_cast<double>(shown));

        expectEveryVoteKept(result, r, allVotes);

        // Statuses set this round, and the ties that decided a defeat.
        std::vector<int> changed;
        for (std::size_t p = 0; p < got.candidates.size(); ++p) {
            const CandidateRound& c = got.candidates[p];
            if ((c.status == ResultStatus::kElected || c.status == ResultStatus::kDefeated) &&
                c.statusRound == got.number)
                changed.push_back(static_cast<int>(p));
        }
        std::vector<int> listed;
        for (const Decision& d : got.elected)
            listed.push_back(d.candidate), electedInOrder.push_back(d.candidate);
        for (const Decision& d : got.defeated) listed.push_back(d.candidate);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, changed);
        for (const Decision& d : got.defeated) {
            if (d.reason != ResultReason::kTieLost) continue;
            ++tieLosses;
            EXPECT_TRUE(std::any_of(got.ties.begin(), got.ties.end(), [&](const Tie& t) {
                return t.chosen == d.candidate;
            })) << "a defeat by tie without its tie";
        }
        for (const Tie& t : got.ties) {
            EXPECT_EQ(t.round, got.number);
            ASSERT_FALSE(t.steps.empty());
            EXPECT_GE(t.tied.size(), 2u);
            const VoteCompare votes(e.ballots.totalValue);  // equal in exact arithmetic
            for (const TiedCandidate& c : t.tied)
                EXPECT_TRUE(votes.equal(c.votes, t.tied.front().votes)) << c.votes;
            if (t.forSeats && t.chosen >= 0) {
                // Left out of the last seats: not elected.
                EXPECT_NE(got.candidates[static_cast<std::size_t>(t.chosen)].status,
                          ResultStatus::kElected);
            }
            if (t.chosen >= 0) {
                EXPECT_EQ(t.steps.back().chosen, t.chosen);
            } else {
                EXPECT_TRUE(t.steps.back().stopped);
            }
            for (const TieStep& s : t.steps) {
                if (s.method != TieMethod::kLot) continue;
                // The lot can be drawn again from what the result says.
                Clock generator(0);
                generator.seedRandom(s.seed);
                EXPECT_EQ(generator.nextRandom(), s.draw);
                EXPECT_EQ(s.seed, static_cast<std::uint32_t>(s.clock) & 0xffffu);
                EXPECT_EQ(t.tied[static_cast<std::size_t>(s.draw) % t.tied.size()].candidate,
                          s.chosen);
            }
        }
    }
    int tiesDecided = 0;
    for (const ResultRound& r : result.rounds)
        for (const Tie& t : r.ties) tiesDecided += t.chosen >= 0 && !t.forSeats ? 1 : 0;
    EXPECT_EQ(tiesDecided, tieLosses);
    EXPECT_EQ(result.winners, electedInOrder);
    int electedAtEnd = 0;
    for (const ResultCandidate& c : result.candidates)
        electedAtEnd += c.status == ResultStatus::kElected ? 1 : 0;
    EXPECT_EQ(static_cast<int>(result.winners.size()), electedAtEnd);
    EXPECT_EQ(electedAtEnd, h.count().numElected);
}

// Ballots ranking candidates equally are split as they move on, and every path a part takes
// is a move: split on the way, promoted to a ballot of its own, the last part carrying its
// ballot on, and a part passing its value to a partner who still stands.
TEST(CountResultTransfers, SplitBallotsAreMovesOfTheirParts) {
    struct Move {
        std::size_t round;  // 0-based
        const char* from;
        const char* to;
        long double votes;
    };
    struct Case {
        const char* name;
        const char* ballots;
        std::vector<Move> moves;
    } cases[] = {
        {"a defeated candidate's ballot split on its way on",
         "1) A\n2) A\n3) A\n4) B\n5) B\n6) C\n7) C\n8) C\n9) D, B = C\n",
         {{1, "D", "B", 0.5L},
          {1, "D", "C", 0.5L},
          {2, "B", "C", 0.5L},
          {2, "B", "", 2},
          {3, "A", "", 3}}},
        // B, C and D fall together: B's halves become ballots of their own, C's halves are
        // the last parts and carry their ballots on, both split again over E = F; when E
        // falls, its quarters pass to their partner F.
        {"parts of a group that fell together, then parts passed to the partner",
         "1) A\n2) A\n3) A\n4) A\n5) E\n6) E\n7) E\n8) E\n9) F\n10) F\n11) F\n12) F\n13) F\n"
         "14) B = C, E = F\n15) B = C, E = F\n16) C\n",
         {{1, "B", "E", 0.5L},
          {1, "B", "F", 0.5L},
          {1, "C", "E", 0.5L},
          {1, "C", "F", 0.5L},
          {1, "C", "", 1},
          {2, "A", "", 4},
          {3, "E", "F", 1},
          {3, "E", "", 4}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TallyHarness h;
        h.loadText(
            ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Bea\"\n.CANDIDATE C, \"Cal\"\n"
            ".CANDIDATE D, \"Dee\"\n.CANDIDATE E, \"Eve\"\n.CANDIDATE F, \"Fay\"\n" +
            std::string(k.ballots));
        long double allVotes = 0;
        for (const Ballot* b = h.election().ballots.first(); b != nullptr;
             b = h.election().ballots.next(b))
            allVotes += b->value;
        (void)h.count().tally();
        const CountResult& result = h.count().result();
        for (std::size_t r = 0; r < result.rounds.size(); ++r) {
            SCOPED_TRACE("round " + std::to_string(r + 1));
            expectEveryVoteKept(result, r, allVotes);
        }
        std::size_t listed = 0;
        for (const Move& m : k.moves) {
            ASSERT_LT(m.round, result.rounds.size());
            EXPECT_EQ(movedVotes(result, m.round, m.from, m.to), m.votes)
                << m.from << " -> " << m.to;
        }
        for (const Move& m : k.moves) listed += m.round < result.rounds.size() ? 1 : 0;
        std::size_t all = 0;
        for (const ResultRound& r : result.rounds) all += r.transfers.size();
        EXPECT_EQ(all, listed) << "moves the case does not list";
    }
}

// Each way a tie is broken, as the result tells it: who was tied at how many votes, every
// method tried and what it chose, and who lost.
TEST(CountResultTies, EachMethodIsRecordedWithItsChoice) {
    struct Step {
        TieMethod method;
        const char* chosen;  // code, "" for nobody
    };
    struct Case {
        const char* golden;
        int round;
        std::vector<const char*> tied;
        long double votes;
        std::vector<Step> steps;
        const char* chosen;  // "" when the count was stopped
        CountOutcome outcome;
    } cases[] = {
        {"count-tie-by-lot",
         1,
         {"C", "D"},
         1,
         {{TieMethod::kLot, "D"}},
         "D",
         CountOutcome::kCompleted},
        {"count-tie-previous-round",
         2,
         {"B", "C"},
         3,
         {{TieMethod::kPreviousRound, "C"}},
         "C",
         CountOutcome::kCompleted},
        {"count-tie-operator",
         2,
         {"B", "C"},
         2,
         {{TieMethod::kPreviousRound, ""}, {TieMethod::kOperator, "C"}},
         "C",
         CountOutcome::kCompleted},
        {"count-tie-stopped",
         1,
         {"B", "C"},
         2,
         {{TieMethod::kPreviousRound, ""}, {TieMethod::kOperator, ""}},
         "",
         CountOutcome::kStoppedByOperator},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.golden);
        TallyHarness h;
        loadGoldenCase(h, fs::path(QUORVANE_TEST_DATA) / "golden" / k.golden);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        (void)h.count().tally();
        const CountResult& result = h.count().result();
        auto code = [&](int p) {
            return p < 0 ? std::string() : result.candidates[static_cast<std::size_t>(p)].code;
        };
        EXPECT_EQ(result.outcome, k.outcome);
        std::vector<const Tie*> ties;
        for (const ResultRound& r : result.rounds)
            for (const Tie& t : r.ties) ties.push_back(&t);
        ASSERT_EQ(ties.size(), 1u);
        const Tie& tie = *ties.front();
        EXPECT_EQ(tie.round, k.round);
        ASSERT_EQ(tie.tied.size(), k.tied.size());
        for (std::size_t i = 0; i < k.tied.size(); ++i) {
            EXPECT_EQ(code(tie.tied[i].candidate), k.tied[i]);
            EXPECT_EQ(tie.tied[i].votes, k.votes);
        }
        ASSERT_EQ(tie.steps.size(), k.steps.size());
        for (std::size_t i = 0; i < k.steps.size(); ++i) {
            EXPECT_EQ(tie.steps[i].method, k.steps[i].method) << "step " << i;
            EXPECT_EQ(code(tie.steps[i].chosen), k.steps[i].chosen) << "step " << i;
        }
        EXPECT_EQ(code(tie.chosen), k.chosen);
        const TieStep& last = tie.steps.back();
        EXPECT_EQ(last.stopped, std::string(k.chosen).empty());
        if (last.method == TieMethod::kLot) {
            EXPECT_EQ(last.clock, 914239440);  // the fixed clock of the tests
            EXPECT_EQ(last.seed, 914239440u & 0xffffu);
        }
        if (tie.steps.front().method == TieMethod::kPreviousRound) {
            EXPECT_NE(tie.steps.front().explanation.find("PREVIOUS ROUND TIEBREAKING METHOD"),
                      std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CountResultGolden, ::testing::ValuesIn(countCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
