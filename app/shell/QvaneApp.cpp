// CQvaneApp: the election commands shared by the console and the desktop program.
#include "QvaneApp.h"

#include <filesystem>
#include <system_error>

#include "election/Randomize.h"
#include "foundation/Format.h"
#include "foundation/Operations.h"

CQvaneApp::CQvaneApp(Operations& ops)
    : ops_(ops), context_(ops, {}, ReportSet::Commit::kWhenAsked, ReportSet::Durability::kSynced) {}

CQvaneApp::~CQvaneApp() {
    count_.reset();
    election_.reset();
}

void CQvaneApp::dropElection() {
    context_.setReportCopy(nullptr);
    count_.reset();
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
    // The manifest of a count names the reports written from this load on.
    reports().startRun();
    electionFile_ = ec ? std::filesystem::path(path) : full;
    LoadStatus status = election_->load(path);
    if (status == kLoadOk && election_->verify() == 0) status = kLoadFailed;
    return status;
}

void CQvaneApp::tellLoadOutcome(LoadStatus status) {
    if (status == kLoadCancelled) {
        reports().unlockFolder();  // no election of that folder is loaded any more
        finishCommand();
        return;
    }
    if (status == kLoadOk)
        ops_.showMessage(kLoadSuccessful, MessageKind::kInformation, messageContext());
    else if (status == kLoadNoFolder)
        ops_.showMessage(kLoadNoFolderText, MessageKind::kWarning, messageContext());
    else if (status == kLoadFolderLocked)
        ops_.showMessage(format(kLoadFolderLockedText, election_->lockHolder.empty()
                                                           ? "another process"
                                                           : election_->lockHolder.c_str()),
                         MessageKind::kWarning, messageContext());
    else
        ops_.showMessage(kLoadUnsuccessful, MessageKind::kWarning, messageContext());
    election_->noteReportFile(election_->loadReport);
    election_->noteReportFile(election_->electionOut);
    finishCommand();
}

void CQvaneApp::tallyElection() {
    if (!canTally()) return;
    ops_.setWaitCursor();
    count_ = std::make_unique<Count>(*election_);
    (void)count_->tally();
    ops_.setArrowCursor();
    // The message is the same however the count ended; a count the operator stopped, or one
    // that stopped making progress, did not finish, and its box says so by its icon.
    bool finished = !count_->stopRequested && !count_->countStalled;
    ops_.showMessage(kTallySuccessful, finished ? MessageKind::kInformation : MessageKind::kWarning,
                     messageContext());
    if (count_->stopRequested)
        ops_.showMessage(kTallyNotCompleted, MessageKind::kWarning, messageContext());
    finishCommand();
}

void CQvaneApp::randomizeBallots() {
    if (!canRandomize()) return;
    ops_.setWaitCursor();
    randomizeStore(election_->ballots, election_->ballots.first(), election_->candidates);
    ops_.setArrowCursor();
    ops_.showMessage(kRandomizeSuccessful, MessageKind::kInformation, messageContext());
    election_->noteReportFile(election_->ballots.ballotOut);
    finishCommand();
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
        case ID_ELECTION_TALLY:
            return canTally();
        case ID_BALLOTS_RANDOMIZE:
            return canRandomize();
        default:
            return true;
    }
}

namespace {

bool holds(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

}  // namespace

void CQvaneApp::finishCommand() {
    // A report that failed while it was written is named at the end of the command that wrote
    // it; one that fails only when it is put in place, when the reports are committed.
    if (election_) {
        for (const std::string& name : election_->reportFailures) {
            if (holds(told_, name)) continue;
            ops_.showMessage(
                format(
                    "The report file \"%s\" could not be written.\n Check that the folder can be written and the disk is not full.",
                    name.c_str()),
                MessageKind::kCritical, messageContext());
            told_.push_back(name);
        }
        election_->reportFailures.clear();
    }
    if (!holdReports_) (void)commitReports();
}

std::vector<std::string> CQvaneApp::commitReports() {
    std::vector<std::string> failed = told_;
    for (const std::string& path : reports().commit()) {
        // The operator is told the report's name; its folder is that of the election file.
        const std::string name = std::filesystem::path(path).filename().string();
        if (holds(failed, name)) continue;
        ops_.showMessage(
            format(
                "The report file \"%s\" could not be written.\n Check that the folder can be written and the disk is not full.",
                name.c_str()),
            MessageKind::kCritical, messageContext());
        failed.push_back(name);
    }
    told_.clear();
    return failed;
}

void CQvaneApp::discardReports() {
    reports().discard();
    told_.clear();
}

MessageContext CQvaneApp::messageContext() const {
    MessageContext context;
    if (!election_ || electionFile_.empty()) return context;
    if (election_->titles.count() > 0) context.contest = election_->titles.at(0).text();
    if (context.contest.empty()) context.contest = electionFile_.filename().string();
    context.folder = context_.reportFolder().string();
    return context;
}
