// The commands' message boxes: the system's text, the icon of its kind (information when the
// command did what was asked, warning when it did not), and the contest and reports folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QvaneApp.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"

namespace fs = std::filesystem;

namespace {

// Four ballots, one seat: Ben and Cy tie for last, which the operator must break.
constexpr const char* kTie =
    ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n.CANDIDATE C, \"Cy\"\n"
    "1) A\n2) A\n3) B\n4) C\n";

// One message box a case expects. The box at the same position in the run must match its text,
// kind and contest.
struct Shown {
    std::string text;
    MessageKind kind;
    std::string contest;
    bool folderIsTheElections;  // the folder named is the election file's
};

// One run of the commands against a scripted operator. The boxes in want must appear in that order
// with none added, so an empty want means the run shows nothing.
struct Case {
    const char* name;
    std::string election;  // written to sub/election.in
    enum Answer { kChoose, kStop, kCancelFile } answer;
    bool randomize;
    std::vector<Shown> want;
};

// Returns the process to the folder it was in when the object was made, even if an ASSERT leaves
// the test early. The destructor takes an error code so that a failed change does not throw.
class KeepWorkingFolder {
public:
    KeepWorkingFolder() : saved_(fs::current_path()) {}
    ~KeepWorkingFolder() {
        std::error_code ec;
        fs::current_path(saved_, ec);
    }

private:
    fs::path saved_;
};

TEST(QvaneAppMessages, KindAndContextFollowTheOutcome) {
    // The tie is what separates the cases: a chosen candidate ends in an information box, while a
    // stop turns the same tally text into a warning and adds kTallyNotCompleted after it.
    const Case cases[] = {
        {"counted, titled",
         std::string(".TITLE City Council\n.TITLE Second line\n") + kTie,
         Case::kChoose,
         false,
         {{kLoadSuccessful, MessageKind::kInformation, "City Council", true},
          {kTallySuccessful, MessageKind::kInformation, "City Council", true}}},
        {"untitled: the file names the contest",
         kTie,
         Case::kChoose,
         false,
         {{kLoadSuccessful, MessageKind::kInformation, "election.in", true},
          {kTallySuccessful, MessageKind::kInformation, "election.in", true}}},
        {"stopped by the operator",
         kTie,
         Case::kStop,
         false,
         {{kLoadSuccessful, MessageKind::kInformation, "election.in", true},
          {kTallySuccessful, MessageKind::kWarning, "election.in", true},
          {kTallyNotCompleted, MessageKind::kWarning, "election.in", true}}},
        {"load failed",
         ".TITLE Broken\n.NO-SUCH-DIRECTIVE\n",
         Case::kChoose,
         false,
         {{kLoadUnsuccessful, MessageKind::kWarning, "Broken", true}}},
        {"randomized",
         std::string(".SURPLUS RANDOM\n") + kTie,
         Case::kChoose,
         true,
         {{kLoadSuccessful, MessageKind::kInformation, "election.in", true},
          {kRandomizeSuccessful, MessageKind::kInformation, "election.in", true},
          {kTallySuccessful, MessageKind::kInformation, "election.in", true}}},
        {"cancelled file dialog", kTie, Case::kCancelFile, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        golden::TempDir dir;
        fs::create_directory(dir.path() / "sub");
        golden::writeFile(dir.path() / "sub" / "election.in", c.election);
        // Declared after dir, so it is destroyed first and the process has left the temporary
        // folder before that folder is deleted.
        KeepWorkingFolder keep;
        fs::current_path(dir.path());
        ScriptedOperations ops;
        if (c.answer == Case::kCancelFile)
            ops.cancelFile();
        else
            ops.answerFile("sub/election.in");
        if (c.answer == Case::kChoose) ops.answerTie(0);
        if (c.answer == Case::kStop) ops.stopAtTie();
        {
            CQvaneApp app(ops);
            (void)app.loadElection();
            if (c.randomize) app.randomizeBallots();
            // Called even after a failed load or a cancelled dialog. Those cases expect one box
            // and none, so a tally without a loaded election must show nothing.
            app.tallyElection();
        }
        // A failed load never reaches the tie, which leaves its scripted answer unused, so that
        // case skips the check. The empty test comes first because back() needs an element.
        if (c.want.empty() || c.want.back().text != kLoadUnsuccessful) ops.expectAllUsed();
        // Must stop the test on a mismatch, since the loop below indexes the recorded boxes by
        // positions in want.
        ASSERT_EQ(ops.messages().size(), c.want.size());
        const std::string folder = fs::canonical(dir.path() / "sub").string();
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ops.messages()[i], c.want[i].text);
            EXPECT_EQ(ops.messageKinds()[i], c.want[i].kind);
            EXPECT_EQ(ops.messageContexts()[i].contest, c.want[i].contest);
            // A relative folder resolves against the working folder, which is still dir here
            // because keep is in scope. Both sides are canonical, so symbolic links in the
            // temporary path make no difference.
            EXPECT_EQ(fs::weakly_canonical(ops.messageContexts()[i].folder).string(), folder);
        }
    }
}

// The shell owns the count of its current election: none before Tally, the result of the
// count after it, and none again once another election is loaded.
TEST(QvaneAppCount, TheResultBelongsToTheCurrentElection) {
    golden::TempDir dir;
    golden::writeFile(dir.path() / "election.in", kTie);
    ScriptedOperations ops;
    ops.answerTie(0);
    CQvaneApp app(ops);
    ASSERT_EQ(app.loadElectionFile((dir.path() / "election.in").string()), kLoadOk);
    EXPECT_EQ(app.count(), nullptr);
    EXPECT_EQ(app.result().outcome, CountOutcome::kNotCounted);
    app.tallyElection();
    ASSERT_NE(app.count(), nullptr);
    // Compares addresses: the count must refer to the very election the app holds, not an equal
    // copy.
    EXPECT_EQ(&app.count()->election(), app.election());
    EXPECT_FALSE(app.count()->stopRequested);
    EXPECT_EQ(app.count()->numElected, 1);
    EXPECT_EQ(app.result().outcome, CountOutcome::kCompleted);
    ASSERT_EQ(app.result().winners.size(), 1u);
    // A winner is an index into candidates, not a name. Each ballot ranks one candidate, so
    // nothing transfers and Ann's 2 votes stay ahead of 1 and 1.
    EXPECT_EQ(app.result().candidates[static_cast<std::size_t>(app.result().winners[0])].name,
              "Ann");
    EXPECT_FALSE(app.canTally());
    // Loading the same file again is enough to drop the finished count and make tallying possible
    // again.
    ASSERT_EQ(app.loadElectionFile((dir.path() / "election.in").string()), kLoadOk);
    EXPECT_EQ(app.count(), nullptr);
    EXPECT_EQ(app.result().outcome, CountOutcome::kNotCounted);
    EXPECT_TRUE(app.canTally());
    ops.expectAllUsed();
}

}  // namespace
