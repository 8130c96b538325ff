// Election: construction with the default rules, the election's words, and verification.
#include "election/Election.h"

#include <cctype>
#include <cstring>

#include "election/DoubleEntry.h"
#include "foundation/Format.h"
#include "foundation/Reporter.h"

// Sets up an election ready for loading, supplies its threshold and round words, gives the verdict
// on double entry and collects the names of reports that failed. The constructor ties the
// candidates and ballots to this election and joins its report files to the context's report set,
// so the context must outlive it. Verification writes its verdict to loadrep.out and then closes
// it, so it comes after everything else meant for that report.
Election::Election(Context& context) : context_(&context) {
    candidates.setOwner(this);
    ballots.setOwner(this);
    electionOut.setName(context.reportPath("election.out"));
    loadReport.setName(context.reportPath("loadrep.out"));
    ballots.ballotOut.setName(context.reportPath("ballot.out"));
    for (ReportFile* file : {&electionOut, &transferOut, &loadReport, &ballots.ballotOut})
        file->setReportSet(&context.reports());
    ballotSeparators.assign(kDefaultBallotSeparators);
    rules = ElectionRules{};
    ballots.sorted = false;
    (void)candidates.append("CAND_NULL", "NULL_CANDIDATE", CAND_NULL);
    (void)candidates.append("CAND_EXHAUSTED", "EXHAUSTED BALLOTS", CAND_EXHAUSTED);
    (void)candidates.append("CAND_INVALID", "INVALID BALLOTS", CAND_INVALID);
    (void)candidates.append("CAND_NOTA", "\"NONE OF THE ABOVE\"", CAND_NOTA);
}

Election::~Election() {
    // The context outlives the election and would keep a pointer to a destroyed file. A copy
    // target that is some other file is left alone.
    if (context_->reportCopy() == &electionOut) context_->setReportCopy(nullptr);
    electionOut.release();
    transferOut.release();
    loadReport.release();
}

const char* Election::termText(int which, int style, int plural) {
    // The word is copied afresh, cut to 31 characters if longer, so the case changes below never
    // touch the rules' own text.
    if (which == 0)
        std::snprintf(termBuffer_, sizeof termBuffer_, "%s", rules.quotaWord);
    else if (which == 1)
        std::snprintf(termBuffer_, sizeof termBuffer_, "%s", rules.roundWord);
    std::size_t n = std::strlen(termBuffer_);
    if (style == 0) {
        for (std::size_t i = 0; i < n; ++i)
            termBuffer_[i] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(termBuffer_[i])));
    } else if (style == 1 || style == 2) {
        for (std::size_t i = 0; i < n; ++i)
            termBuffer_[i] =
                static_cast<char>(std::tolower(static_cast<unsigned char>(termBuffer_[i])));
        // The whole word is already lower case here, so "ROUND" becomes "round" and then "Round";
        // an empty word has no first letter to raise.
        if (style == 2 && n > 0)
            termBuffer_[0] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(termBuffer_[0])));
    }
    // The "s" needs room for itself and the ending zero: a word of 30 characters still gets it,
    // one of 31 stays as it is.
    if (plural == 1 && n + 1 < sizeof termBuffer_) {
        termBuffer_[n] = 's';
        termBuffer_[n + 1] = '\0';
    }
    return termBuffer_;
}

bool Election::verify() {
    if (ballots.doubleEntry) {
        // The total includes mismatches counted while the ballots were compared, so one of those
        // is enough to fail the load.
        long n = countVerificationErrors(ballots, rules, loadReport);
        if (n > 0) {
            loadReport.writeText(format("\nBallot Verification Failed: %ld error(s) found.\n", n));
            loadOk = false;
            discardTestReports();
        } else {
            loadReport.writeText("\nBallot Verification Successful.\n");
            loadOk = true;
        }
    } else {
        loadOk = true;
    }
    loadReport.close();
    return loadOk;
}

void Election::noteReportFile(const ReportFile& file) {
    if (!file.failed()) return;
    // The operator is told the report's name; its folder is that of the election file.
    const std::string name = std::filesystem::path(file.name()).filename().string();
    // Each name is kept once, in the order of first failure, however often the same report is
    // noted.
    for (const std::string& failed : reportFailures)
        if (failed == name) return;
    reportFailures.push_back(name);
}
