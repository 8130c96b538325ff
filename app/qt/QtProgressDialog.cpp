// The Qt progress window.
#include "QtProgressDialog.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

#include "DialogStyle.h"

ProgressWindow::ProgressWindow(QWidget* owner, std::function<void()> onCancel)
    : QDialog(owner), onCancel_(std::move(onCancel)) {
    setObjectName("progressDialog");
    setWindowTitle("Progress");
    // It has no buttons: the close box is the operator's only command.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // While it is open nothing else of the program can be used.
    setWindowModality(Qt::ApplicationModal);
    applyDialogColours(this);

    text_ = new QLabel(this);
    text_->setObjectName("progressText");
    text_->setAlignment(Qt::AlignCenter);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    count_ = new QLabel(this);
    count_->setObjectName("progressCount");
    count_->setTextFormat(Qt::PlainText);
    // A fixed-pitch font keeps the right-aligned digits of "%6lu" in place.
    count_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    count_->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(text_);
    layout->addWidget(count_);
    setMinimumWidth(280);
}

void ProgressWindow::setText(const QString& text) { text_->setText(text); }

void ProgressWindow::setCount(const QString& count) { count_->setText(count); }

void ProgressWindow::reject() {
    if (onCancel_) onCancel_();
}

CProgressDialog::CProgressDialog(std::string text, int interval, QWidget* owner)
    : ProgressDialog(std::move(text), interval), owner_(owner) {}

CProgressDialog::~CProgressDialog() {
    close();
    delete window_.data();
}

bool CProgressDialog::createWindow() {
    window_ = new ProgressWindow(owner_, [this] { cancel(); });
    window_->setText(QString::fromStdString(text()));
    window_->setCount(QString::fromStdString(countText()));
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_ != nullptr;
}

void CProgressDialog::destroyWindow() {
    if (!window_) return;
    // The cancel command arrives inside the window's own handler, so the object goes away
    // once that handler has returned; the window disappears at once.
    window_->hide();
    window_->deleteLater();
    window_ = nullptr;
}

void CProgressDialog::setLabelText(const std::string& text) {
    if (window_) window_->setText(QString::fromStdString(text));
}

void CProgressDialog::setCountText(const std::string& text) {
    if (window_) window_->setCount(QString::fromStdString(text));
}

void CProgressDialog::afterStep(bool refreshed) {
    if (refreshed && window_) QCoreApplication::processEvents();
}
