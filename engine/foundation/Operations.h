// The few operations the engine needs of a window toolkit: a message box, the file-open
// dialog, the progress window and the candidate-selection dialog, plus the cursor the shell
// sets. Plain structs in and out; the console, the desktop program and the tests each
// implement them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/ProgressDialog.h"

// One row of the candidate-selection dialog: the candidate's index, the name shown and the
// candidate's votes when the tie was met.
struct CandidateChoice {
    int index = 0;
    std::string name;
    long double votes = 0.0L;
};

// What the candidate-selection dialog is given for one tie.
struct CandidateSelection {
    std::string prompt;
    std::vector<CandidateChoice> candidates;  // in the caller's order
    std::string infoText;                     // line breaks are CR LF pairs
};

// The icon of a message box: information when a command did what was asked, warning when it
// could not (the operator can mend the cause), critical for an error of the program itself.
enum class MessageKind { kInformation, kWarning, kCritical };

// What a command's message is about, shown after its text: the contest (its first title, else
// the election file's name) and the folder its reports are in. Empty for the reporter's
// messages.
struct MessageContext {
    std::string contest;
    std::string folder;
};

// Results of a modal dialog.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;
inline constexpr int kDialogFailed = -1;

class Operations {
public:
    virtual ~Operations() = default;

    // Modal box with an OK button and the icon of its kind, captioned "Quorvane": the text
    // exactly as given, then the context when it names anything.
    virtual void showMessage(const std::string& text, MessageKind kind,
                             const MessageContext& context) = 0;
    virtual void setWaitCursor() = 0;
    virtual void setArrowCursor() = 0;
    // The file-open dialog. True with the full path of the chosen file, false on Cancel.
    virtual bool chooseFileToOpen(const std::string& initialName, const std::string& filter,
                                  std::string& path) = 0;
    // A progress window (not yet shown); never nullptr.
    virtual std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                                 int interval) = 0;
    // The candidate-selection dialog, run modally: kDialogOk with chosenIndex set to the index
    // of the chosen candidate, kDialogCancel for Stop Tally, kDialogFailed when it cannot run.
    virtual int selectCandidate(const CandidateSelection& selection, int& chosenIndex) = 0;
};

// No operator: messages go nowhere, no file is chosen, no tie can be decided by hand, and
// progress windows are headless. Used where nobody is there to ask (fuzzers, benchmarks).
class SilentOperations final : public Operations {
public:
    void showMessage(const std::string&, MessageKind, const MessageContext&) override {}
    void setWaitCursor() override {}
    void setArrowCursor() override {}
    bool chooseFileToOpen(const std::string&, const std::string&, std::string&) override;
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                         int interval) override;
    int selectCandidate(const CandidateSelection&, int&) override { return kDialogFailed; }
};
