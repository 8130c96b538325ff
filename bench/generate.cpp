// generate: writes a large, reproducible election file for the benchmarks — candidates,
// seats, ballots with up to a given number of rankings, a rules preset and double keying.
//
// The same options and seed always give the same file, byte for byte: the draws come from a
// self-contained generator (splitmix64), not from the library's distributions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "GeneratorSupport.h"

namespace {

struct Options {
    long ballots = 1000;
    int candidates = 13;
    int seats = 1;
    int rankings = 5;
    std::string preset = "default";  // default, cambridge, nyc
    std::string keying = "once";     // once, same, other
    double ties = 0.0;               // share of choices tied with the next one
    std::uint64_t seed = 1;
    // A single dash stands for standard output.
    std::string out = "-";
};

void usage() {
    std::fprintf(
        stderr,
        "Usage: generate [options]\n"
        "  --ballots N      ballots to write (default 1000)\n"
        "  --candidates N   candidates, 1 to 250 (default 13)\n"
        "  --seats N        seats to fill (default 1)\n"
        "  --rankings N     most rankings on a ballot (default 5); each ballot ranks 1 to N\n"
        "  --preset P       default, cambridge or nyc (default default)\n"
        "  --keying K       once, same (each ballot keyed twice in the same order) or other\n"
        "                   (the second keying in a shuffled order); default once, nyc: other\n"
        "  --ties F         share of choices tied with the next one, 0 to 1 (default 0)\n"
        "  --seed N         seed of the draws (default 1)\n"
        "  --out FILE       output file (default standard output)\n");
}

using bench::Random;

// Candidate codes: A to Z, then AA, AB, ...
std::string codeOf(int i) {
    // Number 25 gives Z, 26 gives AA, and 249, the highest that parse lets through, gives IP, so
    // two letters are enough.
    std::string code;
    if (i >= 26) code += static_cast<char>('A' + i / 26 - 1);
    code += static_cast<char>('A' + i % 26);
    return code;
}

bool parse(int argc, char** argv, Options& o) {
    // Tells a keying of "once" that was asked for from the default one, which the nyc preset
    // replaces.
    bool keyingGiven = false;
    const bool ok = bench::readOptions(argc, argv, [&](const std::string& a, const char* v) {
        if (a == "--ballots")
            o.ballots = std::atol(v);
        else if (a == "--candidates")
            o.candidates = std::atoi(v);
        else if (a == "--seats")
            o.seats = std::atoi(v);
        else if (a == "--rankings")
            o.rankings = std::atoi(v);
        else if (a == "--preset")
            o.preset = v;
        else if (a == "--keying") {
            o.keying = v;
            keyingGiven = true;
        } else if (a == "--ties")
            o.ties = std::atof(v);
        else if (a == "--seed")
            o.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--out")
            o.out = v;
        else
            return false;
        return true;
    });
    if (!ok) return false;
    // Done after the whole command line is read, so --preset and --keying may come in either
    // order.
    if (!keyingGiven && o.preset == "nyc") o.keying = "other";
    // Text without a number reads as 0, which is refused for candidates, seats and rankings but
    // accepted for ballots, giving a file with no ballot lines. The limit of 250 candidates is
    // also the size of the array in ballotBody.
    return o.ballots >= 0 && o.candidates >= 1 && o.candidates <= 250 && o.seats >= 1 &&
           o.rankings >= 1 &&
           (o.preset == "default" || o.preset == "cambridge" || o.preset == "nyc") &&
           (o.keying == "once" || o.keying == "same" || o.keying == "other");
}

// Popularity falls off with the candidate's number, so counts have leaders, surpluses and a
// long tail to defeat, as real contests do.
std::vector<double> cumulativeWeights(int n) {
    // Running sums of the weights, scaled to end at 1. For three candidates the weights 1, 0.741
    // and 0.588 give 0.429, 0.747 and 1.
    std::vector<double> cum(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += 1.0 / (1.0 + 0.35 * i);
        cum[i] = sum;
    }
    // The last entry becomes exactly 1, above every value unit() returns, so each draw falls to
    // some candidate.
    for (double& c : cum) c /= sum;
    return cum;
}

// Binary search for the first candidate whose running sum is not below u. With the sums 0.429,
// 0.747 and 1, a u of 0.5 first moves hi to 1, then lo to 1, and candidate 1 is drawn.
int draw(Random& rng, const std::vector<double>& cum) {
    double u = rng.unit();
    int lo = 0, hi = static_cast<int>(cum.size()) - 1;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cum[mid] < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// One ballot line body (after the ID): distinct candidates in order of preference.
void ballotBody(Random& rng, const Options& o, const std::vector<double>& cum, std::string& out) {
    // A ballot cannot rank more distinct candidates than there are; without this cap the loop
    // below would never end.
    int most = o.rankings < o.candidates ? o.rankings : o.candidates;
    int n = 1 + static_cast<int>(rng.below(static_cast<std::uint64_t>(most)));
    int chosen[250];
    int count = 0;
    while (count < n) {
        int c = draw(rng, cum);
        bool seen = false;
        for (int k = 0; k < count; ++k) seen = seen || chosen[k] == c;
        // A repeated candidate is drawn again, so the number of draws a ballot uses varies, and a
        // ballot can be reproduced only by replaying the stream from the start.
        if (seen) continue;
        chosen[count++] = c;
    }
    out.clear();
    for (int k = 0; k < count; ++k) {
        out += codeOf(chosen[k]);
        // The mark joins this choice to the next, as in "A = B, C". With ties at 0 the test stops
        // before unit(), so no draw is spent on marks; any share above 0 uses one per mark and so
        // changes the ballots that follow.
        if (k + 1 < count) out += (o.ties > 0 && rng.unit() < o.ties) ? " = " : ", ";
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    std::FILE* f = o.out == "-" ? stdout : std::fopen(o.out.c_str(), "w");
    if (f == nullptr) {
        std::perror(o.out.c_str());
        return 1;
    }
    // Static because the stream may still use the buffer after main returns, as standard output
    // does at exit. It has to be set before the first write.
    static char buffer[1 << 20];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);

    std::fprintf(f,
                 "# Generated: %ld ballots, %d candidates, %d seats, up to %d rankings, "
                 "preset %s, keying %s, seed %llu\n",
                 o.ballots, o.candidates, o.seats, o.rankings, o.preset.c_str(), o.keying.c_str(),
                 static_cast<unsigned long long>(o.seed));
    std::fprintf(f, ".TITLE Generated election of %ld ballots\n", o.ballots);
    if (o.preset == "cambridge") std::fputs(".COMPLY-WITH CAMBRIDGE\n", f);
    if (o.preset == "nyc") std::fputs(".COMPLY-WITH NEW-YORK-CITY\n", f);
    if (o.preset == "default" && o.keying != "once") std::fputs(".DOUBLE-ENTRY-VERIFICATION\n", f);
    std::fprintf(f, ".ELECT %d\n", o.seats);
    for (int i = 0; i < o.candidates; ++i)
        std::fprintf(f, ".CANDIDATE %s, \"Candidate %s\"\n", codeOf(i).c_str(), codeOf(i).c_str());

    // One stream serves all the ballots and then the shuffle of the second keying, so an added
    // draw anywhere changes everything after it.
    Random rng(o.seed);
    std::vector<double> cum = cumulativeWeights(o.candidates);
    std::string body;
    // A second keying in another order needs the bodies again: keep them only then.
    std::vector<std::string> bodies;
    if (o.keying == "other") bodies.reserve(static_cast<std::size_t>(o.ballots));
    for (long i = 1; i <= o.ballots; ++i) {
        ballotBody(rng, o, cum, body);
        std::fprintf(f, "%ld) %s\n", i, body.c_str());
        if (o.keying == "other") bodies.push_back(body);
    }
    if (o.keying == "same") {
        std::fputs(".START-VERIFICATION\n", f);
        // Starting again from the seed repeats the first keying without storing it. This works
        // only because rng made no draws before the first ballot and ballotBody gets the same
        // options and weights.
        Random again(o.seed);
        for (long i = 1; i <= o.ballots; ++i) {
            ballotBody(again, o, cum, body);
            std::fprintf(f, "%ld) %s\n", i, body.c_str());
        }
    } else if (o.keying == "other") {
        std::fputs(".START-VERIFICATION\n", f);
        std::vector<long> order(static_cast<std::size_t>(o.ballots));
        for (long i = 0; i < o.ballots; ++i) order[static_cast<std::size_t>(i)] = i;
        // The swap partner is drawn from 0 to i inclusive, so an entry may stay where it is. With
        // no ballots i starts at -1 and the loop does not run.
        for (long i = o.ballots - 1; i > 0; --i)  // Fisher-Yates
            std::swap(
                order[static_cast<std::size_t>(i)],
                order[static_cast<std::size_t>(rng.below(static_cast<std::uint64_t>(i + 1)))]);
        // Each ballot keeps its own ID and text, and only its place in the file changes: entry 0
        // is written as ballot 1.
        for (long k : order)
            std::fprintf(f, "%ld) %s\n", k + 1, bodies[static_cast<std::size_t>(k)].c_str());
    }
    if (f != stdout) {
        // Closing writes out what is still buffered, so a full disk may show up only here; the
        // exit code then tells the caller that the file is not whole.
        if (std::fclose(f) != 0) {
            std::perror(o.out.c_str());
            return 1;
        }
    } else {
        std::fflush(f);
    }
    return 0;
}
