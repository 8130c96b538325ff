// The result in the window after Election > Tally of the sample election (examples/sample.in:
// two seats, four rounds, fractional surpluses): the winners, the threshold and the outcome
// line; the round table, its sorting and copying; the bar chart of a chosen round, the flow of
// transfers; and the button that opens the reports folder.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "MainFrame.h"
#include "QtTestSupport.h"
#include "QvaneApp.h"
#include "ResultView.h"

// Catches the URLs the view hands to the desktop, in place of a file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The URL handler is connected by the slot's name as a string, so a rename compiles but the
    // folder test then catches nothing.
    void open(const QUrl& url) { urls << url; }
};

// QTest runs the private slots as tests, with init() before and cleanup() after each one, so no
// test sees another's folder, application or frame. Helpers stay under the plain private section,
// since a helper declared as a slot would be run as a test too.
class ResultViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tallyShowsTheWinnersThresholdAndOutcome();
    void roundTableHasAColumnPerRoundAndTheReportsTotals();
    void roundTableSortsWithThePilesLast();
    void copyGivesTheSelectedRowsAsTabSeparatedText();
    void barChartShowsTheChosenRound();
    void barChartMarksEachRoundsOwnThreshold();
    void flowChartDrawsEveryTransfer();
    void openReportsFolderHandsTheFolderToTheDesktop();
    void aSecondTallyReusesTheWindow();

private:
    void loadAndTally();
    // Null until the first tally, so what goes through view(), cellText() included, must come
    // after loadAndTally().
    CResultView* view() const { return frame_->resultView(); }
    // Reads through the table's own model, so a row number means the position currently displayed;
    // the sorting test depends on this to see the new order.
    QString cellText(int row, int column) const {
        QAbstractItemModel* m = view()->findChild<QTableView*>("roundTable")->model();
        return m->index(row, column).data().toString();
    }

    // Declared in order of dependence: the application is built on the operations, and the frame
    // on both. Members are destroyed in reverse, which matches cleanup().
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestOperations> ops_;
    std::unique_ptr<CQvaneApp> app_;
    std::unique_ptr<CMainFrame> frame_;
};

void ResultViewTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    ops_ = std::make_unique<TestOperations>();
    app_ = std::make_unique<CQvaneApp>(*ops_);
    frame_ = std::make_unique<CMainFrame>(*app_, *ops_);
    frame_->resize(1000, 760);
    frame_->show();
}

void ResultViewTest::cleanup() {
    // The frame goes first because it was built from the two objects after it, and the folder goes
    // last so that it exists for as long as they do.
    frame_.reset();
    app_.reset();
    ops_.reset();
    dir_.reset();
}

void ResultViewTest::loadAndTally() {
    // QUORVANE_EXAMPLES has to be a string literal set by the build, because it is joined to the
    // file name at compile time.
    QFile sample(QStringLiteral(QUORVANE_EXAMPLES "/sample.in"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    // The sample is copied so that the count works in the temporary folder, where the tests look
    // for election.out. The answer has to be queued before the load command is triggered, or the
    // file dialog finds an empty queue and reports Cancel.
    ops_->answerFile(writeText(*dir_, "election.in", sample.readAll()));
    frame_->findChild<QAction*>("actionLoad")->trigger();
    QVERIFY(view() == nullptr);  // nothing to show before the count
    // The view is checked right after trigger() with no waiting, so the whole count has to be done
    // when the command returns.
    frame_->findChild<QAction*>("actionTally")->trigger();
    QVERIFY(view() != nullptr);
}

void ResultViewTest::tallyShowsTheWinnersThresholdAndOutcome() {
    loadAndTally();
    // Widgets and actions are looked up by object name throughout these tests; a name changed in
    // the window makes findChild() return null here.
    auto* window = frame_->findChild<QMdiSubWindow*>("resultWindow");
    QVERIFY(window != nullptr);
    QCOMPARE(window->widget(), static_cast<QWidget*>(view()));
    QCOMPARE(window->windowTitle(), QString("Result: Sample City Council Election"));
    QCOMPARE(view()->findChild<QLabel*>("outcomeLabel")->text(),
             QString("ELECTION COUNT SUCCESSFULLY COMPLETED"));
    QCOMPARE(view()->findChild<QLabel*>("winnersLabel")->text(),
             QString("Elected: Alice Archer (Round 1), Carla Cruz (Round 4)"));
    QCOMPARE(view()->findChild<QLabel*>("thresholdLabel")->text(),
             QString("Threshold: 5 votes; 2 of 2 seats filled; 12 valid ballots"));
    // The outcome line is the one election.out ends the count with.
    QVERIFY(readText(*dir_, "election.out").contains("\nELECTION COUNT SUCCESSFULLY COMPLETED\n"));
}

void ResultViewTest::roundTableHasAColumnPerRoundAndTheReportsTotals() {
    loadAndTally();
    auto* table = view()->findChild<QTableView*>("roundTable");
    QAbstractItemModel* m = table->model();
    QCOMPARE(m->columnCount(), 6);  // candidate, four rounds, result
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers,
             QStringList({"Candidate", "Round 1", "Round 2", "Round 3", "Round 4", "Result"}));
    QCOMPARE(m->rowCount(), 6);  // four candidates, the exhausted pile, the total
    // The totals as election.out prints them.
    struct Row {
        int row;
        QStringList cells;
    };
    // Each round's column adds up to 12. In Round 2 Alice's 0.5 above the threshold of 5 moves on:
    // 0.2273 to Bruno, 0.1818 to Carla and 0.0909 to Dmitri. A defeated candidate keeps the votes
    // in the round of defeat and drops to zero in the next, as Dmitri does from 2.0909 to 0.
    const Row rows[] = {
        {0, {"Alice Archer", "5.5000", "5.0000", "5.0000", "5.0000", "elected in Round 1"}},
        {1, {"Bruno Baker", "2.5000", "2.7273", "2.8182", "0.0000", "defeated in Round 3"}},
        // Elected under the threshold: the seats left are filled by the candidates left.
        {2,
         {"Carla Cruz", "2.0000", "2.1818", "3.1818", "4.8182",
          "elected in Round 4 (the candidates left fill the open seats)"}},
        {3, {"Dmitri Dahl", "2.0000", "2.0909", "0.0000", "0.0000", "defeated in Round 2"}},
        {4, {"Exhausted ballots", "0.0000", "0.0000", "1.0000", "2.1818", ""}},
        {5, {"Total", "12.0000", "12.0000", "12.0000", "12.0000", ""}},
    };
    const QByteArray report = readText(*dir_, "election.out");
    for (const Row& r : rows) {
        QStringList got;
        for (int c = 0; c < m->columnCount(); ++c) got << cellText(r.row, c);
        QCOMPARE(got, r.cells);
    }
    // Every candidate's last total is in election.out's last round.
    const QByteArray last = report.mid(report.lastIndexOf("ROUND 4 --"));
    // The gain is 4.8182 - 3.1818 = 1.6364. The spaces are part of the match, so a change to the
    // report's column widths fails here.
    QVERIFY(last.contains(
        "Carla Cruz                     +1.6364         4.8182   ELECTED -- 4th round"));
}

void ResultViewTest::roundTableSortsWithThePilesLast() {
    loadAndTally();
    auto* table = view()->findChild<QTableView*>("roundTable");
    QVERIFY(table->isSortingEnabled());
    // Column 0 holds the names, so column 3 is Round 3. A plain descending sort would put Total
    // (12) first and the exhausted pile (1) above Dmitri (0); both must stay at the bottom in
    // either direction.
    table->sortByColumn(3, Qt::DescendingOrder);  // round 3, most votes first
    QStringList order;
    for (int r = 0; r < 6; ++r) order << cellText(r, 0);
    QCOMPARE(order, QStringList({"Alice Archer", "Carla Cruz", "Bruno Baker", "Dmitri Dahl",
                                 "Exhausted ballots", "Total"}));
    table->sortByColumn(3, Qt::AscendingOrder);
    order.clear();
    for (int r = 0; r < 6; ++r) order << cellText(r, 0);
    QCOMPARE(order, QStringList({"Dmitri Dahl", "Bruno Baker", "Carla Cruz", "Alice Archer",
                                 "Exhausted ballots", "Total"}));
}

void ResultViewTest::copyGivesTheSelectedRowsAsTabSeparatedText() {
    loadAndTally();
    auto* table = view()->findChild<QTableView*>("roundTable");
    table->selectRow(2);
    // Emptied first so that text left by an earlier copy cannot satisfy the comparison.
    QGuiApplication::clipboard()->clear();
    view()->findChild<QAction*>("copyAction")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("Candidate\tRound 1\tRound 2\tRound 3\tRound 4\tResult\n"
                     "Carla Cruz\t2.0000\t2.1818\t3.1818\t4.8182\telected in Round 4 (the "
                     "candidates left fill the open seats)\n"));
    // Ctrl+C in the table does the same.
    table->setFocus();
    table->selectRow(0);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    // Only the end is compared, as the heading line was checked in full above; a failure prints
    // the whole clipboard text.
    QVERIFY2(QGuiApplication::clipboard()->text().endsWith(
                 "Alice Archer\t5.5000\t5.0000\t5.0000\t5.0000\telected in Round 1\n"),
             qPrintable(QGuiApplication::clipboard()->text()));
}

void ResultViewTest::barChartShowsTheChosenRound() {
    loadAndTally();
    auto* chooser = view()->findChild<QComboBox*>("roundChooser");
    auto* bars = view()->findChild<CRoundBarChart*>("barChart");
    QCOMPARE(chooser->count(), 4);
    QCOMPARE(chooser->itemText(1),
             QString("Round 2: Alice Archer has been ELECTED -- transferring surplus votes"));
    QCOMPARE(bars->roundIndex(), 3);  // the last round first
    // Round 4 leaves out Bruno Baker and Dmitri Dahl, defeated in earlier rounds.
    QCOMPARE(bars->shown(), (std::vector<int>{0, 2}));
    // A winner of an earlier round is not marked as elected again.
    QCOMPARE(bars->accessibleDescription(),
             QString("Alice Archer 5.0000 elected earlier; Carla Cruz 4.8182 elected"));
    // Choosing an entry has to update the chart by itself. Indexes count from zero, so 1 is Round
    // 2, where Dmitri still has votes and all four candidates are shown.
    chooser->setCurrentIndex(1);
    QCOMPARE(bars->roundIndex(), 1);
    QCOMPARE(bars->shown(), (std::vector<int>{0, 1, 2, 3}));
    QCOMPARE(bars->accessibleName(), QString("Votes in Round 2"));
    QVERIFY(bars->accessibleDescription().contains("Dmitri Dahl 2.0909"));
    // The chart is painted: the threshold line is red.
    const QImage image = bars->grab().toImage();
    // The match is exact, so at least one pixel must carry the pure line colour; blended edge
    // pixels do not count. The search stops at the first hit.
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x)
            red = image.pixelColor(x, y) == QColor(0xb7, 0x1c, 0x1c);
    QVERIFY(red);
}

// Under a threshold recomputed every round the line marks the chosen round's; otherwise the
// count's one threshold in every round.
void ResultViewTest::barChartMarksEachRoundsOwnThreshold() {
    // Built by hand, without a frame or a count, so that the two rounds can have different
    // thresholds. The result is declared before the chart, which is given a pointer to it, and so
    // outlives it.
    CountResult result;
    result.threshold.value = 6.5L;
    result.rounds.resize(2);
    result.rounds[0].number = 1;
    result.rounds[0].threshold = 6.5L;
    result.rounds[1].number = 2;
    result.rounds[1].threshold = 5.5L;
    CRoundBarChart chart;
    for (bool perRound : {true, false}) {
        result.thresholdPerRound = perRound;
        // Round index 1 tells the two modes apart: 5.5 from the round itself, or 6.5 from the
        // whole count. Index 0 gives 6.5 either way.
        chart.setRound(&result, 1);
        QCOMPARE(static_cast<double>(chart.threshold()), perRound ? 5.5 : 6.5);
        chart.setRound(&result, 0);
        QCOMPARE(static_cast<double>(chart.threshold()), 6.5);
    }
}

void ResultViewTest::flowChartDrawsEveryTransfer() {
    loadAndTally();
    auto* flow = view()->findChild<CTransferFlowChart*>("flowChart");
    int transfers = 0;
    for (const ResultRound& round : view()->result().rounds)
        transfers += static_cast<int>(round.transfers.size());
    // Keeps the next comparison from passing as 0 == 0, with no transfers counted and no bands
    // drawn.
    QVERIFY(transfers >= 3);
    QCOMPARE(flow->bandCount(), transfers);
    QVERIFY(!flow->accessibleName().isEmpty());
}

void ResultViewTest::openReportsFolderHandsTheFolderToTheDesktop() {
    loadAndTally();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTest::mouseClick(view()->findChild<QToolButton*>("openReportsFolderButton"), Qt::LeftButton);
    // Removed before the checks, because a failing QCOMPARE returns at once and would leave the
    // handler pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls.size(), 1);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which makes two spellings of the same folder differ.
    QCOMPARE(QFileInfo(catcher.urls.front().toLocalFile()).canonicalFilePath(),
             QFileInfo(dir_->path()).canonicalFilePath());
}

void ResultViewTest::aSecondTallyReusesTheWindow() {
    loadAndTally();
    CResultView* first = view();
    frame_->findChild<QAction*>("actionTally")->trigger();
    QCOMPARE(frame_->mdiArea()->subWindowList().size(), 1);
    // The same pointer shows that the existing view was filled again, not replaced by a new one in
    // the same window.
    QCOMPARE(view(), first);
    QCOMPARE(view()->findChild<QLabel*>("winnersLabel")->text(),
             QString("Elected: Alice Archer (Round 1), Carla Cruz (Round 4)"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because classes with Q_OBJECT are defined in this source file, not in a header.
QTEST_MAIN(ResultViewTest)
#include "ResultViewTest.moc"
