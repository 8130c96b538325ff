// finpiles.out: final piles of ballots, sorted by candidate.
#include "reports/FinalPiles.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "election/BallotLineWriter.h"
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "foundation/BlockedSignals.h"
#include "foundation/Format.h"
#include "foundation/ReportSet.h"
#include "foundation/Reporter.h"
#include "tally/PileWalk.h"

namespace {

// The piles' lines reach the report in blocks of this size.
constexpr std::size_t kBlock = ReportSet::kBlock;
// An election with fewer ballots in its piles than this is formatted on the calling thread
// alone: starting threads would cost more than it saves.
constexpr std::size_t kThreadsFrom = 200000;
// At most this many threads format one file: the walk waits on memory, and more threads than
// this gain little while other contests may be counting.
constexpr unsigned kMaxWorkers = 4;
// Ballots of a run: some 1 MiB of lines.
constexpr std::size_t kRunBallots = 65536;

// A stretch of one pile's slots, with the pile's opening lines when it starts the pile and
// its closing line ends when it ends it.
struct Stretch {
    const Candidate* candidate = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool opens = false;
    bool closes = false;
};

// The piles are cut into runs of about the same number of ballots, each formatted by a writer
// of its own that starts in the plain layout; the runs are written in order. A run formatted
// after one that ended in a layout of its own (a rare ballot needs one) is formatted again
// with the layout it really follows, so the file is the same however it was cut.
struct Run {
    std::vector<Stretch> stretches;
    LineBuffer text;
    std::unique_ptr<BallotLineWriter> lines;  // holds the layout in force at the run's end
};

// The rules finpiles.out is read back under: the defaults, or the Cambridge preset it names.
ElectionRules readBackRules(const Election& e) {
    ElectionRules rules;
    if (e.rules.compliance == kCambridge) {
        rules.duplicatesSkipped = 1;
        rules.duplicatesMustResolve = 0;
    }
    return rules;
}

void formatRun(const BallotStore& store, const Run& run, BallotLineWriter& lines,
               LineBuffer& text) {
    for (const Stretch& s : run.stretches) {
        const Candidate& c = *s.candidate;
        if (s.opens) {
            if (!c.isRegular()) text.append(format("# %s\n", c.name.text()));
            text.append(".FINAL-PILE ");
            text.append(c.code.view());
            text.append("\n");
        }
        readPile(store, c, lines.rankings(), s.begin, s.end,
                 [&](const Ballot& b) { lines.append(b, 0, text); });
        if (s.closes) text.append("\n\n");
    }
}

// The piles written, in the file's order: the candidates', then the pseudo-candidates', each
// only when it holds votes; cut into runs of runBallots slots.
std::vector<Run> cutRuns(const Election& e, std::size_t runBallots, std::size_t& slots) {
    std::vector<const Candidate*> piles;
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i)
        piles.push_back(&e.candidates.get(i));
    for (int index : {CAND_EXHAUSTED, CAND_INVALID, CAND_NULL, CAND_NOTA})
        piles.push_back(&e.candidates.get(index));
    std::vector<Run> runs(1);
    std::size_t filled = 0;
    slots = 0;
    for (const Candidate* c : piles) {
        if (!(c->votes > 0)) continue;
        const std::size_t n = pileSlots(*c);
        slots += n;
        std::size_t at = 0;
        do {
            if (filled == runBallots) {
                runs.emplace_back();
                filled = 0;
            }
            const std::size_t take = std::min(n - at, runBallots - filled);
            runs.back().stretches.push_back({c, at, at + take, at == 0, at + take == n});
            at += take;
            filled += take;
        } while (at < n);
    }
    return runs;
}

void writeText(ReportFile& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size(); at += kBlock) out.writeText(text.substr(at, kBlock));
}

// Formats the runs on `workers` threads (the calling thread among them) and writes them to out
// in order as they are ready.
void writeRuns(const Election& e, std::vector<Run>& runs, unsigned workers, ReportFile& out) {
    const ElectionRules rules = readBackRules(e);
    std::mutex lock;
    std::condition_variable ready;
    std::vector<char> done(runs.size(), 0);  // guarded by lock
    std::atomic<std::size_t> next{0};
    // Takes the next run not yet taken and formats it; false when every run is taken.
    auto formatNext = [&] {
        const std::size_t k = next.fetch_add(1);
        if (k >= runs.size()) return false;
        Run& run = runs[k];
        run.lines = std::make_unique<BallotLineWriter>(BallotLineWriter::Form::kPiles, e.candidates,
                                                       e.ballots.rankingsView(), rules, false);
        formatRun(e.ballots, run, *run.lines, run.text);
        {
            std::lock_guard<std::mutex> hold(lock);
            done[k] = 1;
        }
        ready.notify_all();
        return true;
    };

    std::vector<std::thread> helpers;
    {
        // The helpers only format; an interrupt is taken by the thread that writes the reports.
        const BlockedSignals blocked;
        for (unsigned i = 1; i < workers; ++i) {
            try {
                helpers.emplace_back([&] {
                    while (formatNext()) {
                    }
                });
            } catch (const std::system_error&) {
                break;  // fewer helpers, or the calling thread alone
            }
        }
    }

    BallotLineWriter* carried = nullptr;  // the layout in force after the runs written so far
    for (std::size_t k = 0; k < runs.size(); ++k) {
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock);
                if (done[k] != 0) break;
                if (next.load() >= runs.size()) {
                    ready.wait(hold, [&] { return done[k] != 0; });
                    break;
                }
            }
            (void)formatNext();
        }
        Run& run = runs[k];
        if (carried != nullptr && !carried->plainLayout()) {
            LineBuffer again;
            formatRun(e.ballots, run, *carried, again);
            writeText(out, again.view());
        } else {
            writeText(out, run.text.view());
            carried = run.lines.get();
        }
        run.text = LineBuffer();
    }
    for (std::thread& t : helpers) t.join();
    LineBuffer end;
    if (carried != nullptr) carried->finish(end);
    writeText(out, end.view());
}

}  // namespace

bool writePilesFile(Election& e) { return writePilesFile(e, 0, 0); }

bool writePilesFile(Election& e, unsigned workers, std::size_t runBallots) {
    ReportFile out(e.context().reportPath("finpiles.out").c_str());
    out.setReportSet(&e.context().reports());
    (void)out.open("wt");
    const bool cambridge = e.rules.compliance == kCambridge;
    out.writeText("# \"FINPILES.OUT\" -- Final piles of ballots, sorted by candidate.\n");
    out.writeText("# Created " + timestamp(e.context().clock()) + "\n");
    if (cambridge) {
        out.writeText("# This file can be used for auditing, or for filling mid-term vacancies\n");
        out.writeText("# in Cambridge.  To fill a vacancy, edit the line below that says,\n");
        out.writeText("# \"# CAMBRIDGE-VACANCY-RECOUNT candidate-code\".  Remove the '#', so\n");
        out.writeText("# that Quorvane will process the line, and replace \"candidate-code\"\n");
        out.writeText("# with the candidate code for whom the ballots are to be recounted.\n");
        out.writeText("#\n");
        out.writeText("# Be sure to rename the file when saving it!  E.g. to \"recount.in\".\n");
        out.writeText("\n\n\n");
        out.writeText(
            "# The following lines are the configuration lines necessary for a Cambridge\n");
        out.writeText("# style recount.\n");
        out.writeText(".COMPLY-WITH CAMBRIDGE\n");
        out.writeText(".ELECT 1\n\n");
    }
    out.writeText("# The Candidates:\n");
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i) {
        const Candidate& c = e.candidates.get(i);
        // An undeclared write-in stays one in a recount from this file.
        out.writeText((c.undeclaredWriteIn() ? ".UNDECLARED-WRITE-IN " : ".CANDIDATE ") +
                      std::string(c.code.view()) + ", \"" + std::string(c.name.view()) + "\"\n");
    }
    out.writeText("\n");
    out.writeText("# The following lines exclude those candidates who\n");
    out.writeText("# were elected or excluded from participating in a future runoff.\n");
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i) {
        const Candidate& c = e.candidates.get(i);
        if (c.status == ELECTED || c.status == EXCLUDED)
            out.writeText(".EXCLUDE-CANDIDATE " + std::string(c.code.view()) + "\n");
    }
    out.writeText("\n");
    if (cambridge) {
        out.writeText(
            "# ******* The following line must be edited for a Cambridge recount! *******\n");
        out.writeText("#.CAMBRIDGE-VACANCY-RECOUNT candidate-code\n\n");
        out.writeText(
            "# Suppose that Orlo Fenwick resigned mid-term, and Marla Quist was elected\n");
        out.writeText("# to fill that seat.  But then Marla Quist also resigned!  You can rerun\n");
        out.writeText("# the same recount, but specify that Marla Quist is excluded.\n");
        out.writeText("#.EXCLUDE-CANDIDATE candidate-code\n\n");
    }
    out.writeText("\n");
    std::size_t slots = 0;
    std::vector<Run> runs = cutRuns(e, runBallots != 0 ? runBallots : kRunBallots, slots);
    if (workers == 0) {
        workers = 1;
        if (slots >= kThreadsFrom)
            workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
    }
    writeRuns(e, runs, workers, out);
    out.close();
    return !out.failed();
}
