// Shared pieces of the fuzz targets: a folder of their own to work in, toolkit operations
// with no operator that answer the file dialog with election.in, and loading an election
// from bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "election/Election.h"
#include "foundation/Operations.h"

namespace fuzz {

// No operator: the file dialog picks election.in, ties cannot be put to anybody.
class AbsentOperator final : public Operations {
public:
    void showMessage(const std::string&) override {}
    void setWaitCursor() override {}
    void setArrowCursor() override {}
    bool chooseFileToOpen(const std::string&, const std::string&, std::string& path) override {
        path = "election.in";
        return true;
    }
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text, int interval) override;
    int selectCandidate(const CandidateSelection&, int&) override { return kDialogFailed; }
};

// Makes a fresh temporary folder the working folder (once per process) and installs the
// absent operator.
void enterWorkFolder();
// Writes the bytes to election.in in the working folder.
void writeElectionFile(const std::string& bytes);
// Aborts with the message when the condition does not hold, so the fuzzer records it.
void require(bool condition, const char* what);

}  // namespace fuzz
