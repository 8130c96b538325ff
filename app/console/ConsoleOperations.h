// The toolkit operations for the console: messages printed (results to standard output,
// failures to standard error), the file chosen in advance on the command line, progress on
// standard error when it is a terminal (Ctrl+C while reading cancels), and ties decided by a
// choice typed on standard input.
#pragma once

#include <cstdio>
#include <string>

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
