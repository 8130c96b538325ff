// engine_bench: times the engine in-process on generated elections — load (with and without
// double entry), instant runoff and Cambridge counts, randomization and the final piles —
// and measures the heap held per stored ballot.
//
// Election files are made once by the generator and kept in QUORVANE_BENCH_DIR (default
// /tmp/quorvane-bench-data); QUORVANE_BENCH_BALLOTS (default 1000000) sets their size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "election/Election.h"
#include "election/Randomize.h"
#include "foundation/Operations.h"
#include "reports/FinalPiles.h"
#include "tally/Count.h"

namespace fs = std::filesystem;

namespace {

// No operator: ties are left to the rules. The benchmarks run one at a time, on one thread,
// and share this context; each load points its report folder at the election's folder.
Context& benchContext() {
    static SilentOperations ops;
    static Context context(ops);
    return context;
}

long ballotCount() {
    const char* n = std::getenv("QUORVANE_BENCH_BALLOTS");
    return n ? std::atol(n) : 1000000L;
}

fs::path dataDir() {
    const char* d = std::getenv("QUORVANE_BENCH_DIR");
    return d ? fs::path(d) : fs::path("/tmp/quorvane-bench-data");
}

struct Workload {
    const char* name;
    int candidates;
    int seats;
    const char* preset;
    const char* keying;
};

constexpr Workload kDefaultWorkload{"default", 13, 1, "default", "once"};
constexpr Workload kNewYorkWorkload{"nyc", 13, 1, "nyc", "other"};
constexpr Workload kCambridgeWorkload{"cambridge", 25, 9, "cambridge", "once"};

// The election file of a workload, generated on first use; each lives in its own folder, where
// its reports are written.
std::string electionFile(const Workload& s) {
    long n = ballotCount();
    fs::path folder = dataDir() / (std::string(s.name) + "-" + std::to_string(n));
    fs::path file = folder / "election.in";
    if (!fs::exists(file)) {
        fs::create_directories(folder);
        std::string cmd = std::string(QUORVANE_GENERATOR) + " --ballots " + std::to_string(n) +
                          " --candidates " + std::to_string(s.candidates) + " --seats " +
                          std::to_string(s.seats) + " --rankings 5 --preset " + s.preset +
                          " --keying " + s.keying + " --seed 1998 --out " + file.string() + ".tmp";
        if (std::system(cmd.c_str()) != 0) return {};
        fs::rename(file.string() + ".tmp", file);
    }
    return fs::absolute(file).string();
}

std::size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Loads (and verifies) the election of a workload into a fresh Election.
std::unique_ptr<Election> load(const Workload& s, benchmark::State& state) {
    const std::string path = electionFile(s);
    benchContext().setReportFolder(fs::path(path).parent_path());
    auto e = std::make_unique<Election>(benchContext());
    LoadStatus status = e->load(path);
    if (status != kLoadOk || e->verify() == 0) {
        state.SkipWithError(("load failed: " + path).c_str());
        return nullptr;
    }
    return e;
}

void BM_Load(benchmark::State& state, const Workload* s) {
    electionFile(*s);
    double perBallot = 0;
    double stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        std::size_t before = heapInUse();
        state.ResumeTiming();
        std::unique_ptr<Election> e = load(*s, state);
        state.PauseTiming();
        if (e) {
            stored = e->ballots.validCount + e->ballots.invalidCount;
            perBallot = static_cast<double>(heapInUse() - before) / stored;
        }
        e.reset();
        state.ResumeTiming();
    }
    state.counters["ballots"] = stored;
    state.counters["heap_B_per_ballot"] = perBallot;
    state.counters["peak_rss_MB"] = peakRssKb() / 1024.0;
}

void BM_Tally(benchmark::State& state, const Workload* s) {
    electionFile(*s);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Election> e = load(*s, state);
        if (!e) break;
        auto count = std::make_unique<Count>(*e);
        state.ResumeTiming();
        count->tally();
        state.PauseTiming();
        state.counters["rounds"] = count->currentRound();
        count.reset();
        e.reset();
        state.ResumeTiming();
    }
}

void BM_Randomize(benchmark::State& state, const Workload* s) {
    electionFile(*s);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Election> e = load(*s, state);
        if (!e) break;
        state.ResumeTiming();
        randomizeStore(e->ballots, e->ballots.first(), e->candidates);
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}

// The final piles alone, written again after a count (the count writes them once itself).
void BM_FinalPiles(benchmark::State& state, const Workload* s) {
    electionFile(*s);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Election> e = load(*s, state);
        if (!e) break;
        Count(*e).tally();
        state.ResumeTiming();
        if (!writePilesFile(*e)) state.SkipWithError("finpiles.out could not be written");
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}

// One ballot line joined from 800,000 physical lines by backslashes, between ordinary ones:
// joining is linear, so this loads in the time of reading the file.
void BM_LoadJoinedLines(benchmark::State& state) {
    fs::path folder = dataDir() / "joined-800000";
    fs::path file = folder / "election.in";
    if (!fs::exists(file)) {
        fs::create_directories(folder);
        std::FILE* out = std::fopen(file.c_str(), "w");
        if (out == nullptr) {
            state.SkipWithError("cannot write the joined-lines file");
            return;
        }
        std::fputs(".CANDIDATE A, \"A\"\n.CANDIDATE B, \"B\"\n1) A\n.TITLE ", out);
        for (int i = 0; i < 800000; ++i) std::fputs("joined \\\n", out);
        std::fputs("end\n2) B\n", out);
        std::fclose(out);
    }
    const std::string path = fs::absolute(file).string();
    benchContext().setReportFolder(folder);
    for (auto _ : state) {
        auto e = std::make_unique<Election>(benchContext());
        if (e->load(path) != kLoadOk) state.SkipWithError("the joined-lines file did not load");
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    struct Entry {
        const char* name;
        void (*fn)(benchmark::State&, const Workload*);
        const Workload* workload;
    };
    const Entry entries[] = {
        {"load/default", BM_Load, &kDefaultWorkload},
        {"load/nyc_double_entry", BM_Load, &kNewYorkWorkload},
        {"load/cambridge", BM_Load, &kCambridgeWorkload},
        {"tally/instant_runoff", BM_Tally, &kDefaultWorkload},
        {"tally/cambridge_9_seats", BM_Tally, &kCambridgeWorkload},
        {"tally/nyc", BM_Tally, &kNewYorkWorkload},
        {"randomize/cambridge", BM_Randomize, &kCambridgeWorkload},
        {"finpiles/cambridge", BM_FinalPiles, &kCambridgeWorkload},
    };
    for (const Entry& en : entries)
        benchmark::RegisterBenchmark(en.name, en.fn, en.workload)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    benchmark::RegisterBenchmark("load/joined_800000_lines", BM_LoadJoinedLines)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
