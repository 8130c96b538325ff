// The silent operations: no operator, no file chosen.
#include "foundation/Operations.h"

// Answers for an absent operator: choosing a file counts as Cancel and leaves the path untouched,
// and progress windows are never displayed.
bool SilentOperations::chooseFileToOpen(const std::string&, const std::string&, std::string&) {
    return false;
}

std::unique_ptr<ProgressDialog> SilentOperations::createProgressDialog(const std::string& text,
                                                                       int interval) {
    return std::make_unique<HeadlessProgressDialog>(text, interval);
}
