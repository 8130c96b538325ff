// Loading small election files in tests: the files are written into a fresh folder, which is
// the report folder of the harness's context, election.in there is loaded by its full path,
// and the reports are read back with the folder left out of the paths they quote, so whole
// reports can be compared.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "election/Election.h"
#include "support/Golden.h"
#include "support/ScriptedOperations.h"
#include "tally/Count.h"

class LoadHarness {
public:
    // Reports are put in place as each is closed, or, with kWhenAsked, on commit() only.
    explicit LoadHarness(ReportSet::Commit commit = ReportSet::Commit::kOnClose)
        : context_(ops_, dir_.path(), commit) {}
    ~LoadHarness() {
        ops_.expectAllUsed();
        count_.reset();
        election_.reset();
    }
    LoadHarness(const LoadHarness&) = delete;
    LoadHarness& operator=(const LoadHarness&) = delete;

    void write(const std::string& name, const std::string& text) {
        golden::writeFile(dir_.path() / name, text);
    }
    std::filesystem::path path(const std::string& name) const { return dir_.path() / name; }

    // Loads election.in as Election > Load does: load, then verify when the load succeeded.
    // The files are read through source (the system's read by default).
    LoadStatus load(const std::string& name = "election.in", FileSource source = {}) {
        count_.reset();
        election_.reset();
        election_ = std::make_unique<Election>(context_);
        election_->fileSource = std::move(source);
        election_->loadThreads = loadThreads_;
        election_->loadChunkLines = loadChunkLines_;
        election_->ballots.keepIdHashBits(idHashBits_);
        if (smallRankingBlock_ != 0)
            election_->ballots.useSmallRankingBlocks(smallRankingBlock_, smallRankingBlocks_);
        if (rankingBlockLimit_ != 0) election_->ballots.limitRankingBlocks(rankingBlockLimit_);
        context_.setReportCopy(&election_->electionOut);
        LoadStatus status = election_->load((dir_.path() / name).string());
        if (status == kLoadOk && election_->verify() == 0) status = kLoadFailed;
        return status;
    }

    // The threads and the chunk size of the loads from now on (Election::loadThreads,
    // Election::loadChunkLines); 0 and 0 choose as a program's loads do.
    void setLoadThreads(int threads, int chunkLines) {
        loadThreads_ = threads;
        loadChunkLines_ = chunkLines;
    }

    // The bits of the ID index's hashes kept in the loads from now on (all by default; 0
    // makes every ID collide with every other of its kind).
    void setIdHashBits(std::uint64_t mask) { idHashBits_ = mask; }

    // The ranking blocks of the loads from now on: the first count of them hold entries
    // entries each (BallotStore::useSmallRankingBlocks), and the store takes at most limit of
    // them (BallotStore::limitRankingBlocks); 0 keeps the store's own.
    void setRankingBlocks(std::size_t entries, std::size_t count, std::size_t limit = 0) {
        smallRankingBlock_ = entries;
        smallRankingBlocks_ = count;
        rankingBlockLimit_ = limit;
    }

    // Election > Load with the file dialog cancelled, in the folder of the files.
    LoadStatus loadCancelled() {
        count_.reset();
        election_.reset();
        election_ = std::make_unique<Election>(context_);
        return election_->loadCancelled();
    }

    Election& election() { return *election_; }
    // The count of the election loaded last, made on first use.
    Count& count() {
        if (!count_) count_ = std::make_unique<Count>(*election_);
        return *count_;
    }
    ScriptedOperations& ops() { return ops_; }
    Context& context() { return context_; }
    const std::filesystem::path& folder() const { return dir_.path(); }

    // A report of the latest load, with "<folder>/" removed wherever a path quotes it.
    // A failed load leaves loadrep.out open; it is closed first so that all of it is read.
    std::string report(const std::string& name = "loadrep.out") const {
        if (election_ && name == "loadrep.out") election_->loadReport.close();
        std::string text = golden::readFile(dir_.path() / name);
        const std::string prefix = dir_.path().string() + "/";
        for (std::size_t at = text.find(prefix); at != std::string::npos;
             at = text.find(prefix, at))
            text.erase(at, prefix.size());
        return text;
    }

    // The IDs of the stored ballots in list order, one per line.
    std::string listOrder() const {
        std::string out;
        for (const Ballot* b = election_->ballots.first(); b != nullptr;
             b = election_->ballots.next(b))
            out += b->id(election_->ballots.rankingsView()).str() + "\n";
        return out;
    }

private:
    golden::TempDir dir_;
    ScriptedOperations ops_;
    Context context_;
    std::unique_ptr<Election> election_;
    std::unique_ptr<Count> count_;  // of *election_
    int loadThreads_ = 0;
    int loadChunkLines_ = 0;
    std::uint64_t idHashBits_ = ~std::uint64_t{0};
    std::size_t smallRankingBlock_ = 0;
    std::size_t smallRankingBlocks_ = 0;
    std::size_t rankingBlockLimit_ = 0;
};

// What a load of one election file leaves: its status, the stored IDs in list order, the load
// report, the double-entry disagreements and the valid ballots.
struct LoadOutcome {
    LoadStatus status;
    std::string order, report;
    long errors;
    std::int32_t valid;
};

inline LoadOutcome loadOutcome(const std::string& text,
                               std::uint64_t idHashBits = ~std::uint64_t{0}) {
    LoadHarness h;
    h.setIdHashBits(idHashBits);
    h.write("election.in", text);
    LoadOutcome o;
    o.status = h.load();
    o.order = h.listOrder();
    o.report = h.report();
    o.errors = h.election().ballots.mismatchCount;
    o.valid = h.election().ballots.validCount;
    return o;
}

// The candidate lines of most fixtures: codes A, B and C.
inline const char* kThreeCandidates =
    ".CANDIDATE A, \"Ann Archer\"\n.CANDIDATE B, \"Ben Baker\"\n.CANDIDATE C, \"Cleo Cruz\"\n";
