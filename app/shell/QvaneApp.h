// CQvaneApp: the application object. It owns the current election and carries out the
// election commands — Load, Tally, Randomize — with their enabling rules and messages, the
// same for the console and the desktop program.
#pragma once

#include <memory>

#include "election/Election.h"

class Operations;

// Command numbers of the menu.
inline constexpr int ID_ELECTION_LOAD = 32773;
inline constexpr int ID_ELECTION_TALLY = 32774;
inline constexpr int ID_BALLOTS_RANDOMIZE = 32776;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;

// The texts of the commands' message boxes.
inline constexpr const char* kLoadSuccessful = "Election load successful.";
inline constexpr const char* kLoadUnsuccessful =
    "Election load unsuccessful.\n See the file \"loadrep.out\"\n for the reasons.";
inline constexpr const char* kTallySuccessful =
    "Election tally successful.\n See the file \"election.out\"\n for the results.";
inline constexpr const char* kRandomizeSuccessful = "Ballot randomization successful.";

class CQvaneApp {
public:
    explicit CQvaneApp(Operations& ops);
    ~CQvaneApp();

    // Election > Load: destroys the current election, makes a new one and loads it. Returns
    // the load status (kLoadOk, kLoadCancelled, or a failure).
    LoadStatus loadElection();
    // Election > Tally. Only when canTally().
    void tallyElection();
    // Ballots > Randomize. Only when canRandomize().
    void randomizeBallots();

    bool canTally() const;
    bool canRandomize() const;
    // Whether the command is enabled now (asked each time a menu is about to be shown).
    bool isEnabled(int command) const;

    Election* election() const { return election_.get(); }

private:
    // Tells the operator about every report file that could not be written.
    void warnAboutReports();

    Operations& ops_;
    std::unique_ptr<Election> election_;
};
