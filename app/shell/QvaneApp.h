// CQvaneApp: the application object. It owns the current election and carries out the
// election commands — Load, Tally, Randomize — with their enabling rules and messages, the
// same for the console and the desktop program.
#pragma once

#include <filesystem>
#include <memory>

#include "election/Election.h"
#include "foundation/Context.h"

#include "foundation/Operations.h"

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
    Context& context() { return context_; }

private:
    // Tells the operator about every report file that could not be written.
    void warnAboutReports();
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
    std::unique_ptr<Election> election_;
    std::filesystem::path electionFile_;  // of the current election; empty when none was read
};
