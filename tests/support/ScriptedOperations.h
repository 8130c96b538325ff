// ScriptedOperations: the toolkit operations for tests. Every question the engine asks must
// have been scripted in advance — a file-dialog answer, a choice for each tie — and every
// message shown is recorded. An unscripted question fails the test; answers left over are
// reported by expectAllUsed().
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/Operations.h"

// A progress window without a window that writes down the share of the file shown at every
// refresh, as a shown window would display it.
class RecordingProgressDialog final : public ProgressDialog {
public:
    // With cancelAt above 0 the operator cancels at that step.
    RecordingProgressDialog(std::string text, int interval, std::vector<int>& percents,
                            int cancelAt = 0)
        : ProgressDialog(std::move(text), interval), percents_(percents), cancelAt_(cancelAt) {}

protected:
    bool createWindow() override { return true; }
    void destroyWindow() override {}
    void setLabelText(const std::string&) override {}
    void setCountText(const std::string&) override {}
    void setPercent(int percent) override { percents_.push_back(percent); }
    void afterStep(bool) override {
        if (cancelAt_ > 0 && stepCount() == cancelAt_) cancel();
    }

private:
    std::vector<int>& percents_;
    int cancelAt_;
};

class ScriptedOperations : public Operations {
public:
    // What the candidate-selection dialog answers: Ok with a row, or Stop Tally.
    struct TieAnswer {
        int result = kDialogOk;
        int row = 0;  // row of the list, 0 = first tied candidate
    };

    void answerFile(std::string path) { files_.push_back(std::move(path)); }
    void cancelFile() { files_.push_back(std::string()); }
    void answerTie(int row) { ties_.push_back({kDialogOk, row}); }
    void stopAtTie() { ties_.push_back({kDialogCancel, 0}); }

    const std::vector<std::string>& messages() const { return messages_; }
    // The kind and the context of each message, in the same order.
    const std::vector<MessageKind>& messageKinds() const { return kinds_; }
    const std::vector<MessageContext>& messageContexts() const { return contexts_; }
    const std::vector<CandidateSelection>& selections() const { return selections_; }

    void expectAllUsed() const {
        EXPECT_TRUE(files_.empty()) << "file-dialog answers left over";
        EXPECT_TRUE(ties_.empty()) << "tie answers left over";
    }

    void showMessage(const std::string& text, MessageKind kind,
                     const MessageContext& context) override {
        messages_.push_back(text);
        kinds_.push_back(kind);
        contexts_.push_back(context);
    }
    void setWaitCursor() override {}
    void setArrowCursor() override {}
    bool chooseFileToOpen(const std::string&, const std::string&, std::string& path) override {
        if (files_.empty()) {
            ADD_FAILURE() << "unscripted file dialog";
            return false;
        }
        std::string answer = files_.front();
        files_.pop_front();
        if (answer.empty()) return false;
        path = answer;
        return true;
    }
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                         int interval) override {
        return std::make_unique<RecordingProgressDialog>(text, interval, percents_, cancelAt_);
    }
    // Every progress window made from now on is cancelled by the operator at that step.
    void cancelProgressAt(int step) { cancelAt_ = step; }
    // The share of the file each progress window showed, refresh by refresh.
    const std::vector<int>& progressPercents() const { return percents_; }
    int selectCandidate(const CandidateSelection& selection, int& chosenIndex) override {
        selections_.push_back(selection);
        chosenIndex = -1;
        if (ties_.empty()) {
            ADD_FAILURE() << "unscripted tie: " << selection.infoText;
            return kDialogCancel;
        }
        TieAnswer a = ties_.front();
        ties_.pop_front();
        if (a.result == kDialogOk && a.row >= 0 &&
            a.row < static_cast<int>(selection.candidates.size()))
            chosenIndex = selection.candidates[static_cast<std::size_t>(a.row)].index;
        return a.result;
    }

private:
    std::deque<std::string> files_;
    std::deque<TieAnswer> ties_;
    std::vector<std::string> messages_;
    std::vector<MessageKind> kinds_;
    std::vector<MessageContext> contexts_;
    std::vector<int> percents_;
    int cancelAt_ = 0;
    std::vector<CandidateSelection> selections_;
};
