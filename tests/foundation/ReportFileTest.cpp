// ReportFile: reopening for append after a close, rules, whole-line reading, failures.
#include <gtest/gtest.h>

#include "foundation/ReportFile.h"
#include "foundation/String.h"
#include "support/Golden.h"

TEST(ReportFile, WritingAfterACloseAppendsInsteadOfTruncating) {
    golden::TempDir dir;
    const std::string path = (dir.path() / "report.out").string();
    ReportFile file(path.c_str());
    ASSERT_TRUE(file.open("wt"));
    file.writeText("first\n");
    file.close();
    file.writeText("second\n");  // reopens with "at"
    // With no ReportSet given, the report is put in place at its close, so the file is read only
    // after this.
    file.close();
    EXPECT_EQ(golden::readFile(path), "first\nsecond\n");
    EXPECT_FALSE(file.failed());
}

TEST(ReportFile, RuleIsALineFeedEightyHyphensAndALineFeed) {
    golden::TempDir dir;
    const std::string path = (dir.path() / "rule.out").string();
    ReportFile file(path.c_str(), "wt");
    file.writeRule();
    file.close();
    EXPECT_EQ(golden::readFile(path), "\n" + std::string(80, '-') + "\n");
}

TEST(ReportFile, ReadsWholeLinesWithoutTheirLineEnds) {
    golden::TempDir dir;
    const std::string path = (dir.path() / "in.txt").string();
    const std::string longLine(5000, 'x');
    // Three line ends in one file: CR LF, a bare LF, and none at all. The last line must still be
    // returned, and only the call after it reports the end.
    golden::writeFile(path, "a\r\n" + longLine + "\nlast");
    ReportFile file(path.c_str(), "rt");
    String line;
    ASSERT_TRUE(file.readLine(line));
    EXPECT_STREQ(line.text(), "a");
    ASSERT_TRUE(file.readLine(line));
    EXPECT_EQ(line.length(), 5000u);
    ASSERT_TRUE(file.readLine(line));
    EXPECT_STREQ(line.text(), "last");
    EXPECT_FALSE(file.readLine(line));
}

TEST(ReportFile, AFileThatCannotBeWrittenIsRemembered) {
    golden::TempDir dir;
    // The parent folder is never created, so the open has to fail.
    const std::string path = (dir.path() / "no-such-folder" / "report.out").string();
    ReportFile file(path.c_str());
    EXPECT_FALSE(file.open("wt"));
    // Writing after the failed open must neither crash nor clear the failure.
    file.writeText("lost");
    EXPECT_TRUE(file.failed());
}

TEST(ReportFile, LongNamesAreKeptWhole) {
    golden::TempDir dir;
    // The name is 124 characters, within the usual limit of 255 for one file name. If it were cut
    // short, the text would land under another name and the read below would not find it.
    const std::string name = std::string(120, 'n') + ".out";
    ReportFile file((dir.path() / name).string().c_str(), "wt");
    file.writeText("x");
    file.close();
    EXPECT_EQ(golden::readFile(dir.path() / name), "x");
}
