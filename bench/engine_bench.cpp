// engine_bench: times the engine in-process on generated elections — load (with and without
// double entry), instant runoff and Cambridge counts, randomization, the final piles and the
// result files against the count that writes them — and measures the heap held per stored
// ballot.
//
// Election files are made once by the generator and kept in QUORVANE_BENCH_DIR (default
// /tmp/quorvane-bench-data); QUORVANE_BENCH_BALLOTS (default 1000000) sets their size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "election/Election.h"
#include "election/Randomize.h"
#include "foundation/Operations.h"
#include "foundation/Sha256.h"
#include "reports/AuditJson.h"
#include "reports/FinalPiles.h"
#include "reports/Manifest.h"
#include "reports/ResultsCsv.h"
#include "reports/ResultsHtml.h"
#include "reports/ResultsJson.h"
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
    benchContext().reports().startRun();  // as the shell does: the manifest names this run's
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

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The processor time of the calling thread so far, in milliseconds: on a shared machine it moves
// far less from run to run than the wall clock.
double threadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// The processor time, in milliseconds, that SHA-256 takes over the bytes of these files (read
// beforehand, untimed).
double digestMilliseconds(const std::vector<std::string>& paths, double& megabytes) {
    std::string bytes;
    for (const std::string& path : paths) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr) continue;
        char block[1 << 16];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
            bytes.append(block, n);
        std::fclose(in);
    }
    megabytes = static_cast<double>(bytes.size()) / 1e6;
    const double start = threadCpuMilliseconds();
    Sha256 sum;
    sum.update(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(sum.hexDigest());
    return threadCpuMilliseconds() - start;
}

// The files a count writes for publishing — results.json, results.csv, results.html,
// audit.json and manifest.sha256 — against the count that wrote them. The time measured is
// that of writing the five files again from the result of a count made just before (untimed,
// but clocked: count_ms, and count_cpu_ms the processor time of the count's thread, against
// files_ms and files_cpu_ms); the manifest's digests of the other reports were taken as the count
// wrote them, mostly on the report set's digest thread: report_digest_ms is what SHA-256
// takes over those reports' bytes (the thread's work), load_digest_ms over the files the load
// read (done by the load as it reads).
void BM_ResultFiles(benchmark::State& state, const Workload* s) {
    electionFile(*s);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Election> e = load(*s, state);
        if (!e) break;
        auto count = std::make_unique<Count>(*e);
        auto start = std::chrono::steady_clock::now();
        double cpu = threadCpuMilliseconds();
        count->tally();
        const double countMs = millisecondsSince(start);
        const double countCpuMs = threadCpuMilliseconds() - cpu;
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        cpu = threadCpuMilliseconds();
        Context& context = e->context();
        const CountResult& result = count->result();
        bool ok = writeResultsJson(result, context) && writeResultsCsv(result, context) &&
                  writeResultsHtml(result, context) && writeAuditJson(result, context) &&
                  writeManifest(result, context);
        const double filesMs = millisecondsSince(start);
        const double filesCpuMs = threadCpuMilliseconds() - cpu;
        state.PauseTiming();
        if (!ok) state.SkipWithError("a result file could not be written");
        std::vector<std::string> reports;
        for (const std::string& name : context.reports().runReports())
            if (name != context.reportPath("manifest.sha256")) reports.push_back(name);
        std::vector<std::string> read;
        for (const FileRead& file : result.filesRead) read.push_back(file.full);
        double reportMb = 0, readMb = 0;
        state.counters["count_ms"] = countMs;
        state.counters["files_ms"] = filesMs;
        state.counters["files_pct"] = 100 * filesMs / countMs;
        state.counters["count_cpu_ms"] = countCpuMs;
        state.counters["files_cpu_ms"] = filesCpuMs;
        state.counters["files_cpu_pct"] = 100 * filesCpuMs / countCpuMs;
        state.counters["report_digest_ms"] = digestMilliseconds(reports, reportMb);
        state.counters["report_MB"] = reportMb;
        state.counters["load_digest_ms"] = digestMilliseconds(read, readMb);
        count.reset();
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
        {"result_files/instant_runoff", BM_ResultFiles, &kDefaultWorkload},
        {"result_files/cambridge_9_seats", BM_ResultFiles, &kCambridgeWorkload},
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
