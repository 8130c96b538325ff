// ProgressDialog: the toolkit-independent counting of the progress window.
#include "foundation/ProgressDialog.h"

#include "foundation/Format.h"

// Counts steps and drives a window that the subclass supplies: once show() has created it, every
// updateInterval-th step rewrites the percentage, then the count. Without a window the steps are
// still counted.
ProgressDialog::ProgressDialog(std::string text, int updateInterval)
    : text_(std::move(text)),
      updateInterval_(static_cast<std::int16_t>(updateInterval < 1 ? 1 : updateInterval)),
      untilRefresh_(updateInterval_) {}

void ProgressDialog::show() {
    isShown_ = createWindow() ? 1 : 0;
    if (isShown_) {
        setLabelText(text_);
        refresh();
    }
}

void ProgressDialog::close() {
    if (isShown_ == 1) {
        destroyWindow();
        isShown_ = 0;
    }
}

void ProgressDialog::cancel() {
    close();
    cancelRequested_ = 1;
}

std::string ProgressDialog::countText() const {
    // Through 32 bits first, so that a negative count is not sign-extended to 64.
    return format("%6lu", static_cast<unsigned long>(static_cast<std::uint32_t>(stepCount_)));
}

int ProgressDialog::percent() const {
    if (bytesTotal_ == 0) return -1;
    if (bytesDone_ >= bytesTotal_) return 100;
    // Rounds down: 999 of 1000 bytes shows 99.
    return static_cast<int>(bytesDone_ * 100 / bytesTotal_);
}

void ProgressDialog::refresh() {
    if (isShown_ != 1) return;
    setPercent(percent());
    setCountText(countText());
}
