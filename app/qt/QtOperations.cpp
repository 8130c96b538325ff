// The Qt toolkit operations.
#include "QtOperations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "QtProgressDialog.h"
#include "SelectCandidatesDialog.h"

namespace {

// While a modal dialog waits for the operator, the normal arrow shows over the busy cursor.
class ArrowWhileAsking {
public:
    // Qt keeps override cursors on a stack. The arrow is pushed only when another override is in
    // force, and active_ remembers that, so that the destructor pops exactly what was pushed here
    // and the busy cursor comes back.
    ArrowWhileAsking() : active_(QApplication::overrideCursor() != nullptr) {
        if (active_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking() {
        if (active_) QApplication::restoreOverrideCursor();
    }
    // A copy would pop the stack a second time and take away the busy cursor too early.
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool active_;
};

}  // namespace

// The text is cut at the bars and read in pairs of label and patterns. "Label | *.a; *.b |Other |
// *.* ||" gives six parts: the pairs at 0 and 2 become "Label (*.a *.b)" and "Other (*)", and the
// empty label at 4 ends the loop. A last part without a partner is dropped.
QString qtFileFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        if (label.isEmpty()) break;  // the two bars at the end
        // The label carries its own pattern list in parentheses; Qt builds it from the patterns.
        if (qsizetype paren = label.indexOf('('); paren > 0) label = label.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            QString pattern = p.trimmed();
            // As a wildcard "*.*" asks for a dot in the name, so files without an extension would
            // be missing from the list.
            if (pattern == "*.*") pattern = "*";
            if (!pattern.isEmpty()) patterns << pattern;
        }
        filters << QString("%1 (%2)").arg(label, patterns.join(' '));
    }
    return filters.join(";;");
}

// A busy cursor still showing is taken back, since the override belongs to the application and
// would outlast this object; without one the call does nothing.
QtOperations::~QtOperations() { setArrowCursor(); }

// An empty field adds no line, so a message without contest and folder gets an empty text.
QString messageContextText(const MessageContext& context) {
    QStringList lines;
    if (!context.contest.empty())
        lines << QCoreApplication::translate("QtOperations", "Contest: %1")
                     .arg(QString::fromStdString(context.contest));
    if (!context.folder.empty())
        lines << QCoreApplication::translate("QtOperations", "Reports folder: %1")
                     .arg(QDir::toNativeSeparators(QFile::decodeName(context.folder.c_str())));
    return lines.join('\n');
}

void QtOperations::showMessage(const std::string& text, MessageKind kind,
                               const MessageContext& context) {
    // The guard lives until the function returns and so covers the whole time the box is open.
    ArrowWhileAsking arrow;
    QMessageBox::Icon icon = kind == MessageKind::kInformation ? QMessageBox::Information
                             : kind == MessageKind::kWarning   ? QMessageBox::Warning
                                                               : QMessageBox::Critical;
    QMessageBox box(icon, QCoreApplication::translate("QtOperations", "Quorvane"),
                    QString::fromStdString(text), QMessageBox::Ok, owner_);
    box.setObjectName("messageBox");
    box.setTextFormat(Qt::PlainText);
    // The system's own text stays as it is; the contest and the folder follow it.
    box.setInformativeText(messageContextText(context));
    // The label is looked up by the object name Qt gives it internally. It exists only after a
    // non-empty informative text has been set, so the search comes after that call and a missing
    // label is passed over.
    if (auto* informative = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
        informative->setTextFormat(Qt::PlainText);  // a folder name is never markup
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Repeated calls push a single override, so one setArrowCursor() is enough to undo them however
// often the engine asked for the busy cursor.
void QtOperations::setWaitCursor() {
    if (waiting_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waiting_ = true;
}

void QtOperations::setArrowCursor() {
    if (!waiting_) return;
    QApplication::restoreOverrideCursor();
    waiting_ = false;
}

bool QtOperations::chooseFileToOpen(const std::string& initialName, const std::string& filter,
                                    std::string& path) {
    ArrowWhileAsking arrow;
    QFileDialog dialog(owner_, QCoreApplication::translate("QtOperations", "Open"));
    dialog.setObjectName("openElectionDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtFileFilter(filter).split(";;"));
    // The directory is set before the name is selected, so that a bare initial name is looked for
    // in the current directory.
    dialog.setDirectory(QDir::current());
    dialog.selectFile(QString::fromStdString(initialName));
    // On Cancel the function returns before path is written, so the caller's value is kept.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}

std::unique_ptr<ProgressDialog> QtOperations::createProgressDialog(const std::string& text,
                                                                   int interval) {
    // The caller owns the returned dialog and ends it by letting the pointer go.
    return std::make_unique<CProgressDialog>(text, interval, owner_);
}

int QtOperations::selectCandidate(const CandidateSelection& selection, int& chosenIndex) {
    ArrowWhileAsking arrow;
    CSelectCandidatesDialog dialog(selection, owner_);
    int result = dialog.run();
    // The index is copied whatever way the dialog ended, so the caller has to look at the returned
    // result before using it.
    chosenIndex = dialog.chosenIndex();
    return result;
}
