// A fresh folder for one test, with an Election built directly (no file read) whose context
// puts its reports there: they are read back by name. The operations are the caller's, or a
// silent set.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "election/Election.h"
#include "foundation/Context.h"
#include "foundation/Operations.h"
#include "support/Golden.h"

class ReportsHarness {
public:
    ReportsHarness() : ReportsHarness(silent_) {}
    explicit ReportsHarness(Operations& ops) : context_(ops, dir_.path()), election_(context_) {}
    ReportsHarness(const ReportsHarness&) = delete;
    ReportsHarness& operator=(const ReportsHarness&) = delete;

    Election& election() { return election_; }
    const std::filesystem::path& folder() const { return dir_.path(); }

    // Candidates A, B, C and D.
    void addCandidates() {
        for (const char* line :
             {"A, \"Ann Archer\"", "B, \"Ben Baker\"", "C, \"Cleo Cruz\"", "D, \"Dana Dorn\""})
            ASSERT_EQ(election_.candidates.appendLine(line, election_.loadReport), kLoadOk);
    }

    std::string report(const std::string& name) const {
        return golden::readFile(dir_.path() / name);
    }

private:
    golden::TempDir dir_;
    SilentOperations silent_;
    Context context_;
    Election election_;
};
