// Loading small election files in tests: the files are written into a fresh folder, the
// scripted file dialog answers with election.in there, and the reports are read back with the
// folder left out of the paths they quote, so whole reports can be compared.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "election/Election.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"

class LoadHarness {
public:
    LoadHarness() : cwd_(std::filesystem::current_path()) { setOperations(&ops_); }
    ~LoadHarness() {
        ops_.expectAllUsed();
        election_.reset();
        setOperations(nullptr);
        std::error_code ec;
        std::filesystem::current_path(cwd_, ec);  // the load made the file's folder current
    }
    LoadHarness(const LoadHarness&) = delete;
    LoadHarness& operator=(const LoadHarness&) = delete;

    void write(const std::string& name, const std::string& text) {
        golden::writeFile(dir_.path() / name, text);
    }

    // Loads election.in as Election > Load does: load, then verify when the load succeeded.
    LoadStatus load(const std::string& name = "election.in") {
        election_ = std::make_unique<Election>();
        ops_.answerFile((dir_.path() / name).string());
        LoadStatus status = election_->load();
        if (status == kLoadOk && election_->verify() == 0) status = kLoadFailed;
        return status;
    }

    // Election > Load with the file dialog cancelled, the folder of the files being current.
    LoadStatus loadCancelled() {
        std::filesystem::current_path(dir_.path());
        election_ = std::make_unique<Election>();
        ops_.cancelFile();
        return election_->load();
    }

    Election& election() { return *election_; }
    ScriptedOperations& ops() { return ops_; }

    // A report of the latest load, with "<folder>/" removed wherever a path quotes it.
    // A failed load leaves loadrep.out open; it is closed first so that all of it is read.
    std::string report(const std::string& name = "loadrep.out") const {
        if (election_ && name == "loadrep.out") election_->loadReport.close();
        std::string text = golden::readFile(dir_.path() / name);
        const std::string prefix = dir_.path().string() + "/";
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
            text.erase(at, prefix.size());
        return text;
    }

    // The IDs of the stored ballots in list order, one per line.
    std::string listOrder() const {
        std::string out;
        for (const Ballot* b = election_->ballots.first(); b != nullptr; b = b->nextInStore)
            out += std::string(b->id) + "\n";
        return out;
    }

private:
    std::filesystem::path cwd_;
    golden::TempDir dir_;
    ScriptedOperations ops_;
    std::unique_ptr<Election> election_;
};

// The candidate lines of most fixtures: codes A, B and C.
inline const char* kThreeCandidates =
    ".CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n.CANDIDATE C, \"Cleo Cruz\"\n";
