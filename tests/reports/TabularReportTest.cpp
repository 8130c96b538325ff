// The tabular report: rounding to whole votes, short labels, and a report with more rounds
// than the room it was created with (headings of the 13th and 101st rounds, every column
// printed, every cell 15 characters and a bar).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reports/ReportsHarness.h"
#include "reports/TabularReport.h"
#include "support/Golden.h"

namespace {

TEST(TabularReport, WholeVotesRoundsHalvesToEvenAndCutsNegativeFractions) {
    struct Case {
        long double value;
        long want;
    };
    const Case cases[] = {
        {12.5L, 12},   {13.5L, 14},   {2.5L, 2},  {3.5L, 4}, {12.6L, 13},
        {12.4L, 12},   {0.5L, 0},     {1.5L, 2},  {0.0L, 0}, {-12.6L, -12},
        {-12.5L, -12}, {-13.5L, -13}, {-0.5L, 0}, {7.0L, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(TabularReport::wholeVotes(c.value), c.want);
    }
}

TEST(TabularReport, ShortLabelIsBeforeTheFirstCommaElseFromTheLastBlank) {
    struct Case {
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"Lee, Ann", "Lee"},      {"Ann Lee", " Lee"},         {"Ann Marie Lee", " Lee"},
        {"Lee, Ann, Jr.", "Lee"}, {"Ann Lee, Jr.", "Ann Lee"}, {"Cher", "Cher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabularReport::transferLabel(c.name), c.want);
    }
}

// A count of 101 rounds among four candidates, far more than the n + 2 = 6 columns the report
// is created with. Candidate A is recorded with the total c in column c.
class LongCount : public ::testing::Test {
protected:
    void SetUp() override {
        Election& e = h_.election();
        h_.addCandidates();
        ASSERT_EQ(e.candidates.appendLine("E, \"Featherstonehaugh-Smith\"", e.loadReport), kLoadOk);
        ASSERT_EQ(e.candidates.appendLine("F, \"Jo Quintanilla-Oyelaran\"", e.loadReport), kLoadOk);
        ASSERT_TRUE(e.titles.add("Long Count"));
        Candidate& a = e.candidates.get(4);
        e.candidates.setStatus(a, ELECTED, 1000, REASON_THRESHOLD,
                               0);  // gains are shown in every column
        TabularReport report(rows(), rows(), e.candidates, e);
        record(report);
        report.writeTabularReport(kRounds);
        text_ = h_.report("tabrpt.out");
    }

    int rows() { return h_.election().candidates.realCount() + 2; }
    // Records the count into a report made with rows() rows.
    void record(TabularReport& report) {
        Election& e = h_.election();
        const int n = e.candidates.realCount();
        for (int c = 0; c < kRounds; ++c) {
            report.recordTotal(0, c, static_cast<long double>(c));
            report.recordTotal(n, c, 1.0L);
        }
        report.recordAction(12, &e.candidates.get(8));  // E: a label of 21 characters
        report.recordAction(100,
                            &e.candidates.get(9));  // F: a label of 21 characters after a blank
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(text_);
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }

    static constexpr int kRounds = 101;
    ReportsHarness h_;
    std::string text_;
};

TEST_F(LongCount, HeadingsOfTheThirteenthAndHundredAndFirstRounds) {
    EXPECT_NE(text_.find("|   12th Round  |   13th Round  |   14th Round  |"), std::string::npos);
    EXPECT_NE(text_.find("|   100t Round  |   101s Round  |\n"), std::string::npos);
    EXPECT_EQ(text_.find("102n"), std::string::npos) << "no such round was counted";
}

TEST_F(LongCount, EveryRoundIsPrintedInSectionsOfEight) {
    EXPECT_NE(text_.find("Section 13 of 13\nPage 1 of 1\n\f"), std::string::npos);
    EXPECT_EQ(text_.find("Section 14"), std::string::npos);
    // The last section holds rounds 97 to 101; A's last cell is the gain of 1 to 100.
    const std::size_t last = text_.rfind("Ann Archer");
    ASSERT_NE(last, std::string::npos);
    const std::string row = text_.substr(last, text_.find('\n', last) - last);
    EXPECT_EQ(
        row,
        "Ann Archer             |     1       96|     1       97|     1       98|     1       99|     1      100|");
    const std::size_t total = text_.rfind("TOTAL");
    EXPECT_EQ(
        text_.substr(total, text_.find('\n', total) - total),
        "TOTAL                  |     1       97|     1       98|     1       99|     1      100|     1      101|");
}

TEST_F(LongCount, LongLabelsKeepTheCellAtFifteenCharactersAndABar) {
    EXPECT_NE(text_.find("|Featherstonehau|"), std::string::npos);
    EXPECT_NE(text_.find("| Quintanilla-Oy|"), std::string::npos);
    // Every line of a table is the name column and whole round columns.
    for (const std::string& line : lines()) {
        if (line.find('|') == std::string::npos && line.find('+') == std::string::npos) continue;
        SCOPED_TRACE(line);
        ASSERT_GE(line.size(), 24u);
        EXPECT_EQ((line.size() - 24) % 16, 0u);
        for (std::size_t at = 23; at < line.size(); at += 16)
            EXPECT_TRUE(line[at] == '|' || line[at] == '+');
    }
}

TEST_F(LongCount, ColumnsWithoutARecordedActionSayNull) {
    // Column 1 has no action recorded: its three heading cells say NULL.
    const std::size_t first = text_.find("| TRANSFERS OF  |");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(
        text_.find("\n                       |               |NULL           |NULL           |"),
        std::string::npos);
}

// The text made ahead, on another thread, before the report is opened and written: the same
// report, its totals added up once.
TEST_F(LongCount, ATextMadeAheadOnAnotherThreadIsTheReportWritten) {
    Election& e = h_.election();
    TabularReport report(rows(), rows(), e.candidates, e);
    record(report);
    std::thread maker([&report] { report.makeText(kRounds); });
    maker.join();
    report.openFile();
    report.writeTabularReport(kRounds);
    EXPECT_EQ(golden::firstDifference(text_, h_.report("tabrpt.out")), "");
}

}  // namespace
