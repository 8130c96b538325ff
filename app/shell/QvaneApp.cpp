// CQvaneApp: the election commands shared by the console and the desktop program.
#include "QvaneApp.h"

#include <filesystem>
#include <system_error>

#include "foundation/Format.h"
#include "foundation/Operations.h"
#include "reports/Randomize.h"

CQvaneApp::CQvaneApp(Operations& ops) : ops_(ops), context_(ops) {}

CQvaneApp::~CQvaneApp() { election_.reset(); }

void CQvaneApp::dropElection() {
    context_.setReportCopy(nullptr);
    election_.reset();
    electionFile_.clear();
}

void CQvaneApp::makeElection() {
    election_ = std::make_unique<Election>(context_);
    context_.setReportCopy(&election_->electionOut);
}

LoadStatus CQvaneApp::loadElection() {
    ops_.setWaitCursor();
    // The previous election is gone before the dialog shows, whatever the operator answers.
    dropElection();
    std::string path = kElectionFileName;
    LoadStatus status;
    if (ops_.chooseFileToOpen(kElectionFileName, kElectionFileFilter, path)) {
        status = loadFile(path);
    } else {
        // The empty load report of a cancelled load goes where the previous one went.
        makeElection();
        status = election_->loadCancelled();
    }
    ops_.setArrowCursor();
    tellLoadOutcome(status);
    return status;
}

LoadStatus CQvaneApp::loadElectionFile(const std::string& path) {
    ops_.setWaitCursor();
    dropElection();
    LoadStatus status = loadFile(path);
    ops_.setArrowCursor();
    tellLoadOutcome(status);
    return status;
}

LoadStatus CQvaneApp::loadFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    context_.setReportFolder(ec ? std::filesystem::path(path).parent_path() : full.parent_path());
    makeElection();
    electionFile_ = ec ? std::filesystem::path(path) : full;
    LoadStatus status = election_->load(path);
    if (status == kLoadOk && election_->verify() == 0) status = kLoadFailed;
    return status;
}

void CQvaneApp::tellLoadOutcome(LoadStatus status) {
    if (status == kLoadCancelled) return;
    if (status == kLoadOk)
        ops_.showMessage(kLoadSuccessful, MessageKind::kInformation, messageContext());
    else
        ops_.showMessage(kLoadUnsuccessful, MessageKind::kWarning, messageContext());
    election_->noteReportFile(election_->loadReport);
    election_->noteReportFile(election_->electionOut);
    warnAboutReports();
}

void CQvaneApp::tallyElection() {
    if (!canTally()) return;
    ops_.setWaitCursor();
    (void)election_->tally();
    ops_.setArrowCursor();
    // The message is the same however the count ended; a count the operator stopped, or one
    // that stopped making progress, did not finish, and its box says so by its icon.
    bool finished = election_->stopRequested == 0 && !election_->countStalled;
    ops_.showMessage(kTallySuccessful, finished ? MessageKind::kInformation : MessageKind::kWarning,
                     messageContext());
    warnAboutReports();
}

void CQvaneApp::randomizeBallots() {
    if (!canRandomize()) return;
    ops_.setWaitCursor();
    randomizeStore(election_->ballots, election_->ballots.first(), election_->candidates);
    ops_.setArrowCursor();
    ops_.showMessage(kRandomizeSuccessful, MessageKind::kInformation, messageContext());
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
        ops_.showMessage(format("The report file \"%s\" could not be written.\n Check that the folder can be written and the disk is not full.", name.c_str()),
                         MessageKind::kCritical, messageContext());
    election_->reportFailures.clear();
}

MessageContext CQvaneApp::messageContext() const {
    MessageContext context;
    if (!election_ || electionFile_.empty()) return context;
    if (election_->titles.count() > 0) context.contest = election_->titles.at(0).text();
    if (context.contest.empty()) context.contest = electionFile_.filename().string();
    context.folder = context_.reportFolder().string();
    return context;
}
