// CSelectCandidatesDialog: the modal dialog in which the operator breaks a tie for defeat —
// the instruction, the tied candidates in the caller's order (the first one selected, the list
// holding the focus), the explanation of the earlier tie-break methods, OK and "Stop Tally".
#pragma once

#include <QDialog>

#include "foundation/Operations.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CSelectCandidatesDialog : public QDialog {
    Q_OBJECT
public:
    // The selection is not copied; it must outlive the dialog.
    CSelectCandidatesDialog(const CandidateSelection& selection, QWidget* parent = nullptr);

    // Runs the dialog: kDialogOk with chosenIndex() set, kDialogCancel for Stop Tally, Esc or the
    // close box, kDialogFailed when there is no candidate to choose.
    int run();
    // The candidate index of the row chosen by OK, -1 until then.
    int chosenIndex() const { return chosenIndex_; }

public slots:
    void accept() override;

private:
    const CandidateSelection& selection_;
    int chosenIndex_ = -1;
    QLabel* prompt_;
    QListWidget* list_;
    QPlainTextEdit* info_;
    QPushButton* ok_;
    QPushButton* stop_;
};
