// The count: the first count of first preferences, then one round after another until a
// decision names nobody or the operator stops it; the transfer report around it.
#include <string>
#include <thread>

#include "election/RankingWalk.h"
#include "foundation/BlockedSignals.h"
#include "foundation/Context.h"
#include "foundation/Format.h"
#include "foundation/ReportFile.h"
#include "foundation/Reporter.h"
#include "reports/AuditJson.h"
#include "reports/FinalPiles.h"
#include "reports/Manifest.h"
#include "reports/ResultsCsv.h"
#include "reports/ResultsHtml.h"
#include "reports/ResultsJson.h"
#include "reports/TabularReport.h"
#include "tally/Count.h"
#include "tally/PileWalk.h"
#include "tally/RoundRecord.h"

namespace {

// The totals of the round closed last, as the count result holds them.
void recordTotals(const Count& count, TabularReport& report, int column) {
    const ResultRound& round = count.result().rounds.back();
    const int n = static_cast<int>(round.candidates.size());
    for (int i = 0; i < n; ++i)
        report.recordTotal(i, column, round.candidates[static_cast<std::size_t>(i)].total);
    report.recordTotal(n, column, round.exhausted);
    if (count.result().thresholdPerRound) report.recordHalf(column, round.continuingVotes / 2);
}

// A count result of at least this many figures of a candidate in a round has its
// results.json and results.csv made on a thread of their own.
constexpr std::size_t kTextThreadFrom = 10000;

// The texts of results.json and results.csv. For a long count they are made on a thread of
// their own while the reports written before them are made; the count result does not change
// any more meanwhile.
class ResultTexts {
public:
    ResultTexts(const CountResult& result, const Clock& clock) {
        // The helper only formats; an interrupt is taken by the thread that writes the
        // reports. Without a helper, the texts are made here.
        if (result.candidates.size() * result.rounds.size() >= kTextThreadFrom &&
            startWithoutSignals(thread_, [this, &result, &clock] { make(result, clock); }))
            return;
        make(result, clock);
    }
    ~ResultTexts() { wait(); }
    ResultTexts(const ResultTexts&) = delete;
    ResultTexts& operator=(const ResultTexts&) = delete;

    const std::string& json() {
        wait();
        return json_;
    }
    const std::string& csv() {
        wait();
        return csv_;
    }

private:
    void make(const CountResult& result, const Clock& clock) {
        json_ = resultsJsonText(result, clock);
        csv_ = resultsCsvText(result);
    }
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

    std::string json_;
    std::string csv_;
    std::thread thread_;
};

// tabrpt.out's text, made for a long count on a thread of its own while the page is written,
// and waited for when this ends. The thread reads the election, which nothing else reads or
// changes meanwhile. Without a thread, the text is made when it is written.
class TabularText {
public:
    TabularText(TabularReport& report, int rounds, bool ownThread) {
        // The helper only formats; an interrupt is taken by the thread that writes the reports.
        if (ownThread)
            (void)startWithoutSignals(thread_, [&report, rounds] { report.makeText(rounds); });
    }
    ~TabularText() {
        if (thread_.joinable()) thread_.join();
    }
    TabularText(const TabularText&) = delete;
    TabularText& operator=(const TabularText&) = delete;

private:
    std::thread thread_;
};

}  // namespace

std::int16_t Count::tally() {
    std::int16_t result = 1;
    election_.countStarted = true;
    const int n = election_.candidates.realCount();
    choiceBuffer.assign(static_cast<std::size_t>(election_.candidates.count()) + 1, 0);
    for (auto& m : groupMemory) m = 0;
    tieDrawState = election_.rules.tieSeed;
    tieDraws = 0;
    tieNotes.assign(static_cast<std::size_t>(election_.candidates.count()), std::string());
    TabularReport report(n + 2, n + 2, election_.candidates, election_);

    election_.transferOut.setName(election_.context().reportPath("transfer.out"));
    (void)election_.transferOut.open("wt");
    election_.transferOut.writeText("TRANSFER REPORT\n");
    // From here on until the count ends, the report's texts follow the move lines in order.
    if (moveLines == nullptr)
        moveLines = std::make_unique<MoveLines>(election_.candidates, election_.transferOut);
    linesFollowOn = true;
    (void)election_.electionOut.open("at");
    countRecorder.begin(election_);

    Candidate* action = countFirstPreferences();
    writeActionText(action);
    report.recordAction(1, action);
    countRecorder.noteDecision(action);
    recordTotals(*this, report, 0);

    // Every round either changes a candidate's status or passes on a candidate's ballots
    // (which happens once per candidate), so a count that goes on longer than this has
    // stopped making progress.
    const int roundLimit = 2 * n + 4;
    while (action != nullptr && !stopRequested) {
        electedThisRound = 0;
        const std::int16_t r = currentRound();
        if (r > roundLimit) {
            countStalled = true;
            break;
        }
        writeTransferText(format("\n%s %d\n\n", election_.termText(1, 0, 0), r));
        tieText.clear();
        action = transferRound(action);
        writeActionText(action);
        report.recordAction(r, action);
        countRecorder.noteDecision(action);
        recordTotals(*this, report, r - 1);
    }
    election_.tallyDone = 1;

    CountOutcome outcome;
    if (countStalled) {
        outcome = CountOutcome::kStalled;
        election_.electionOut.writeText(
            "\nELECTION NOT COMPLETED -- THE COUNT STOPPED MAKING PROGRESS\n");
        (void)reportError(election_.context(),
                          "The count stopped making progress in Election::tally() !!!\n");
        result = 0;
    } else if (numElected == election_.rules.numToElect) {
        outcome = CountOutcome::kCompleted;
        election_.electionOut.writeText("\nELECTION COUNT SUCCESSFULLY COMPLETED\n");
    } else if (stopRequested) {
        outcome = CountOutcome::kStoppedByOperator;
        election_.electionOut.writeText("\nELECTION NOT COMPLETED -- STOPPED BY USER\n");
    } else if (numElected < election_.rules.numToElect) {
        outcome = CountOutcome::kCouldNotElectEnough;
        election_.electionOut.writeText(
            "\nELECTION COMPLETE -- BUT COULD NOT ELECT ENOUGH CANDIDATES\n");
    } else {
        outcome = CountOutcome::kTooManyElected;
        (void)reportError(election_.context(),
                          "numElected > numToElect in Election::tally() !!!\n");
        result = 0;
    }
    countRecorder.finish(election_, outcome);
    const std::string closing = trailer(election_.context().clock());
    election_.electionOut.writeText(closing);
    election_.electionOut.close();
    writeMoveLines();
    linesFollowOn = false;
    election_.transferOut.writeText(closing);
    election_.transferOut.close();

    // The reports after the count are opened in the order the manifest names them, and the
    // page is written first: for a count of many candidates and rounds it is by far the
    // largest, and the texts of tabrpt.out, results.json and results.csv are made on threads
    // of their own meanwhile.
    const CountResult& counted = countRecorder.result();
    ResultTexts texts(counted, election_.context().clock());
    report.openFile();
    const bool pilesWritten = !election_.writeFinalPiles || writePilesFile(election_);
    ReportFile json(election_.context().reportPath("results.json").c_str());
    ReportFile csv(election_.context().reportPath("results.csv").c_str());
    for (ReportFile* file : {&json, &csv}) {
        file->setReportSet(&election_.context().reports());
        (void)file->open("wt");
    }
    const int rounds = lastRound != nullptr ? lastRound->roundNumber : 0;
    bool htmlWritten = false;
    {
        // The page is made from the count result alone, so the election is the thread's.
        const TabularText tabular(
            report, rounds, counted.candidates.size() * counted.rounds.size() >= kTextThreadFrom);
        htmlWritten = writeResultsHtml(counted, election_.context());
    }
    report.writeTabularReport(rounds);
    json.writeText(texts.json());
    json.close();
    csv.writeText(texts.csv());
    csv.close();
    election_.noteReportFile(election_.electionOut);
    election_.noteReportFile(election_.transferOut);
    election_.noteReportFile(report.file());
    if (!pilesWritten) election_.reportFailures.push_back("finpiles.out");
    // The machine-readable results and the page for people, from the count result alone.
    if (json.failed()) election_.reportFailures.push_back("results.json");
    if (csv.failed()) election_.reportFailures.push_back("results.csv");
    if (!htmlWritten) election_.reportFailures.push_back("results.html");
    if (!writeAuditJson(counted, election_.context()))
        election_.reportFailures.push_back("audit.json");
    // The manifest comes last of all: it names every report written before it.
    if (!writeManifest(counted, election_.context()))
        election_.reportFailures.push_back("manifest.sha256");
    return result;
}

Candidate* Count::countFirstPreferences() {
    std::uint8_t* list = choiceBuffer.data();
    // The rules, read once: the loop runs for every ballot.
    const bool skipDuplicates = election_.rules.duplicatesSkipped;
    const bool splitTies = election_.rules.duplicatesAllowed;
    // Only a count that elects on reaching the threshold has anything to do on a receipt.
    const bool receipts = election_.rules.stopOnThreshold;
    const BallotStore& store = election_.ballots;
    const Ballot* head = store.first();
    for (BallotNumber n = head != nullptr ? BallotStore::numberOf(head) : 0, following; n != 0;
         n = following) {
        Ballot* b = store.at(n);
        following = b->nextInStore;
        // A ballot whose line was invalid counts for nobody, whatever it ranked before the
        // fault: it goes to the invalid pile.
        if (b->lineStatus == kLoadInvalidBallot) {
            addBallot(*b, n, election_.candidates.get(CAND_INVALID));
            if (receipts) noteReceipt(*b, election_.candidates.get(CAND_INVALID));
            continue;
        }
        int k = rankingwalk::findCurrentChoice(*b, rankings_, election_.candidates, list);
        if (k > 1 && skipDuplicates)
            k = rankingwalk::nextGroup(*b, rankings_, election_.candidates, election_.rules, list);
        if (splitTies && k > 1) {
            splitBallot(n, list, k);
            continue;
        }
        // A valid ballot that names no continuing candidate (every choice it makes is an
        // excluded candidate) counts toward the threshold like every valid ballot, so it is
        // shown where it is: exhausted from the first count.
        int to = k >= 1 ? static_cast<int>(list[0]) : static_cast<int>(CAND_EXHAUSTED);
        Candidate& c = election_.candidates.get(to);
        addBallot(*b, n, c);
        if (receipts) noteReceipt(*b, c);
    }
    checkInitialDrop();
    Candidate* action = decideNextAction();
    closeRound("Tally of 1st place votes", roundNote.text());
    return action;
}

Candidate* Count::transferRound(Candidate* action) {
    int count = 0;
    for (Candidate* c = action; c != nullptr; c = c->nextInAction) {
        if (election_.rules.surplusFractional) {
            const long double factor = transferFactor(*c);
            cutSurplus = c->votes - election_.threshold;
            cutVotes = c->votes != 0 ? c->votes : 1.0L;
            count += transferPileFractional(*c, factor);
        } else {
            count += transferWhole(*c);
        }
        c->setTransferred();
    }
    if (count == 1)
        writeTransferText(format("\n1 ballot transferred this %s\n", election_.termText(1, 1, 0)));
    else
        writeTransferText(
            format("\n%d ballots transferred this %s\n", count, election_.termText(1, 1, 0)));
    countRecorder.noteBallotsMoved(count);
    const std::string carriedOut(actionText.view());
    Candidate* next = decideNextAction();
    closeRound(carriedOut.c_str(), roundNote.text());
    return next;
}
