// The Qt progress window.
#include "QtProgressDialog.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(QWidget* owner, std::function<void()> onCancel)
    : QDialog(owner), onCancel_(std::move(onCancel)) {
    setObjectName("progressDialog");
    setWindowTitle(tr("Progress"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // While it is open nothing else of the program can be used.
    setWindowModality(Qt::ApplicationModal);

    text_ = new QLabel(this);
    text_->setObjectName("progressText");
    text_->setAlignment(Qt::AlignCenter);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    // How far the file has been read, as a share of its bytes.
    bar_ = new QProgressBar(this);
    bar_->setObjectName("progressBar");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(true);
    bar_->setFormat(tr("%p% of the file read"));
    count_ = new QLabel(this);
    count_->setObjectName("progressCount");
    count_->setTextFormat(Qt::PlainText);
    // A fixed-pitch font keeps the right-aligned digits of "%6lu" in place.
    count_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    count_->setAlignment(Qt::AlignCenter);
    countLabel_ = new QLabel(tr("Ballot lines read:"), this);
    countLabel_->setObjectName("progressCountLabel");
    // Cancel does what Esc and the close box do: the read stops after the line it is on.
    cancel_ = new QPushButton(tr("&Cancel"), this);
    cancel_->setObjectName("cancelButton");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::reject);

    auto* counted = new QHBoxLayout;
    counted->addStretch();
    counted->addWidget(countLabel_);
    counted->addWidget(count_);
    counted->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addLayout(counted);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

void ProgressWindow::setText(const QString& text) { text_->setText(text); }

void ProgressWindow::setCount(const QString& count) { count_->setText(count); }

void ProgressWindow::setPercent(int percent) {
    // Without a size to measure against the bar only shows that the read goes on.
    if (percent < 0) {
        bar_->setRange(0, 0);
    } else {
        bar_->setRange(0, 100);
        bar_->setValue(percent);
    }
}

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

void CProgressDialog::setPercent(int percent) {
    if (window_) window_->setPercent(percent);
}

void CProgressDialog::afterStep(bool refreshed) {
    if (refreshed && window_) QCoreApplication::processEvents();
}
