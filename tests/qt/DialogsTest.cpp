// The dialogs and boxes of the desktop program on their own: the progress window's count and
// cancel, the candidate-selection dialog's rows, answers and text, the message box, the
// file-open dialog with its filters, and the About box.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "AboutDialog.h"
#include "QtOperations.h"
#include "QtProgressDialog.h"
#include "QtTestSupport.h"
#include "SelectCandidatesDialog.h"

// QtTest runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without that ending then runs once for each row of it.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void progressShowsTheCountEveryFiftySteps();
    void progressCancel_data();
    void progressCancel();
    void selection_data();
    void selection();
    void selectionLabelsHaveMnemonics();
    void selectionShowsPromptAndTextWithItsLineBreaks();
    void selectionWithoutCandidatesFails();
    void messageBoxIsModalOkOnlyWithItsKindsIcon_data();
    void messageBoxIsModalOkOnlyWithItsKindsIcon();
    void fileFilterInQtNotation();
    void fileDialogOffersDefaultNameAndFilters_data();
    void fileDialogOffersDefaultNameAndFilters();
    void aboutBox();
};

namespace {

// Needs a window on show, because window() is null before show() and after a cancel. The text
// comes back with its padding, so 50 reads as four spaces and "50".
QString countOf(const CProgressDialog& progress) {
    return progress.window()->findChild<QLabel*>("progressCount")->text();
}

}  // namespace

void DialogsTest::progressShowsTheCountEveryFiftySteps() {
    QtOperations ops;
    std::unique_ptr<ProgressDialog> created = ops.createProgressDialog("Reading in ballots...", 50);
    // The factory returns the toolkit-free base class. The window, the shown state and the byte
    // share are checked through the Qt class behind it.
    auto* progress = dynamic_cast<CProgressDialog*>(created.get());
    QVERIFY(progress != nullptr);
    // Creating the dialog must not put anything on the screen yet; the widget comes with show().
    QVERIFY(progress->window() == nullptr);  // no window before show
    progress->show();
    QVERIFY(progress->isShown());
    QVERIFY(progress->window()->isVisible());
    // Either way of being modal will do, as long as the window blocks input to others.
    QVERIFY(progress->window()->isModal() || progress->window()->windowModality() != Qt::NonModal);
    QCOMPARE(progress->window()->windowTitle(), QString("Progress"));
    QCOMPARE(progress->window()->findChild<QLabel*>("progressText")->text(),
             QString("Reading in ballots..."));
    QCOMPARE(countOf(*progress), QString("     0"));
    auto* bar = progress->window()->findChild<QProgressBar*>("progressBar");
    QVERIFY(bar != nullptr);
    QCOMPARE(bar->maximum(), 0);  // no share of the file known yet: a busy bar
    // These 49 steps stop one short of the refresh interval of 50, so the count on show must still
    // be 0.
    for (int i = 0; i < 49; ++i) progress->step();
    QCOMPARE(countOf(*progress), QString("     0"));
    // The share of the file read is shown with the count, every fifty steps.
    progress->setBytes(1234, 4936);
    // This is step 50, which redraws both count and bar. 1234 of 4936 bytes is exactly a quarter,
    // so the bar reads 25 of 100.
    progress->step();
    QCOMPARE(countOf(*progress), QString("    50"));
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 25);
    QCOMPARE(bar->text(), QString("25% of the file read"));
    // The new share of 100% is stored at once, but step 51 is no multiple of fifty and so the bar
    // keeps its old value.
    progress->setBytes(4936, 4936);
    progress->step();
    QCOMPARE(bar->value(), 25);  // not before the next refresh
    // 51 steps are done; 48 more make 99, and the single step after them is number 100, which
    // brings the stored share of 100% into view.
    for (int i = 0; i < 48; ++i) progress->step();
    progress->step();
    QCOMPARE(countOf(*progress), QString("   100"));
    QCOMPARE(bar->value(), 100);
    // Steps 101 to 150 show that the refresh keeps its rhythm beyond the second one.
    for (int i = 0; i < 49; ++i) progress->step();
    progress->step();
    QCOMPARE(countOf(*progress), QString("   150"));

    // A QPointer turns null when its widget is deleted, so the check after close() holds whether
    // the window was deleted or only hidden.
    QPointer<QWidget> window = progress->window();
    progress->close();
    QVERIFY(!progress->isShown());
    QVERIFY(window == nullptr || !window->isVisible());
    // Closing from the program at the end of a read is not a cancel; only the operator's ways out
    // set that flag, as progressCancel shows.
    QVERIFY(!progress->wasCancelled());
    progress->close();  // harmless
    QVERIFY(!progress->wasCancelled());
}

// The three ways in which an operator can leave the window must all end in the same state.
void DialogsTest::progressCancel_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
    QTest::newRow("Cancel button") << "button";
}

void DialogsTest::progressCancel() {
    QFETCH(QString, how);
    CProgressDialog progress("Reading in ballots...", 50, nullptr);
    progress.show();
    // Held by QPointer because the cancel may delete the window while the test still refers to it.
    QPointer<QWidget> window = progress.window();
    auto* cancel = window->findChild<QPushButton*>("cancelButton");
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->text(), QString("&Cancel"));
    if (how == "close") {
        window->close();
    } else if (how == "button") {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else {
        // Any value of "how" other than close and button ends here, which in the table is the Esc
        // row.
        QTest::keyClick(window, Qt::Key_Escape);
    }
    QVERIFY(progress.wasCancelled());
    QVERIFY(!progress.isShown());
    // The dialog lets go of its window as part of the cancel, so no caller can reach it
    // afterwards, even if the widget itself is deleted later.
    QVERIFY(progress.window() == nullptr);
    QVERIFY(window == nullptr || !window->isVisible());  // gone at once
    progress.close();
    // No step was made before the cancel, so this one alone gives the count of 1. It also shows
    // that close() and step() work without a window and leave the cancelled flag set.
    progress.step();  // counting goes on without a window
    QVERIFY(progress.wasCancelled());
    QCOMPARE(progress.stepCount(), 1);
}

// The column "result" is the dialog code returned to the caller. The column "chosen" is the
// candidate's own index, not the row number, and is -1 when the operator stops.
void DialogsTest::selection_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("chosen");
    // Rows: Zed (index 9), Amy (index 5), Amy (index 7) — the caller's order, not alphabetical.
    QTest::newRow("Enter at once picks row 0") << "enter" << kDialogOk << 9;
    QTest::newRow("Down, Enter picks row 1") << "down enter" << kDialogOk << 5;
    // Rows 1 and 2 both read Amy, so an answer looked up by name would give 5. Only the row leads
    // to 7.
    QTest::newRow("same name, row decides") << "down down enter" << kDialogOk << 7;
    QTest::newRow("Esc is Stop Tally") << "escape" << kDialogCancel << -1;
    QTest::newRow("Stop Tally button") << "stop" << kDialogCancel << -1;
    QTest::newRow("OK button") << "ok" << kDialogOk << 9;
    QTest::newRow("close box") << "close" << kDialogCancel << -1;
}

void DialogsTest::selection() {
    QFETCH(QString, keys);
    QFETCH(int, result);
    QFETCH(int, chosen);
    CandidateSelection selection;
    selection.prompt = "Choose the candidate to defeat.";
    // The indexes are out of order and differ from the rows, so mixing up the two shows at once.
    // The votes cover both forms of printing: 3.0 appears as "3" and 2.5 as "2.5000".
    selection.candidates = {{9, "Zed", 3.0L}, {5, "Amy", 2.5L}, {7, "Amy", 2.0L}};
    selection.infoText = "one\r\ntwo";
    QStringList rows;
    QString title, okText, stopText, focus;
    bool okDefault = false;
    // The handler has to be in place before selectCandidate is called, since that call does not
    // return until the dialog is answered. What the dialog shows is copied into locals and
    // compared after the call, when the dialog is no longer needed.
    whenModalOpens([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // Asked before any key or click, so this is the focus the dialog opens with. The key rows
        // depend on it being the list.
        focus = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
        auto* list = dialog->findChild<QListWidget*>("candidateList");
        for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
        auto* ok = dialog->findChild<QPushButton*>("okButton");
        auto* stop = dialog->findChild<QPushButton*>("stopTallyButton");
        okText = ok->text();
        okDefault = ok->isDefault();
        stopText = stop->text();
        if (keys == "stop")
            QTest::mouseClick(stop, Qt::LeftButton);
        else if (keys == "ok")
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (keys == "close")
            dialog->close();
        else
            // The list has the focus: the arrow keys move its selection, and Enter ends at
            // the default button.
            for (const QString& key : keys.split(' '))
                pressKey(dialog, key == "down"    ? Qt::Key_Down
                                 : key == "enter" ? Qt::Key_Return
                                                  : Qt::Key_Escape);
    });
    QtOperations ops;
    // Starts at a value that is neither an index nor -1, so a call that leaves it alone cannot
    // pass for a stop.
    int index = -2;
    QCOMPARE(ops.selectCandidate(selection, index), result);
    QCOMPARE(index, chosen);
    QCOMPARE(title, QString("Select Candidates"));
    // Each row shows the candidate's votes, as the round report prints them.
    QCOMPARE(rows,
             QStringList({"Zed \u2014 3 votes", "Amy \u2014 2.5000 votes", "Amy \u2014 2 votes"}));
    QCOMPARE(okText, QString("OK"));
    // The default button is what lets Enter in the list accept the dialog.
    QVERIFY(okDefault);
    QCOMPARE(stopText, QString("&Stop Tally"));  // shown "Stop Tally", Alt+S
    QCOMPARE(focus, QString("candidateList"));
}

// Each label's mnemonic takes the focus to the control it names.
void DialogsTest::selectionLabelsHaveMnemonics() {
    CandidateSelection selection;
    selection.prompt = "Choose.";
    selection.candidates = {{4, "Ann"}, {6, "Ben"}};
    selection.infoText = "text";
    // Built directly and shown without a modal loop, so the test can send keys and look at the
    // result in plain sequence.
    CSelectCandidatesDialog dialog(selection);
    dialog.show();
    // Focus moves and Alt shortcuts work only in the active window, so the keys must wait for it.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Each entry holds the label's object name, its text with the mnemonic marked by &, the key
    // that goes with it, and the object name of the control that should get the focus.
    const struct {
        const char* label;
        QString text;
        Qt::Key key;
        const char* buddy;
    } labels[] = {{"infoLabel", "&Informational Text:", Qt::Key_I, "infoText"},
                  {"candidatesLabel", "&Candidates To Choose From:", Qt::Key_C, "candidateList"}};
    for (const auto& l : labels) {
        auto* label = dialog.findChild<QLabel*>(l.label);
        QCOMPARE(label->text(), l.text);
        QCOMPARE(label->buddy()->objectName(), QString(l.buddy));
        QTest::keyClick(&dialog, l.key, Qt::AltModifier);
        QCOMPARE(dialog.focusWidget()->objectName(), QString(l.buddy));
    }
}

void DialogsTest::selectionShowsPromptAndTextWithItsLineBreaks() {
    CandidateSelection selection;
    selection.prompt = "We have a found a tie.";
    selection.candidates = {{4, "Ann"}, {6, "Ben"}};
    // The text comes with CR LF line ends, as the tally writes it for this dialog. The box must
    // show each pair as one line break, and the empty line must survive.
    selection.infoText =
        "PREVIOUS ROUND TIEBREAKING METHOD\r\n-----\r\n\r\nIt is now Round #1.\r\n";
    CSelectCandidatesDialog dialog(selection);
    dialog.show();
    QCOMPARE(dialog.findChild<QLabel*>("prompt")->text(), QString("We have a found a tie."));
    auto* info = dialog.findChild<QPlainTextEdit*>("infoText");
    QCOMPARE(info->toPlainText(),
             QString("PREVIOUS ROUND TIEBREAKING METHOD\n-----\n\nIt is now Round #1.\n"));
    QVERIFY(info->isReadOnly());
    // Typing is tried as well as the property. The text has no small x of its own, so finding one
    // would mean that the key got in.
    QTest::keyClicks(info, "x");
    QVERIFY(!info->toPlainText().contains('x'));
    QStringList labels;
    // Collects the texts of all labels, because the two wanted ones are looked for by text here
    // and not by object name.
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    QVERIFY(labels.contains("&Candidates To Choose From:"));  // shown without the &
    QVERIFY(labels.contains("&Informational Text:"));
    auto* list = dialog.findChild<QListWidget*>("candidateList");
    // One row is selected from the start, which is why Enter at once is a complete answer.
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->currentRow(), 0);
    // Ctrl+click on the selected row cannot leave the list without a selection.
    QRect row0 = list->visualItemRect(list->item(0));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row0.center());
    QCOMPARE(list->selectedItems().size(), 1);
    // A selected row is not yet a choice: the index stays -1 as long as the dialog has not been
    // accepted.
    QCOMPARE(dialog.chosenIndex(), -1);
}

// No handler is set for a modal window, so the call has to come back by itself without waiting for
// an operator.
void DialogsTest::selectionWithoutCandidatesFails() {
    CandidateSelection selection;
    selection.prompt = "nobody";
    QtOperations ops;
    // Starts at 0, which could be a real index, so the -1 checked below must have been written by
    // the call.
    int index = 0;
    // Failure has a code of its own, so that a caller can tell an empty list from an operator who
    // pressed Stop Tally.
    QCOMPARE(ops.selectCandidate(selection, index), kDialogFailed);
    QCOMPARE(index, -1);
}

// Both enumerations travel through the table as int and are converted back in the test. The column
// "below" is the smaller text under the message: one line each for contest and folder, and none
// for a part that is empty.
void DialogsTest::messageBoxIsModalOkOnlyWithItsKindsIcon_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("contest");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("below");
    // The angle brackets in the contest name would vanish or change if the box took its text for
    // markup.
    QTest::newRow("information, with contest and folder")
        << int(MessageKind::kInformation) << "City Council <2026>"
        << "/data/elections/city" << int(QMessageBox::Information)
        << "Contest: City Council <2026>\nReports folder: /data/elections/city";
    QTest::newRow("warning, folder only")
        << int(MessageKind::kWarning) << ""
        << "/tmp/x" << int(QMessageBox::Warning) << "Reports folder: /tmp/x";
    QTest::newRow("critical, no context") << int(MessageKind::kCritical) << ""
                                          << "" << int(QMessageBox::Critical) << "";
}

void DialogsTest::messageBoxIsModalOkOnlyWithItsKindsIcon() {
    QFETCH(int, kind);
    QFETCH(QString, contest);
    QFETCH(QString, folder);
    QFETCH(int, icon);
    QFETCH(QString, below);
    // The line breaks and the leading spaces belong to the message and must reach the box as they
    // are.
    const std::string text =
        "Election load unsuccessful.\n See the file \"loadrep.out\"\n for the reasons.";
    QString caption, shown, informative;
    // The starting values of icon and formats differ from every expected one, so a property that
    // was never read makes its check fail.
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText, informativeFormat = Qt::AutoText;
    bool modal = false;
    whenModalOpens([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr) return;
        caption = box->windowTitle();
        shown = box->text();
        informative = box->informativeText();
        // Qt gives this label its internal name and creates it only when there is informative
        // text. Its format is therefore checked further down only if "below" is not empty.
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel"))
            informativeFormat = label->textFormat();
        shownIcon = box->icon();
        buttons = box->standardButtons();
        format = box->textFormat();
        modal = box->isModal();
        // Return presses the default button, which closes the box and lets showMessage come back.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QtOperations ops;
    // The context is given as contest first, then reports folder.
    ops.showMessage(text, MessageKind(kind), {contest.toStdString(), folder.toStdString()});
    QCOMPARE(caption, QString("Quorvane"));
    QCOMPARE(shown, QString::fromStdString(text));  // the system's text, exactly
    QCOMPARE(informative, below);
    QCOMPARE(int(shownIcon), icon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(format, Qt::PlainText);  // names from an election file are never markup
    if (!below.isEmpty()) QCOMPARE(informativeFormat, Qt::PlainText);
    QVERIFY(modal);
}

// The source form is pairs of description and patterns separated by bars, with a double bar at the
// end. In Qt's form the patterns stand in brackets separated by spaces, "*.*" becomes "*", and the
// entries are joined by ";;". A description without brackets, like "Text", gets them added.
void DialogsTest::fileFilterInQtNotation() {
    QCOMPARE(qtFileFilter("Quorvane (*.in, *.ele) | *.in; *.ele |Other File (*.*) | *.* ||"),
             QString("Quorvane (*.in *.ele);;Other File (*)"));
    QCOMPARE(qtFileFilter("Text|*.txt||"), QString("Text (*.txt)"));
}

void DialogsTest::fileDialogOffersDefaultNameAndFilters_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void DialogsTest::fileDialogOffersDefaultNameAndFilters() {
    QFETCH(bool, accept);
    QTemporaryDir dir;
    QString chosen = writeText(dir, "council.ele", "1) A\n");
    QString saved = QDir::currentPath();
    // The dialog is expected to open in the working folder, so that is moved to the temporary one
    // for the length of the call.
    QDir::setCurrent(dir.path());
    QStringList filters;
    QString nameField;
    QString folder;
    whenModalOpens([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog == nullptr) return;
        filters = dialog->nameFilters();
        // This is the object name inside Qt's own file dialog. A native dialog of the desktop has
        // no such child, and the name would then stay empty and fail the check.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        nameField = name ? name->text() : QString();
        folder = dialog->directory().absolutePath();
        if (accept) {
            dialog->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    QtOperations ops;
    // A marker that no dialog would return, used below to show that Cancel leaves the caller's
    // path alone.
    std::string path = "unchanged";
    bool ok = ops.chooseFileToOpen(
        "election.in", "Quorvane (*.in, *.ele) | *.in; *.ele |Other File (*.*) | *.* ||", path);
    // Put back before the first comparison, because a failing QCOMPARE leaves the function at once
    // and would keep the folder changed for later tests.
    QDir::setCurrent(saved);
    QCOMPARE(filters, QStringList({"Quorvane (*.in *.ele)", "Other File (*)"}));
    QCOMPARE(nameField, QString("election.in"));
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link, which gives two spellings of one place.
    QCOMPARE(QFileInfo(folder).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    QCOMPARE(ok, accept);
    if (accept)
        QCOMPARE(QFileInfo(QString::fromStdString(path)).canonicalFilePath(),
                 QFileInfo(chosen).canonicalFilePath());
    else
        QCOMPARE(path, std::string("unchanged"));
}

void DialogsTest::aboutBox() {
    CAboutDialog about;
    QCOMPARE(about.windowTitle(), QString("About Quorvane"));
    QCOMPARE(about.findChild<QLabel*>("aboutVersion")->text(),
             QString("Quorvane Lite Version 1.32"));
    // The rights text has to fit on a single line, whereas the contact text has three line breaks.
    QVERIFY(!about.findChild<QLabel*>("aboutRights")->text().contains('\n'));
    QCOMPARE(about.findChild<QLabel*>("aboutContact")->text().count('\n'), 3);  // four lines
    // The desktop's own colours, not a fixed grey.
    for (QWidget* w :
         std::initializer_list<QWidget*>{&about, about.findChild<QLabel*>("aboutVersion")}) {
        // The widget's own palette is compared with the one the application gives to such a
        // widget, so a colour set by hand on the dialog or on its label would show up as a
        // difference.
        QCOMPARE(w->palette().color(QPalette::Window),
                 QApplication::palette(w).color(QPalette::Window));
        QCOMPARE(w->palette().color(QPalette::WindowText),
                 QApplication::palette(w).color(QPalette::WindowText));
    }
    auto* ok = about.findChild<QPushButton*>("okButton");
    QCOMPARE(ok->text(), QString("OK"));
    QVERIFY(ok->isDefault());
    // Set before exec(), which blocks until the box is closed. Return reaches the default OK
    // button, and exec() then reports Accepted.
    whenModalOpens([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    QCOMPARE(about.exec(), int(QDialog::Accepted));
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because a class with Q_OBJECT that is defined in a .cpp file needs its generated code in the
// same unit.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
