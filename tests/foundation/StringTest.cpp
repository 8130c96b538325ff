// String: capacity and growth rules, cursor, copy out, token scanning.
#include <gtest/gtest.h>

#include "foundation/String.h"

// Exercises a text buffer that is also its own scanner. Capacity comes from a size hint or from
// the text, and appending past it enlarges the buffer. A cursor hides skipped blanks from every
// read tested here, and token scanning walks the text by a separator set that can be swapped
// midway.
TEST(String, CapacityFollowsTheSizeHintAndGrowthRule) {
    EXPECT_EQ(String().capacity(), 20u);
    EXPECT_EQ(String("", 3).capacity(), 10u);
    // A hint of 250 gives twice its size, while the small hint of 3 gives 10, more than double.
    EXPECT_EQ(String("", 250).capacity(), 500u);
    String s("abcdefghijklmnopqrstuvwxy");  // 25 characters
    EXPECT_EQ(s.capacity(), 30u);
    EXPECT_STREQ(s.text(), "abcdefghijklmnopqrstuvwxy");
}

TEST(String, AppendGrowsToOnePointTwoTimesTheNeededLength) {
    String s("", 10);
    s.assign("123456789012345");
    ASSERT_EQ(s.capacity(), 20u);
    s.append("abcdefghij");
    // The 25 characters and a terminator make 26, and 26 times 1.2 is 31.2, cut to 31.
    EXPECT_EQ(s.capacity(), 31u);
    EXPECT_STREQ(s.text(), "123456789012345abcdefghij");
}

TEST(String, SkipBlanksMovesTheCursorAndAssignResetsIt) {
    String s(" \t\r\n x y");
    s.skipBlanks();
    EXPECT_STREQ(s.text(), "x y");
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.at(0), 'x');
    // Indexes count from the cursor, so -1 gives 0 even though a skipped blank lies there.
    EXPECT_EQ(s.at(-1), 0);
    EXPECT_EQ(s.at(3), 0);
    EXPECT_EQ(s.last(), 'y');
    // Five blanks were skipped, so a cursor left in place would point beyond the one-letter text.
    s.assign("z");
    EXPECT_STREQ(s.text(), "z");
    EXPECT_EQ(String("").last(), 0);
}

TEST(String, CopyOutReportsWhetherTheTextFitted) {
    String s("abcdef");
    char small[4];
    EXPECT_FALSE(s.copyOut(small, sizeof small));
    EXPECT_STREQ(small, "abc");
    // Seven bytes are the exact fit: six characters and the terminator.
    char big[7];
    EXPECT_TRUE(s.copyOut(big, sizeof big));
    EXPECT_STREQ(big, "abcdef");
}

TEST(String, EmptySeparatorSetYieldsTheRestAfterTheConsumedSeparator) {
    String line(".CANDIDATE  A, \"Ann\"");
    line.setSeparators(" \t");
    String* t = line.nextToken();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text(), ".CANDIDATE");
    // The first token used up one of the two spaces. The scan goes on from there, so the second
    // space stays in the rest.
    line.changeSeparators("");
    t = line.nextToken();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text(), " A, \"Ann\"");
    EXPECT_EQ(line.nextToken(), nullptr);
    line.endScan();
    EXPECT_STREQ(line.text(), ".CANDIDATE  A, \"Ann\"");  // scanning leaves the text alone
}

// Runs of separators yield no empty tokens, and a space outside the set stays, as in " A".
TEST(String, TokensSkipRunsOfSeparators) {
    struct Case {
        const char* name;
        const char* text;
        const char* seps;
        std::vector<std::string> want;
    } cases[] = {
        {"ballot", "7) A, B = C, D", ",);", {"7", " A", " B = C", " D"}},
        {"double comma", "7) A,,B", ",);", {"7", " A", "B"}},
        {"only separators", ",,;", ",);", {}},
        {"no separators in text", "abc", ",", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.text);
        s.setSeparators(c.seps);
        std::vector<std::string> got;
        while (String* t = s.nextToken()) got.emplace_back(t->text());
        EXPECT_EQ(got, c.want);
    }
}
