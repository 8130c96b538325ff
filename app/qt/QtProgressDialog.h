// CProgressDialog: the progress window of a long read on Qt. The engine's ProgressDialog does
// the counting; this class supplies the window: modeless, captioned "Progress", showing the
// text, a bar of the share of the file read and the count of ballot lines, and blocking the
// rest of the program while it is open. Its Cancel button, Esc or its close box is the
// operator's cancel.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

#include "foundation/ProgressDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The window itself; it only shows texts and reports the cancel command.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(QWidget* owner, std::function<void()> onCancel);
    void setText(const QString& text);
    void setCount(const QString& count);
    // The share of the file read, 0 to 100; -1 when it is not known.
    void setPercent(int percent);

public slots:
    void reject() override;  // Cancel, Esc and the close box

private:
    std::function<void()> onCancel_;
    QLabel* text_;
    QProgressBar* bar_;
    QLabel* countLabel_;
    QLabel* count_;
    QPushButton* cancel_;
};

class CProgressDialog : public ProgressDialog {
public:
    // owner: the window the progress window belongs to (the main frame), may be null.
    CProgressDialog(std::string text, int interval, QWidget* owner);
    ~CProgressDialog() override;

    // The open window, or null when it is not shown (for tests and screenshots).
    ProgressWindow* window() const { return window_; }

protected:
    bool createWindow() override;
    void destroyWindow() override;
    void setLabelText(const std::string& text) override;
    void setCountText(const std::string& text) override;
    void setPercent(int percent) override;
    // Each time the count is redrawn, Qt handles pending events: the window repaints and an
    // Esc or a click on the close box reaches cancel() while the read goes on.
    void afterStep(bool refreshed) override;

private:
    QPointer<QWidget> owner_;
    QPointer<ProgressWindow> window_;
};
