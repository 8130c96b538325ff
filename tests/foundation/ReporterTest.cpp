// The reporter: warning and error messages, the silent code, the copy in election.out, the
// trailer and the timestamp.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/Clock.h"
#include "foundation/Context.h"
#include "foundation/ReportFile.h"
#include "foundation/Reporter.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"

namespace {

// Reports sent through a context are checked by what they leave behind: the messages that the
// scripted operations record, or the text in a file attached as the copy. The operations are
// declared before the context, because members are built in declaration order and the context is
// made from them. The timestamp and trailer are compared as whole strings, with the clock pinned
// by an environment variable.
class ReporterTest : public ::testing::Test {
protected:
    ScriptedOperations ops;
    Context context{ops};
};

// The codes sit on both sides of the boundaries: 4999 still warns, 5000 stops, 5001 alone shows
// nothing, and 20000 is an error again.
TEST_F(ReporterTest, CodesChooseWarningErrorOrSilence) {
    struct Case {
        const char* name;
        std::int16_t code;
        const char* want;  // nullptr: nothing shown
        MessageKind kind;  // the icon of the box
    } cases[] = {
        {"warning", 4999, "WARNING!:  (Code #4999).\nTitle list full\n", MessageKind::kWarning},
        {"error", 5000, "ERROR!  Stopping program.   (Code #5000).\nTitle list full\n",
         MessageKind::kCritical},
        {"silent", 5001, nullptr, MessageKind::kCritical},
        {"internal", 20000, "ERROR!  Stopping program.   (Code #20000).\nTitle list full\n",
         MessageKind::kCritical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one recorder, so messages pile up and only the growth since this point
        // belongs to the current case.
        std::size_t before = ops.messages().size();
        (void)report(context, c.code, "Title list full\n");
        if (c.want == nullptr) {
            EXPECT_EQ(ops.messages().size(), before);
        } else {
            ASSERT_EQ(ops.messages().size(), before + 1);
            EXPECT_EQ(ops.messages().back(), c.want);
            EXPECT_EQ(ops.messageKinds().back(), c.kind);
            EXPECT_TRUE(ops.messageContexts().back().contest.empty());
            EXPECT_TRUE(ops.messageContexts().back().folder.empty());
        }
    }
}

TEST_F(ReporterTest, TheCopyInTheResultsReportHoldsTheDetailTwice) {
    golden::TempDir dir;
    const std::string path = (dir.path() / "election.out").string();
    ReportFile out(path.c_str(), "wt");
    out.writeText("before\n");
    out.close();
    // The file is already closed here, so the report has to add to it without truncating it, or
    // "before" would be lost.
    context.setReportCopy(&out);
    (void)reportError(context, "Can't add string\n");
    out.close();
    EXPECT_EQ(
        golden::readFile(path),
        "before\nERROR!  Stopping program.   (Code #20000).\nCan't add string\nCan't add string\n");
}

TEST_F(ReporterTest, TrailerIsFiveLineFeedsTimestampProductAndRights) {
    // The expected time depends on the environment: 914239440 is 10581 days plus 41040 seconds,
    // which is 11:24 UTC.
    ASSERT_STREQ(std::getenv("SOURCE_DATE_EPOCH"), "914239440");
    EXPECT_EQ(timestamp(context.clock()), "Monday, December 21 1998, 11:24 AM\n");
    EXPECT_EQ(trailer(context.clock()),
              "\n\n\n\n\nMonday, December 21 1998, 11:24 AM\nQuorvane Lite Version 1.32\n"
              "Copyright (c) Quorvane developers. All rights reserved.\n");
}

}  // namespace
