// The main frame driven through its menu commands: the enabling of Tally and Randomize in each
// state, the load messages, a tie decided or stopped in the real candidate-selection dialog, a
// cancel in the progress window during a read, the busy cursor and the command guard.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "MainFrame.h"
#include "QtTestSupport.h"
#include "QvaneApp.h"
#include "ToolkitSettings.h"

namespace {

// The common start of the test elections, one to elect from three candidates; each test adds its
// ballots. It must stay above kTie and kPlain, since these constants are built in the order in
// which they stand and both copy from it.
const QByteArray kHeader =
    ".ELECT 1\n.CANDIDATE A, \"Ann\"\n.CANDIDATE B, \"Ben\"\n.CANDIDATE C, \"Cy\"\n";
// Ann 2, Ben 1, Cy 1: no one reaches the threshold of 3 and Ben and Cy tie for last in the
// first round, where the previous-round method has nothing to look at, so the operator decides.
const QByteArray kTie = kHeader + "1) A\n2) A\n3) B\n4) C\n";
// Ann has 3 of the 5 first choices and wins without a tie, so a count of this file never opens the
// candidate dialog. No surplus rule is named, which leaves the default, a fractional one.
const QByteArray kPlain = kHeader + "1) A\n2) A\n3) A\n4) B, C\n5) C\n";

// These texts are compared whole with what the frame shows, line breaks and leading spaces
// included.
const char* kLoadOkText = "Election load successful.";
const char* kLoadFailedText =
    "Election load unsuccessful.\n See the file \"loadrep.out\"\n for the reasons.";
const char* kTallyDone =
    "Election tally successful.\n See the file \"election.out\"\n for the results.";
// The closing newline is part of the text, because its length is used to cut out exactly what
// follows the line in election.out.
const char* kStopped = "ELECTION NOT COMPLETED -- STOPPED BY USER\n";

}  // namespace

// QtTest calls init and cleanup around every test and every data row, so each one starts with a
// fresh folder, app and frame. initTestCase runs once before them all.
class FrameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmptyWithItsMenusAndStatusBar();
    void statusPaneShowsPromptsAndReady();
    void enablingFollowsTheElection_data();
    void enablingFollowsTheElection();
    void cancelledLoadDiscardsThePreviousElection();
    void loadShowsItsMessage_data();
    void loadShowsItsMessage();
    void fileNamedAtStartIsLoadedWithoutTheDialog();
    void tieIsAnsweredInTheDialog_data();
    void tieIsAnsweredInTheDialog();
    void escapeInProgressWindowCancelsTheRead();
    void commandShutsOffTheFrameAndShowsBusyCursor();
    void documentKeysOpenNothing();
    void profileHoldsOnlyToolkitSettings();
    void everyShownTextIsInTheTranslationTemplate();

private:
    // Gives null for a name the frame does not have. One test uses that to prove that a command is
    // absent; elsewhere the action has to exist.
    QAction* action(const char* name) const { return frame_->findChild<QAction*>(name); }
    // Shows the menu the way the operator opens it, so the enabling is asked afresh.
    bool enabledInMenu(const char* menuName, const char* actionName);
    // The answer is queued before the command is triggered, since the file dialog is asked for
    // during the trigger. The whole load has ended when this returns, so callers can check
    // messages and reports straight away.
    void load(const QByteArray& text) {
        ops_->answerFile(writeText(*dir_, "election.in", text));
        action("actionLoad")->trigger();
    }

    // The order of these members counts: they are destroyed from the bottom up, so the frame goes
    // before the app and the operations it was given, and the folder goes after all three.
    std::filesystem::path start_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestOperations> ops_;
    std::unique_ptr<CQvaneApp> app_;
    std::unique_ptr<CMainFrame> frame_;
};

void FrameTest::initTestCase() {
    // Sends QStandardPaths to its test locations, away from the settings of the user who runs the
    // tests.
    QStandardPaths::setTestModeEnabled(true);
    start_ = std::filesystem::current_path();
}

void FrameTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Built from the bottom up: the app is given the operations, and the frame is given both.
    ops_ = std::make_unique<TestOperations>();
    app_ = std::make_unique<CQvaneApp>(*ops_);
    frame_ = std::make_unique<CMainFrame>(*app_, *ops_);
    frame_->show();
}

void FrameTest::cleanup() {
    // Both checks come before ops_ is released. One catches a file dialog that no test had
    // planned, the other an answer that was queued but never asked for.
    QVERIFY2(!ops_->unscripted, "file dialog asked without an answer");
    QVERIFY2(!ops_->filesLeft(), "file-dialog answers left over");
    // Released in the reverse of the order in init, so nothing outlives an object it refers to.
    frame_.reset();
    app_.reset();
    ops_.reset();
    // The commands find the election's folder by path: the working folder never moves.
    QCOMPARE(QString::fromStdString(std::filesystem::current_path().string()),
             QString::fromStdString(start_.string()));
    // The folder goes last, when no frame or app is left that could still use files in it.
    dir_.reset();
}

bool FrameTest::enabledInMenu(const char* menuName, const char* actionName) {
    auto* menu = frame_->findChild<QMenu*>(menuName);
    // A menu that cannot be found reads as disabled, so a caller that expects true will notice.
    if (menu == nullptr) return false;
    // popup() shows the menu and returns at once, where exec() would wait for a choice. The state
    // has to be read while the menu is open and before hide().
    menu->popup(frame_->mapToGlobal(QPoint(0, 0)));
    bool enabled = action(actionName)->isEnabled();
    menu->hide();
    return enabled;
}

void FrameTest::startsEmptyWithItsMenusAndStatusBar() {
    QCOMPARE(frame_->windowTitle(), QString("Quorvane Lite"));
    QStringList menus;
    // Whole lists are compared, so an added, missing or moved entry fails as well as a changed
    // text. The & marks the mnemonic letter.
    for (QAction* a : frame_->menuBar()->actions()) menus << a->text();
    QCOMPARE(menus, QStringList({"&File", "&Election", "&Ballots", "&Help"}));
    // Gives the item texts of a menu in their order. The menu must exist, since the pointer is
    // used unchecked.
    auto texts = [](QMenu* menu) {
        QStringList items;
        for (QAction* a : menu->actions()) items << a->text();
        return items;
    };
    QCOMPARE(texts(frame_->findChild<QMenu*>("fileMenu")), QStringList({"E&xit"}));
    QCOMPARE(texts(frame_->findChild<QMenu*>("electionMenu")), QStringList({"&Load", "&Tally"}));
    QCOMPARE(texts(frame_->findChild<QMenu*>("ballotsMenu")), QStringList({"&Randomize"}));
    QCOMPARE(texts(frame_->findChild<QMenu*>("helpMenu")), QStringList({"&About Quorvane..."}));
    // The election commands have no accelerator, and the document type's New, Open, Save and
    // Print, which had nothing to show, are not offered at all.
    QVERIFY(action("actionLoad")->shortcut().isEmpty());
    QVERIFY(action("actionTally")->shortcut().isEmpty());
    for (const char* gone : {"actionNew", "actionOpen", "actionSave", "actionPrint"})
        QVERIFY2(action(gone) == nullptr, gone);

    // The area for document windows is there but starts with none open.
    QVERIFY(frame_->mdiArea()->subWindowList().isEmpty());
    QCOMPARE(frame_->findChild<QLabel*>("messagePane")->text(), QString("Ready"));
    QStringList panes;
    for (const char* name : {"capIndicator", "numIndicator", "scrlIndicator"})
        panes << frame_->findChild<QLabel*>(name)->text();
    // Only the texts of the panes are compared; whether the keys are on depends on the keyboard of
    // the moment.
    QCOMPARE(panes, QStringList({"CAP", "NUM", "SCRL"}));
}

void FrameTest::statusPaneShowsPromptsAndReady() {
    auto* pane = frame_->findChild<QLabel*>("messagePane");
    // What each command does when its item is highlighted, and "Ready" when the highlight
    // leaves it.
    const struct {
        const char* action;
        const char* tip;
    } tips[] = {
        {"actionExit", "Quit the application; prompts to save documents"},
        {"actionLoad", "Read and check an election file; the reports go into its folder"},
        {"actionTally", "Count the loaded election and write the results reports"},
        {"actionRandomize", "Put the ballots into random order and write ballot.out"},
        {"actionAbout", "Display program information, version number and copyright"},
    };
    // showStatusText sends the frame the same status-tip event that highlighting the item would.
    // The event with an empty tip stands for the highlight leaving, and the pane must then fall
    // back to "Ready" and not go blank.
    for (const auto& t : tips) {
        action(t.action)->showStatusText(frame_.get());
        QCOMPARE(pane->text(), QString(t.tip));
        QApplication::sendEvent(frame_.get(), new QStatusTipEvent(QString()));
        QCOMPARE(pane->text(), QString("Ready"));
    }
    // No command of any menu is without one.
    for (QMenu* menu : frame_->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->menu() == nullptr)
                QVERIFY2(!a->statusTip().isEmpty(), qPrintable(a->objectName()));
}

// The column "count" says whether to tally before looking; "tally" and "randomize" are the states
// expected at the end.
void FrameTest::enablingFollowsTheElection_data() {
    QTest::addColumn<QByteArray>("file");  // empty: Cancel in the file dialog
    QTest::addColumn<bool>("count");
    QTest::addColumn<bool>("tally");
    QTest::addColumn<bool>("randomize");
    QTest::newRow("cancelled load") << QByteArray() << false << false << false;
    QTest::newRow("failed load") << QByteArray(kHeader + ".NO-SUCH-DIRECTIVE\n1) A\n") << false
                                 << false << false;
    // Z is not among the candidates A, B and C, so the only ballot is invalid and there is nothing
    // to count.
    QTest::newRow("no valid ballots") << QByteArray(kHeader + "1) Z\n") << false << false << false;
    QTest::newRow("loaded, fractional surplus") << kPlain << false << true << false;
    // Randomize is of use only where a surplus is moved as whole ballots, so the order of the
    // ballots matters. The rule can be named directly, as here, or come with a preset, as in the
    // next row.
    QTest::newRow("loaded, whole-ballot surplus")
        << QByteArray(".SURPLUS RANDOM EVERY-NTH-CAMBRIDGE\n" + kPlain) << false << true << true;
    QTest::newRow("loaded, Cambridge preset")
        << QByteArray(".COMPLY-WITH CAMBRIDGE\n" + kPlain) << false << true << true;
    // After a count Tally goes off until the next load, while Randomize keeps following the
    // surplus rule alone.
    QTest::newRow("counted, fractional surplus") << kPlain << true << false << false;
    QTest::newRow("counted, whole-ballot surplus")
        << QByteArray(".SURPLUS RANDOM\n" + kPlain) << true << false << true;
}

void FrameTest::enablingFollowsTheElection() {
    QFETCH(QByteArray, file);
    QFETCH(bool, count);
    QFETCH(bool, tally);
    QFETCH(bool, randomize);
    // Checked before the load, so that any command found enabled later must have been enabled by
    // it.
    QVERIFY(!enabledInMenu("electionMenu", "actionTally"));  // empty, as started
    QVERIFY(!enabledInMenu("ballotsMenu", "actionRandomize"));

    // An empty file stands for Cancel, so nothing is written and the queued answer is a refusal.
    if (file.isEmpty()) {
        ops_->cancelFile();
        action("actionLoad")->trigger();
    } else {
        load(file);
    }
    if (count) {
        QVERIFY(enabledInMenu("electionMenu", "actionTally"));
        action("actionTally")->trigger();
        // The load message is already in the list, so only the last entry belongs to the tally.
        QCOMPARE(ops_->messages.back(), std::string(kTallyDone));
    }
    QCOMPARE(enabledInMenu("electionMenu", "actionTally"), tally);
    QCOMPARE(enabledInMenu("ballotsMenu", "actionRandomize"), randomize);
    // These three do not depend on an election and must stay available in each row, even after a
    // failed or cancelled load.
    for (const char* always : {"actionLoad", "actionExit", "actionAbout"})
        QVERIFY2(action(always)->isEnabled(), always);

    if (randomize) {
        // Emptied so that the comparison below covers the messages of this command alone.
        ops_->messages.clear();
        action("actionRandomize")->trigger();
        QCOMPARE(ops_->messages, std::vector<std::string>{"Ballot randomization successful."});
        QVERIFY(!readText(*dir_, "ballot.out").isEmpty());
        QVERIFY(enabledInMenu("ballotsMenu", "actionRandomize"));  // may be chosen again
    }
}

void FrameTest::cancelledLoadDiscardsThePreviousElection() {
    // A good election first, with Tally enabled, so that the second load has something to lose.
    load(kPlain);
    QVERIFY(enabledInMenu("electionMenu", "actionTally"));
    ops_->messages.clear();

    ops_->cancelFile();
    action("actionLoad")->trigger();
    // Cancelling is the operator's own wish, so it is not reported by a message.
    QVERIFY(ops_->messages.empty());
    // An election object is still there after the cancel, but it is marked as not loaded. Code
    // that asks about the election must look at loadOk and not just at the pointer.
    QVERIFY(app_->election() != nullptr);
    QCOMPARE(app_->election()->loadOk, 0);
    QVERIFY(!enabledInMenu("electionMenu", "actionTally"));
    QVERIFY(!enabledInMenu("ballotsMenu", "actionRandomize"));
}

void FrameTest::loadShowsItsMessage_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("inLoadReport");
    QTest::newRow("successful") << kPlain << QString(kLoadOkText) << QByteArray("election.in");
    // The misspelt ".ELEC" follows a good header. The box gives only the general message, and the
    // word itself is found in loadrep.out.
    QTest::newRow("word not recognised")
        << QByteArray(kHeader + ".ELEC 2\n1) A\n") << QString(kLoadFailedText)
        << QByteArray("did not recognize a word or term:  \".ELEC\"\n");
}

void FrameTest::loadShowsItsMessage() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QByteArray, inLoadReport);
    load(file);
    // Comparing the whole list also proves that the load shows one message and no more.
    QCOMPARE(ops_->messages, std::vector<std::string>{message.toStdString()});
    // The file dialog offered the default name and both filters.
    QCOMPARE(ops_->askedName, std::string("election.in"));
    // The filter was recorded in the form the app passes on, so it goes through the same
    // conversion as in the real dialog before it is compared.
    QCOMPARE(qtFileFilter(ops_->askedFilter), QString("Quorvane (*.in *.ele);;Other File (*)"));
    // On failure the whole report is printed, as the missing text alone would not tell what went
    // wrong.
    QVERIFY2(readText(*dir_, "loadrep.out").contains(inLoadReport),
             readText(*dir_, "loadrep.out").constData());
}

// A file named on the command line is loaded without the file dialog, with the same message
// and the same enabling as a file chosen there.
void FrameTest::fileNamedAtStartIsLoadedWithoutTheDialog() {
    // No dialog answer is queued, so if the dialog were asked for after all, cleanup would fail as
    // well. The file has a name other than the default to show that the given path is the one
    // used.
    frame_->loadElectionFile(writeText(*dir_, "named.in", kPlain));
    QCOMPARE(ops_->messages, std::vector<std::string>{kLoadOkText});
    QCOMPARE(ops_->askedName, std::string());  // the dialog was never shown
    QVERIFY(enabledInMenu("electionMenu", "actionTally"));
    QVERIFY(readText(*dir_, "loadrep.out").contains("named.in"));
    // The single message carries a context with the folder of the reports, given as a canonical
    // path.
    QCOMPARE(ops_->contexts.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(ops_->contexts[0].folder), QDir(dir_->path()).canonicalPath());
}

// The column "defeatedFirst" names the candidate who must go out in round 2. Ben stands in the
// first row and Cy in the second, so the key presses decide between them.
void FrameTest::tieIsAnsweredInTheDialog_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("defeatedFirst");  // empty: the count was stopped
    QTest::newRow("Enter picks the first row") << "enter" << QByteArray("Ben");
    QTest::newRow("Down then Enter picks the second row") << "down enter" << QByteArray("Cy");
    QTest::newRow("Esc stops the tally") << "escape" << QByteArray();
    QTest::newRow("Stop Tally button") << "stop" << QByteArray();
    QTest::newRow("close box") << "close" << QByteArray();
}

void FrameTest::tieIsAnsweredInTheDialog() {
    QFETCH(QString, answer);
    QFETCH(QByteArray, defeatedFirst);
    load(kTie);
    // Drops the load message, so the lists compared later hold only what the tally shows.
    ops_->messages.clear();

    QStringList rows;
    QString info;
    bool infoReadOnly = false;
    QString focus;
    // Set before the tally is triggered, because that call stays inside the dialog until this
    // handler has answered it.
    whenModalOpens([&](QWidget* dialog) {
        rows.clear();
        auto* list = dialog->findChild<QListWidget*>("candidateList");
        if (list != nullptr) {
            for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
            // The number of the current row is added as a last entry, so one comparison covers the
            // rows, their order and the selection: Ben, Cy, "0".
            rows << QString::number(list->currentRow());
        }
        if (auto* edit = dialog->findChild<QPlainTextEdit*>("infoText")) {
            info = edit->toPlainText();
            infoReadOnly = edit->isReadOnly();
        }
        focus = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        if (answer == "stop")
            QTest::mouseClick(dialog->findChild<QPushButton*>("stopTallyButton"), Qt::LeftButton);
        else if (answer == "close")
            dialog->close();
        else
            // Every key goes where the operator's would: to the widget with the focus.
            for (const QString& key : answer.split(' '))
                pressKey(dialog, key == "down"    ? Qt::Key_Down
                                 : key == "enter" ? Qt::Key_Return
                                                  : Qt::Key_Escape);
    });
    // Runs the whole count, including the dialog and the writing of election.out, before it
    // returns.
    action("actionTally")->trigger();

    // The caller's order with the votes of the count, first row selected.
    QCOMPARE(rows, QStringList({"Ben \u2014 1 vote", "Cy \u2014 1 vote", "0"}));
    QCOMPARE(focus, QString("candidateList"));
    QVERIFY(infoReadOnly);
    QVERIFY2(info.contains("PREVIOUS ROUND TIEBREAKING METHOD\n"), qPrintable(info));
    // The text box must not show the carriage returns of the CR LF line ends.
    QVERIFY(!info.contains('\r'));
    // A stopped count says so after the tally's message.
    if (defeatedFirst.isEmpty())
        QCOMPARE(ops_->messages, (std::vector<std::string>{kTallyDone, kTallyNotCompleted}));
    else
        QCOMPARE(ops_->messages, std::vector<std::string>{kTallyDone});
    // Holds for a stopped count too: the election has to be loaded again before another tally.
    QVERIFY(!enabledInMenu("electionMenu", "actionTally"));

    QByteArray out = readText(*dir_, "election.out");
    if (defeatedFirst.isEmpty()) {
        // The stopped line is the last line before the trailer.
        qsizetype at = out.lastIndexOf(kStopped);
        // lastIndexOf gives -1 if the line is missing; the position is checked first because the
        // cut below would otherwise start at a wrong place.
        QVERIFY2(at >= 0, out.constData());
        // Everything after the stopped line must equal the trailer exactly, so no result can
        // follow it.
        QCOMPARE(
            out.mid(at + qsizetype(strlen(kStopped))),
            QByteArray("\n\n\n\n\nMonday, December 21 1998, 11:24 AM\nQuorvane Lite Version 1.32\n"
                       "Copyright (c) Quorvane developers. All rights reserved.\n"));
        // The tie comes up in the first round, so a stop there must leave no trace of a second
        // one.
        QVERIFY(!out.contains("ROUND 2"));
    } else {
        QVERIFY(!out.contains(kStopped));
        // The row picked in the dialog has to reach the count: "enter" must defeat Ben and "down
        // enter" must defeat Cy.
        QVERIFY2(out.contains("ROUND 2 -- " + defeatedFirst + " has been DEFEATED"),
                 out.constData());
    }
}

void FrameTest::escapeInProgressWindowCancelsTheRead() {
    QByteArray text = kHeader;
    // With 120 ballots the read is far from done at the first redraw, so the cancel really
    // interrupts it.
    for (int i = 1; i <= 120; ++i) text += QByteArray::number(i) + ") A, B\n";
    // The first chance for window events comes when the count is redrawn at 50.
    QString countWhenCancelled;
    bool windowGone = false;
    QPointer<QWidget> window;
    // A timer of 0 fires as soon as events are next handled, which during the load is at that
    // first redraw. It is set before load(), which does not return until the read is over.
    QTimer::singleShot(0, [&] {
        window = QApplication::activeModalWidget();
        if (window == nullptr || window->objectName() != "progressDialog") return;
        countWhenCancelled = window->findChild<QLabel*>("progressCount")->text();
        QTest::keyClick(window, Qt::Key_Escape);
        // The key may delete the window at once, so the QPointer is asked for null before it is
        // used.
        windowGone = window == nullptr || !window->isVisible();
    });
    load(text);
    // Shows that the handler ran and found the progress window, and that the cancel came at ballot
    // 50. If the handler had left early, the text would be empty.
    QCOMPARE(countWhenCancelled, QString("    50"));
    QVERIFY(windowGone);
    // Like a cancel in the file dialog, a cancelled read shows no message. The only record of it
    // is the line in loadrep.out.
    QVERIFY(ops_->messages.empty());
    QVERIFY(
        readText(*dir_, "loadrep.out").contains("Program aborted by user while reading ballots."));
    QVERIFY(!enabledInMenu("electionMenu", "actionTally"));
}

void FrameTest::commandShutsOffTheFrameAndShowsBusyCursor() {
    // Each flag starts at the opposite of what is expected, so the test cannot pass if the hook
    // below never runs.
    bool menuBarEnabled = true, aboutEnabled = true, running = false;
    int asked = 0;
    // The hook runs while Load is waiting for its file name, that is, in the middle of a command.
    ops_->whileFileDialogOpen = [&] {
        if (++asked > 1) return;  // a second Load must not get this far
        menuBarEnabled = frame_->menuBar()->isEnabled();
        aboutEnabled = action("actionAbout")->isEnabled();
        running = frame_->commandRunning();
        // Commands started now must not run.
        frame_->loadElection();
        frame_->showAbout();
    };
    load(kPlain);
    QVERIFY(running);
    QVERIFY(!menuBarEnabled);
    QVERIFY(!aboutEnabled);
    // The second Load was turned away before its file dialog; otherwise the hook would have been
    // entered twice.
    QCOMPARE(asked, 1);
    QVERIFY(frame_->mdiArea()->subWindowList().isEmpty());
    QCOMPARE(ops_->cursorAtFileDialog, Qt::WaitCursor);
    // No override cursor may be left behind, so each one set for a command has to be taken off
    // again. The menu bar and the running flag are checked for the same reason.
    QVERIFY(QApplication::overrideCursor() == nullptr);  // the arrow again afterwards
    QVERIFY(frame_->menuBar()->isEnabled());
    QVERIFY(!frame_->commandRunning());
    // One message means that one load ran: the second attempt neither loaded nor complained.
    QCOMPARE(ops_->messages, std::vector<std::string>{kLoadOkText});
}

void FrameTest::documentKeysOpenNothing() {
    // Shortcuts reach only an active window. Without this wait the keys could be lost and the test
    // would pass without having tried anything.
    QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
    for (Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S, Qt::Key_P})
        QTest::keyClick(frame_.get(), key, Qt::ControlModifier);
    // No blank window that could be taken for a report, no dialog, the title unchanged.
    QVERIFY(frame_->mdiArea()->subWindowList().isEmpty());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(frame_->windowTitle(), QString("Quorvane Lite"));
    QVERIFY(!ops_->unscripted);
    // A normal load at the end shows that the keys did not leave the frame stuck in a command or
    // waiting for a document.
    load(kPlain);
    QCOMPARE(ops_->messages, std::vector<std::string>{kLoadOkText});
}

void FrameTest::profileHoldsOnlyToolkitSettings() {
    ToolkitSettings settings;
    // Adding a file that is already in the list moves it to the front and does not repeat it.
    // After a, b, a the list is a, b, which is checked below as File1 and File2 with no File3.
    settings.addRecentFile("/elections/a.in");
    settings.addRecentFile("/elections/b.in");
    settings.addRecentFile("/elections/a.in");
    settings.save();
    QVERIFY(ToolkitSettings::fileName().endsWith("/TALMOREX.INI"));
    // A frame started now reads the list, and writes it back as it closes.
    frame_.reset();
    frame_ = std::make_unique<CMainFrame>(*app_, *ops_);
    // A loaded election file must not get into the recent list, so File3 has to be missing even
    // after this load.
    load(kPlain);
    // close() returns true only if the frame accepts it, and accepting is when the settings are
    // written.
    QVERIFY(frame_->close());

    QSettings ini(ToolkitSettings::fileName(), QSettings::IniFormat);
    // The file is read with plain QSettings and not through ToolkitSettings, so what is checked is
    // what really stands in it. A third group would mean that something else is being stored.
    QCOMPARE(ini.childGroups(), QStringList({"Recent File List", "Settings"}));
    QCOMPARE(ini.value("Recent File List/File1").toString(), QString("/elections/a.in"));
    QCOMPARE(ini.value("Recent File List/File2").toString(), QString("/elections/b.in"));
    QVERIFY(!ini.contains("Recent File List/File3"));
    QCOMPARE(ini.value("Settings/PreviewPages").toInt(), 1);
    // Taken away so that frames made later do not start with this list.
    QFile::remove(ToolkitSettings::fileName());
}

// The translation template made at build time holds the texts of the menus, the status tips
// and the dialogs, each wrapped for translation where it is shown.
void FrameTest::everyShownTextIsInTheTranslationTemplate() {
#ifndef TALMOREX_TS
    QSKIP("built without Qt's lupdate");
#else
    // TALMOREX_TS is set by the build and holds the path of the template file.
    QFile ts(TALMOREX_TS);
    QVERIFY2(ts.open(QIODevice::ReadOnly), TALMOREX_TS);
    const QByteArray text = ts.readAll();
    QStringList shown;
    // Menu titles, item texts and status tips are read from the live frame, so a new command is
    // covered without a change here.
    for (const char* name : {"fileMenu", "electionMenu", "ballotsMenu", "helpMenu"}) {
        auto* menu = frame_->findChild<QMenu*>(name);
        shown << menu->title();
        for (QAction* a : menu->actions()) shown << a->text() << a->statusTip();
    }
    for (const char* pane : {"messagePane", "capIndicator", "numIndicator", "scrlIndicator"})
        shown << frame_->findChild<QLabel*>(pane)->text();
    shown << frame_->windowTitle();
    // These texts belong to dialogs that are not open now, so they are listed by hand and must be
    // kept in step with them. "%1" and "%p" are placeholders and stand in the template unfilled.
    for (const char* s :
         {"Select Candidates", "&Candidates To Choose From:", "&Informational Text:", "&Stop Tally",
          "Progress", "&Cancel", "Ballot lines read:", "%p% of the file read", "About Quorvane",
          "Contest: %1", "Reports folder: %1"})
        shown << s;
    for (const QString& s : shown) {
        // The template is XML, so each text is escaped before the search: "&Load" is looked for as
        // "&amp;Load". With the source tags around it, only a whole entry matches and not a part
        // of a longer one.
        QByteArray source = "<source>" + s.toHtmlEscaped().toUtf8() + "</source>";
        // An apostrophe has two escaped spellings; this turns the numeric one into the named one
        // that is searched for.
        source.replace("&#x27;", "&apos;");
        QVERIFY2(text.contains(source), qPrintable(s));
    }
#endif
}

// Runs the tests under a QApplication, which must exist before init creates the first frame.
QTEST_MAIN(FrameTest)
#include "FrameTest.moc"
