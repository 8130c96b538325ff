// ProgressDialog: counts the steps of a long operation, shows the count (and how far the file
// being read has got) every few steps and remembers the operator's cancel request. The
// counting is the same everywhere; a toolkit supplies only the window (createWindow, the
// texts, destroyWindow) and, optionally, a chance to handle its pending events after each
// step.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class ProgressDialog {
public:
    ProgressDialog(std::string text, int updateInterval);
    virtual ~ProgressDialog() = default;
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    void show();
    // One more step; the display is refreshed every updateInterval steps. Inline: a load takes
    // one for every ballot line.
    void step() {
        ++stepCount_;
        const bool refreshed = --untilRefresh_ == 0;
        if (refreshed) {
            untilRefresh_ = updateInterval_;
            refresh();
        }
        afterStep(refreshed);
    }
    bool wasCancelled() const { return cancelRequested_ != 0; }
    void close();  // harmless when not shown
    // The cancel command (Esc or the close box): closes the window and remembers the request.
    void cancel();

    const std::string& text() const { return text_; }
    std::int32_t stepCount() const { return stepCount_; }
    bool isShown() const { return isShown_ != 0; }
    // The count as displayed: "%6lu".
    std::string countText() const;

    // How far the file being read has got, shown at the next refresh of the count: done of
    // total bytes (of the file now being read, an included one while it is read).
    void setBytes(std::uint64_t done, std::uint64_t total) {
        bytesDone_ = done;
        bytesTotal_ = total;
    }
    // done as a share of total, 0 to 100; -1 while no total is known.
    int percent() const;

protected:
    virtual bool createWindow() = 0;
    virtual void destroyWindow() = 0;
    virtual void setLabelText(const std::string& text) = 0;
    virtual void setCountText(const std::string& text) = 0;
    // The share of the file read, as percent(); refreshed with the count, just before it.
    virtual void setPercent(int percent) { (void)percent; }
    // Called after every step, refreshed telling whether the display was just rewritten.
    virtual void afterStep(bool refreshed) { (void)refreshed; }

private:
    void refresh();

    std::string text_;
    std::int16_t updateInterval_;
    std::int32_t stepCount_ = 0;
    std::int32_t untilRefresh_;  // steps to the next refresh
    std::int16_t isShown_ = 0;
    std::int16_t cancelRequested_ = 0;
    std::uint64_t bytesDone_ = 0;
    std::uint64_t bytesTotal_ = 0;
};

// A progress window without a window, for runs with nobody watching (tests, benchmarks, the
// silent operations). With displayed set it behaves as a shown window, so the refreshes of
// the count run as they would on screen.
class HeadlessProgressDialog final : public ProgressDialog {
public:
    HeadlessProgressDialog(std::string text, int updateInterval, bool displayed = false)
        : ProgressDialog(std::move(text), updateInterval), displayed_(displayed) {}

protected:
    bool createWindow() override { return displayed_; }
    void destroyWindow() override {}
    void setLabelText(const std::string&) override {}
    void setCountText(const std::string&) override {}

private:
    bool displayed_;
};
