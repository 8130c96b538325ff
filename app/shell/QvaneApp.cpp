// CQvaneApp: the election commands shared by the console and the desktop program.
#include "QvaneApp.h"

#include "foundation/Format.h"
#include "foundation/Operations.h"
#include "foundation/Reporter.h"
#include "reports/Randomize.h"

CQvaneApp::CQvaneApp(Operations& ops) : ops_(ops) { setOperations(&ops_); }

CQvaneApp::~CQvaneApp() {
    setReportCopy(nullptr);
    election_.reset();
    setOperations(nullptr);
}

LoadStatus CQvaneApp::loadElection() {
    ops_.setWaitCursor();
    setReportCopy(nullptr);
    election_.reset();
    election_ = std::make_unique<Election>();
    setReportCopy(&election_->electionOut);
    LoadStatus status = election_->load();
    if (status == kLoadOk && election_->verify() == 0) status = kLoadFailed;
    ops_.setArrowCursor();
    if (status == kLoadOk)
        ops_.showMessage(kLoadSuccessful);
    else if (status != kLoadCancelled)
        ops_.showMessage(kLoadUnsuccessful);
    if (status != kLoadCancelled) {
        election_->noteReportFile(election_->loadReport);
        election_->noteReportFile(election_->electionOut);
        warnAboutReports();
    }
    return status;
}

void CQvaneApp::tallyElection() {
    if (!canTally()) return;
    ops_.setWaitCursor();
    (void)election_->tally();
    ops_.setArrowCursor();
    ops_.showMessage(kTallySuccessful);
    warnAboutReports();
}

void CQvaneApp::randomizeBallots() {
    if (!canRandomize()) return;
    ops_.setWaitCursor();
    randomizeStore(election_->ballots, election_->ballots.first(), election_->candidates);
    ops_.setArrowCursor();
    ops_.showMessage(kRandomizeSuccessful);
    election_->noteReportFile(election_->ballots.ballotOut);
    warnAboutReports();
}

bool CQvaneApp::canTally() const {
    return election_ && election_->loadOk == 1 && election_->tallyDone == 0;
}

bool CQvaneApp::canRandomize() const {
    if (!election_ || election_->loadOk != 1) return false;
    ElectionRules rules = election_->rules;
    return rules.surplusFractional == 0;
}

bool CQvaneApp::isEnabled(int command) const {
    switch (command) {
        case ID_ELECTION_TALLY: return canTally();
        case ID_BALLOTS_RANDOMIZE: return canRandomize();
        default: return true;
    }
}

void CQvaneApp::warnAboutReports() {
    for (const std::string& name : election_->reportFailures)
        ops_.showMessage(format("The report file \"%s\" could not be written.\n Check that the folder can be written and the disk is not full.", name.c_str()));
    election_->reportFailures.clear();
}
