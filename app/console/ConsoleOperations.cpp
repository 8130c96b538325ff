// Console implementation of the toolkit operations.
#include "ConsoleOperations.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "ConsoleText.h"

namespace {

// Gives a load and count a text console: messages as lines, one progress line, and ties settled by
// a typed answer. ConsoleOperations asks the tie question itself; ContestConsoleOperations passes
// it to a ConsoleOperations of its own while holding a lock shared between contests. Ctrl+C
// travels from the signal handler through this flag to afterStep, which cancels the progress
// dialog. The flag belongs to the whole process, so only one ConsoleProgress should be alive at a
// time.
volatile std::sig_atomic_t interrupted = 0;

// Only sets the flag, since little else is allowed inside a signal handler; the cancelling itself
// waits for afterStep.
void onInterrupt(int) { interrupted = 1; }

// The progress window of the console: one line on standard error, rewritten in place.
class ConsoleProgress final : public ProgressDialog {
public:
    ConsoleProgress(std::string text, int interval) : ProgressDialog(std::move(text), interval) {
        // Cleared before the handler goes in: a Ctrl+C left from an earlier dialog must not cancel
        // this one, and a new one must not be wiped.
        interrupted = 0;
        previous_ = std::signal(SIGINT, onInterrupt);
    }
    ~ConsoleProgress() override {
        // Called here because a base class destructor could no longer reach this class's
        // destroyWindow.
        close();
        std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
    }

protected:
    bool createWindow() override { return isatty(fileno(stderr)) != 0; }
    void destroyWindow() override { std::fputs("\n", stderr); }
    void setLabelText(const std::string& text) override { label_ = text; }
    void setPercent(int percent) override { percent_ = percent; }
    void setCountText(const std::string& count) override {
        // A negative percent, as at the start, means no share is known and leaves that part out.
        if (percent_ >= 0)
            std::fprintf(stderr, "\r%s %s  (%d%% of the file)", label_.c_str(), count.c_str(),
                         percent_);
        else
            std::fprintf(stderr, "\r%s %s", label_.c_str(), count.c_str());
        std::fflush(stderr);
    }
    void afterStep(bool) override {
        if (interrupted) cancel();  // Ctrl+C is the operator's cancel
    }

private:
    std::string label_;
    int percent_ = -1;
    void (*previous_)(int) = SIG_DFL;
};

// Drops carriage returns, which escapeControls would otherwise show as \x0d: "a\r\nb" becomes
// "a\nb".
std::string withNewlines(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

}  // namespace

ConsoleOperations::ConsoleOperations(std::string path, std::FILE* in, std::FILE* out,
                                     std::FILE* err)
    : path_(std::move(path)), in_(in), out_(out), err_(err) {}

void ConsoleOperations::showMessage(const std::string& text, MessageKind kind,
                                    const MessageContext&) {
    // A result goes to the output, a failure to standard error; the console names the
    // reports folder itself at the end, so the context is not repeated here.
    std::FILE* to = kind == MessageKind::kInformation ? out_ : err_;
    // Flushed even when the message goes to err_, so earlier results appear before the failure
    // that followed them.
    std::fflush(out_);
    std::fprintf(to, "%s\n", escapeControls(text).c_str());
    std::fflush(to);
}

bool ConsoleOperations::chooseFileToOpen(const std::string&, const std::string&,
                                         std::string& path) {
    if (path_.empty()) return false;
    path = path_;
    return true;
}

std::unique_ptr<ProgressDialog> ConsoleOperations::createProgressDialog(const std::string& text,
                                                                        int interval) {
    return std::make_unique<ConsoleProgress>(text, interval);
}

int ConsoleOperations::selectCandidate(const CandidateSelection& selection, int& chosenIndex) {
    // Stays -1 on every return except kDialogOk.
    chosenIndex = -1;
    if (selection.candidates.empty()) return kDialogFailed;
    // Names and texts come from the election file: shown with their control characters escaped.
    std::fprintf(out_, "\n%s\n\nCandidates To Choose From:\n",
                 escapeControls(selection.prompt).c_str());
    for (std::size_t i = 0; i < selection.candidates.size(); ++i)
        std::fprintf(out_, "  %zu) %s\n", i + 1,
                     escapeControls(selection.candidates[i].name, false).c_str());
    if (!selection.infoText.empty())
        std::fprintf(out_, "\nInformational Text:\n%s\n",
                     escapeControls(withNewlines(selection.infoText)).c_str());
    for (;;) {
        std::fprintf(out_, "\nChoose 1-%zu (Enter for 1), or s to Stop Tally: ",
                     selection.candidates.size());
        std::fflush(out_);
        char line[64];
        if (std::fgets(line, sizeof line, in_) == nullptr) {
            std::fprintf(out_, "\n");
            return kDialogCancel;  // end of input: nobody is there to choose
        }
        std::string answer(line);
        // Trailing blanks go before the tests, so a line of spaces counts as Enter and "2 " as 2.
        while (!answer.empty() &&
               (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' '))
            answer.pop_back();
        if (answer == "s" || answer == "S") return kDialogCancel;
        if (answer.empty()) answer = "1";
        char* end = nullptr;
        long n = std::strtol(answer.c_str(), &end, 10);
        // Rejects an answer without digits, one with a tail such as "2x", and numbers out of
        // range; strtol clamps huge values, which then fail the upper bound.
        if (end != answer.c_str() && *end == '\0' && n >= 1 &&
            n <= static_cast<long>(selection.candidates.size())) {
            // The typed number is a place in the list, not the result: 3 picks element 2, and that
            // element's own index is handed back.
            chosenIndex = selection.candidates[static_cast<std::size_t>(n - 1)].index;
            return kDialogOk;
        }
        std::fprintf(out_, "Please type a number from 1 to %zu, or s.\n",
                     selection.candidates.size());
    }
}

ContestConsoleOperations::ContestConsoleOperations(std::string path, std::mutex& consoleLock,
                                                   std::FILE* in, std::FILE* out)
    : path_(std::move(path)), consoleLock_(consoleLock), out_(out), console_("", in, out) {}

std::unique_ptr<ProgressDialog> ContestConsoleOperations::createProgressDialog(
    const std::string& text, int interval) {
    return std::make_unique<HeadlessProgressDialog>(text, interval);
}

int ContestConsoleOperations::selectCandidate(const CandidateSelection& selection,
                                              int& chosenIndex) {
    // Held through the heading, the question and the wait for an answer, so another contest's tie
    // cannot mix its prompt into this one or take its reply.
    std::lock_guard<std::mutex> hold(consoleLock_);
    std::fprintf(out_, "\nA tie in %s:\n", path_.c_str());
    return console_.selectCandidate(selection, chosenIndex);
}
