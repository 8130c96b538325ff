// generate_ballot_files: writes the same reproducible ballots four ways for the ballot-file
// benchmark — CDF JSON cast vote records, CSV cast vote records, BLT, and ballot lines of an
// election file — with one election file per format that reads them.
//
// The same options always give the same files, byte for byte (splitmix64 draws).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GeneratorSupport.h"

namespace {

using bench::Random;

// Ends the process with status 1 when the file can't be opened, so callers use the result without
// a null check. Binary mode keeps each "\n" a single byte on platforms that translate line ends.
std::FILE* create(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "generate_ballot_files: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    long ballots = 1000;
    int candidates = 13;
    int rankings = 5;
    std::uint64_t seed = 1;
    std::string dir = ".";
    // An option name not listed here makes the lambda return false. A number that doesn't parse
    // becomes 0, which the range check below refuses for the counts but accepts as a seed.
    const bool ok = bench::readOptions(argc, argv, [&](const std::string& a, const char* v) {
        if (a == "--ballots")
            ballots = std::atol(v);
        else if (a == "--candidates")
            candidates = std::atoi(v);
        else if (a == "--rankings")
            rankings = std::atoi(v);
        else if (a == "--seed")
            seed = std::strtoull(v, nullptr, 10);
        else if (a == "--dir")
            dir = v;
        else
            return false;
        return true;
    });
    if (!ok || ballots < 1 || candidates < 1 || candidates > 250 || rankings < 1) {
        std::fprintf(
            stderr,
            "Usage: generate_ballot_files [--ballots N] [--candidates N (1-250)] [--rankings N] [--seed N] [--dir DIR]\n");
        return 2;
    }
    // The draw below takes up to rankings different candidates from order, so rankings must not
    // exceed candidates: --candidates 3 with the default 5 rankings gives 3.
    if (rankings > candidates) rankings = candidates;

    // All four stay open together because each ballot is drawn once and written to every format
    // before the next draw.
    std::FILE* json = create(dir + "/cvr.json");
    std::FILE* csv = create(dir + "/cvr.csv");
    std::FILE* blt = create(dir + "/ballots.blt");
    std::FILE* lines = create(dir + "/lines.in");

    std::fprintf(
        json,
        "{\"@type\": \"CVR.CastVoteRecordReport\", \"Version\": \"1.0.0\",\n \"Election\": [{\"@id\": \"election\",\n  \"Candidate\": [");
    for (int c = 1; c <= candidates; ++c)
        std::fprintf(json, "%s{\"@id\": \"cand-%d\", \"Name\": \"Candidate %d\"}",
                     c > 1 ? ", " : "", c, c);
    std::fprintf(
        json,
        "],\n  \"Contest\": [{\"@id\": \"contest-1\", \"@type\": \"CVR.CandidateContest\", \"Name\": \"Mayor\", \"NumberElected\": 1, \"ContestSelection\": [");
    // Selections are numbered like candidates: sel-N points to cand-N, and the ballots below refer
    // to sel-N.
    for (int c = 1; c <= candidates; ++c)
        std::fprintf(
            json,
            "%s{\"@id\": \"sel-%d\", \"@type\": \"CVR.CandidateSelection\", \"CandidateIds\": [\"cand-%d\"]}",
            c > 1 ? ", " : "", c, c);
    std::fprintf(json, "]}]}],\n \"CVR\": [\n");

    std::fprintf(csv, "BallotID");
    for (int r = 1; r <= rankings; ++r) std::fprintf(csv, ",Rank %d", r);
    std::fprintf(csv, "\n");
    std::fprintf(blt, "%d 1\n", candidates);
    std::fprintf(lines, ".TITLE Mayor\n");
    for (int c = 1; c <= candidates; ++c)
        std::fprintf(lines, ".CANDIDATE %d, \"Candidate %d\"\n", c, c);

    // One generator serves the whole run, taking one draw for a ballot's length and one per
    // ranking. An added or dropped draw would change every later ballot for the same seed.
    Random random(seed);
    std::vector<int> order(static_cast<std::size_t>(candidates));
    for (long b = 1; b <= ballots; ++b) {
        for (int c = 0; c < candidates; ++c) order[c] = c + 1;
        const int n = 1 + static_cast<int>(random.below(static_cast<std::uint64_t>(rankings)));
        // With 4 candidates and n = 2, draws of 2 and 2 turn 1 2 3 4 into 3 2 1 4, then 3 4 1 2,
        // so the ballot ranks 3, then 4. No candidate can repeat.
        for (int k = 0; k < n; ++k) {  // a partial Fisher-Yates draw of n candidates in order
            int j = k + static_cast<int>(random.below(static_cast<std::uint64_t>(candidates - k)));
            std::swap(order[k], order[j]);
        }
        // Leaves the selection list open for the loop below; the "]}]}]}" after it closes
        // selections, contest and snapshot. CurrentSnapshotId must equal the snapshot's @id, here
        // both "s" and the ballot number.
        std::fprintf(
            json,
            "  %s{\"@type\": \"CVR.CVR\", \"UniqueId\": \"%ld\", \"CurrentSnapshotId\": \"s%ld\", \"CVRSnapshot\": [{\"@id\": \"s%ld\", \"@type\": \"CVR.CVRSnapshot\", \"Type\": \"original\", \"CVRContest\": [{\"@type\": \"CVR.CVRContest\", \"ContestId\": \"contest-1\", \"CVRContestSelection\": [",
            b > 1 ? "," : "", b, b, b);
        std::fprintf(csv, "%ld", b);
        std::fprintf(blt, "1");
        std::fprintf(lines, "%ld)", b);
        for (int k = 0; k < n; ++k) {
            std::fprintf(
                json,
                "%s{\"ContestSelectionId\": \"sel-%d\", \"Rank\": %d, \"SelectionPosition\": [{\"HasIndication\": \"yes\", \"NumberVotes\": 1}]}",
                k > 0 ? ", " : "", order[k], k + 1);
            std::fprintf(csv, ",Candidate %d", order[k]);
            std::fprintf(blt, " %d", order[k]);
            std::fprintf(lines, "%s%d", k > 0 ? ", " : " ", order[k]);
        }
        // Pads the row to the header's width: 2 choices under 5 rank columns end in three commas,
        // giving 6 fields with the ID.
        for (int k = n; k < rankings; ++k) std::fprintf(csv, ",");
        std::fprintf(json, "]}]}]}\n");
        std::fprintf(csv, "\n");
        std::fprintf(blt, " 0\n");
        std::fprintf(lines, "\n");
    }
    std::fprintf(json, " ]}\n");
    // Each ballot line ends in its own 0; this lone 0 ends the ballot list, and the names that
    // follow are in candidate number order.
    std::fprintf(blt, "0\n");
    for (int c = 1; c <= candidates; ++c) std::fprintf(blt, "\"Candidate %d\"\n", c);
    std::fprintf(blt, "\"Mayor\"\n");
    // Buffered output may fail only when flushed here, so the close results count. The election
    // files below are written only once all four have closed without error.
    for (std::FILE* f : {json, csv, blt, lines})
        if (std::fclose(f) != 0) return 1;

    std::FILE* e = create(dir + "/cdf.in");
    // contest-1 must match the contest's @id in cvr.json.
    std::fprintf(e, ".BALLOTS-FROM CDF-JSON \"cvr.json\" contest-1\n");
    std::fclose(e);
    e = create(dir + "/blt.in");
    std::fprintf(e, ".BALLOTS-FROM BLT \"ballots.blt\"\n");
    std::fclose(e);
    e = create(dir + "/csv.in");
    // The CSV cells hold candidate names, so the names declared here must match them exactly, as
    // BallotID must match the header.
    std::fprintf(e, ".TITLE Mayor\n");
    for (int c = 1; c <= candidates; ++c)
        std::fprintf(e, ".CANDIDATE %d, \"Candidate %d\"\n", c, c);
    std::fprintf(e, ".BALLOTS-FROM CSV \"cvr.csv\" ID-COLUMN BallotID\n");
    std::fclose(e);
    return 0;
}
