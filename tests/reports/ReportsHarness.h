// A fresh folder made current for one test, with an Election built in it directly (no file
// read): the reports the test makes land in the folder and are read back by name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "election/Election.h"
#include "support/Golden.h"

class ReportsHarness {
public:
    ReportsHarness() : cwd_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
    ~ReportsHarness() {
        std::error_code ec;
        std::filesystem::current_path(cwd_, ec);
    }
    ReportsHarness(const ReportsHarness&) = delete;
    ReportsHarness& operator=(const ReportsHarness&) = delete;

    Election& election() { return election_; }
    const std::filesystem::path& folder() const { return dir_.path(); }

    // Candidates A, B, C and D.
    void addCandidates() {
        for (const char* line : {"A, \"Ann Archer\"", "B, \"Ben Baker\"", "C, \"Cleo Cruz\"", "D, \"Dana Dorn\""})
            ASSERT_EQ(election_.candidates.appendLine(line, election_.loadReport), kLoadOk);
    }

    std::string report(const std::string& name) const { return golden::readFile(dir_.path() / name); }

private:
    std::filesystem::path cwd_;
    golden::TempDir dir_;
    Election election_;
};
