// CQvaneApp: the application object. It owns the current election and its count, and carries out
// the election commands — Load, Tally, Randomize — with their enabling rules and messages, the same
// for the console and the desktop program.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "election/Election.h"
#include "foundation/Context.h"
#include "foundation/Operations.h"
#include "tally/Count.h"

// Command numbers of the menu.
inline constexpr int ID_ELECTION_LOAD = 32773;
inline constexpr int ID_ELECTION_TALLY = 32774;
inline constexpr int ID_BALLOTS_RANDOMIZE = 32776;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;

// What the file-open dialog of Election > Load offers.
inline constexpr const char* kElectionFileName = "election.in";
inline constexpr const char* kElectionFileFilter =
    "Quorvane (*.in, *.ele) | *.in; *.ele |Other File (*.*) | *.* ||";

// The texts of the commands' message boxes.
inline constexpr const char* kLoadSuccessful = "Election load successful.";
inline constexpr const char* kLoadUnsuccessful =
    "Election load unsuccessful.\n See the file \"loadrep.out\"\n for the reasons.";
inline constexpr const char* kTallySuccessful =
    "Election tally successful.\n See the file \"election.out\"\n for the results.";
inline constexpr const char* kRandomizeSuccessful = "Ballot randomization successful.";
inline constexpr const char* kTallyNotCompleted =
    "The count was not completed: the operator stopped it.\n The reports show the rounds counted until then.";
inline constexpr const char* kLoadNoFolderText =
    "Election load unsuccessful.\n The folder of the election file cannot be opened,\n so no report was written.";
// Followed by who holds the lock, as its lock file says.
inline constexpr const char* kLoadFolderLockedText =
    "Election load refused.\n Another run is writing reports in the folder of this election file\n (its lock file \"quorvane.lock\" names %s).\n Try again when that run has ended.";

// Every command's reports are written through the context's ReportSet: each report goes to a
// temporary file and is put in place when the command ends (or, while reports are held, when
// commitReports() is called), so a report is always either the previous run's whole file or
// this run's. Load takes the lock of the report folder; it is held as long as the election.
class CQvaneApp {
public:
    // ops must outlive the application object.
    explicit CQvaneApp(Operations& ops);
    ~CQvaneApp();

    // Election > Load: asks for the election file, then loads it as loadElectionFile does.
    // A cancelled dialog still replaces the current election (by one not loaded) and returns
    // kLoadCancelled.
    LoadStatus loadElection();
    // Election > Load with the file already chosen: destroys the current election, makes a
    // new one whose reports go into the folder of the file, loads and verifies it, and shows
    // the outcome. Returns the load status (kLoadOk, kLoadCancelled when the operator stopped
    // the reading, or a failure).
    LoadStatus loadElectionFile(const std::string& path);
    // Election > Tally. Only when canTally().
    void tallyElection();
    // Ballots > Randomize. Only when canRandomize().
    void randomizeBallots();

    bool canTally() const;
    bool canRandomize() const;
    // Whether the command is enabled now (asked each time a menu is about to be shown).
    bool isEnabled(int command) const;

    Election* election() const { return election_.get(); }
    // The count of the current election: none before Election > Tally, and none once the
    // election is gone.
    Count* count() const { return count_.get(); }
    // What the count of the current election decided; empty (outcome kNotCounted) before it.
    const CountResult& result() const { return count_ ? count_->result() : notCounted_; }
    Context& context() { return context_; }

    // While held, the commands leave their reports in their temporary files; commitReports()
    // puts them all in place at once (talmorex-console holds them for its whole run).
    void holdReports(bool hold) { holdReports_ = hold; }
    // Puts the pending reports in place, tells the operator about every report that could not
    // be written whole, and returns their names (none: all was written).
    std::vector<std::string> commitReports();
    // Removes the pending reports' temporary files: the files at their names stay as they were.
    void discardReports();
    ReportSet& reports() { return context_.reports(); }

private:
    // Ends a command: tells the operator about the reports that failed while they were
    // written, and commits the reports unless they are held.
    void finishCommand();
    // The contest and the reports folder of the current election, for the commands' messages.
    MessageContext messageContext() const;

    // Destroys the current election; makes a new one in the context, its election.out the
    // context's report copy.
    void dropElection();
    void makeElection();
    // Points the report folder at the file's folder, makes the election, loads and verifies it.
    LoadStatus loadFile(const std::string& path);
    // The message that ends a load (none after a cancel), then the unwritable reports.
    void tellLoadOutcome(LoadStatus status);

    Operations& ops_;
    Context context_;
    bool holdReports_ = false;
    std::vector<std::string> told_;  // failures named already, since the last commit
    std::unique_ptr<Election> election_;
    std::unique_ptr<Count> count_;  // reads and changes *election_, so it goes first
    const CountResult notCounted_;
    std::filesystem::path electionFile_;  // of the current election; empty when none was read
};
