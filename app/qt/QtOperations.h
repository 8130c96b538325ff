// QtOperations: the toolkit operations of the engine mapped onto Qt — message boxes, the busy
// cursor, the file-open dialog, the progress window and the candidate-selection dialog. Tests
// derive from it to answer the file dialog and collect messages without an operator.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "foundation/Operations.h"

// The file-dialog filter of the engine ("Label | *.a; *.b |Other | *.* ||") in Qt's notation
// ("Label (*.a *.b);;Other (*)").
QString qtFileFilter(const std::string& filter);

// The lines that name the contest and the reports folder under a command's message.
QString messageContextText(const MessageContext& context);

class QtOperations : public Operations {
public:
    QtOperations() = default;
    ~QtOperations() override;

    // The window that owns the dialogs and message boxes (the main frame).
    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* owner() const { return owner_; }

    // Modal box, OK only, caption "Quorvane", the icon of the kind; the text is shown as plain
    // text, the contest and the reports folder (messageContextText) below it.
    void showMessage(const std::string& text, MessageKind kind,
                     const MessageContext& context) override;
    void setWaitCursor() override;
    void setArrowCursor() override;
    bool chooseFileToOpen(const std::string& initialName, const std::string& filter,
                          std::string& path) override;
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                         int interval) override;
    int selectCandidate(const CandidateSelection& selection, int& chosenIndex) override;

private:
    QPointer<QWidget> owner_;
    bool waiting_ = false;
};
