// The toolkit operations for the console: messages printed (results to standard output,
// failures to standard error), the file chosen in advance on the command line, progress on
// standard error when it is a terminal (Ctrl+C while reading cancels), and ties decided by a
// choice typed on standard input.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Operations.h"

class ConsoleOperations : public Operations {
public:
    // path: the election file that the file dialog answers with; empty means Cancel.
    ConsoleOperations(std::string path, std::FILE* in = stdin, std::FILE* out = stdout,
                      std::FILE* err = stderr);

    void showMessage(const std::string& text, MessageKind kind,
                     const MessageContext& context) override;
    void setWaitCursor() override {}
    void setArrowCursor() override {}
    bool chooseFileToOpen(const std::string& initialName, const std::string& filter,
                          std::string& path) override;
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                         int interval) override;
    int selectCandidate(const CandidateSelection& selection, int& chosenIndex) override;

private:
    std::string path_;
    std::FILE* in_;
    std::FILE* out_;
    std::FILE* err_;
};

// The operations of one contest among several counted at once on the console. Messages are
// kept for the contest's summary instead of being printed; progress is not shown; a tie left
// to the operator is asked on the console, one contest at a time (the prompt names the file),
// through the console lock that all contests of the run share.
class ContestConsoleOperations : public Operations {
public:
    ContestConsoleOperations(std::string path, std::mutex& consoleLock, std::FILE* in = stdin,
                             std::FILE* out = stdout);

    void showMessage(const std::string& text, MessageKind kind, const MessageContext&) override {
        messages_.push_back({text, kind});
    }
    void setWaitCursor() override {}
    void setArrowCursor() override {}
    bool chooseFileToOpen(const std::string&, const std::string&, std::string&) override {
        return false;
    }
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                         int interval) override;
    int selectCandidate(const CandidateSelection& selection, int& chosenIndex) override;

    struct Message {
        std::string text;
        MessageKind kind;
    };
    const std::vector<Message>& messages() const { return messages_; }

private:
    std::string path_;
    std::mutex& consoleLock_;
    std::FILE* out_;
    ConsoleOperations console_;
    std::vector<Message> messages_;
};
