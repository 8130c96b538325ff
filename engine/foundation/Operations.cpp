// The operations in force, and the silent set used when no shell installed any.
#include "foundation/Operations.h"

namespace {

// No operator: messages go nowhere, no file is chosen, no tie can be decided by hand.
class SilentOperations final : public Operations {
public:
    void showMessage(const std::string&) override {}
    void setWaitCursor() override {}
    void setArrowCursor() override {}
    bool chooseFileToOpen(const std::string&, const std::string&, std::string&) override {
        return false;
    }
    std::unique_ptr<ProgressDialog> createProgressDialog(const std::string& text,
                                                         int interval) override {
        return std::make_unique<HeadlessProgressDialog>(text, interval);
    }
    int selectCandidate(const CandidateSelection&, int&) override { return kDialogFailed; }
};

SilentOperations silent;
Operations* current = &silent;

}  // namespace

Operations& operations() { return *current; }

void setOperations(Operations* ops) { current = ops ? ops : &silent; }
