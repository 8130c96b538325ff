// Storing a ballot file's ballots under the election's rules. The rules of the count that
// concern skipped rankings, overvotes and write-ins are applied here and nowhere else.
#include "election/formats/BallotFileStore.h"

#include <cstring>
#include <vector>

#include "election/BallotRules.h"
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/RankingWalk.h"
#include "foundation/Format.h"

namespace {

bool isCodeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// The election's candidate for write-ins the file does not name: the candidate coded
// WRITE-IN, added as "Write-in" the first time a ballot needs it.
int writeInCandidate(Election& e, bool& added) {
    if (Candidate* c = e.candidates.findByCode("WRITE-IN")) return c->index;
    if (!e.candidates.append("WRITE-IN", "Write-in", CAND_REGULAR)) return -1;
    added = true;
    return e.candidates.lastIndex();
}

// Matches the file's candidates to the election's: by name, then by code; when the election
// has no candidates yet, the file's become its candidates.
bool mapCandidates(const BallotFileContents& contents, Election& e, std::vector<int>& map,
                   RecordError& error) {
    map.assign(contents.candidates.size(), -1);
    if (e.candidates.realCount() == 0) {
        e.loadReport.writeText("Candidates taken from the ballot file:\n");
        for (std::size_t k = 0; k < contents.candidates.size(); ++k) {
            const FileCandidate& fc = contents.candidates[k];
            std::string code = codeForFileCandidate(fc, k + 1, e);
            if (!e.candidates.append(code.c_str(), fc.name.c_str(), CAND_REGULAR)) {
                error.record = "its candidates";
                error.what = "the file names more candidates than an election can hold (252)";
                return false;
            }
            map[k] = e.candidates.lastIndex();
            e.loadReport.writeText(
                format("    .CANDIDATE %s, \"%s\"\n", code.c_str(), fc.name.c_str()));
        }
        return true;
    }
    for (std::size_t k = 0; k < contents.candidates.size(); ++k) {
        const FileCandidate& fc = contents.candidates[k];
        for (int i = kFirstRealCandidate; i < e.candidates.count() && map[k] < 0; ++i)
            if (e.candidates.get(i).name.view() == fc.name) map[k] = i;
        if (map[k] < 0 && !fc.id.empty())
            if (Candidate* c = e.candidates.findByCode(fc.id)) map[k] = c->index;
        if (map[k] < 0) {
            error.record = "its candidates";
            error.what = format("the file's candidate \"%s\" is none of the election's candidates",
                                fc.name.c_str());
            return false;
        }
    }
    return true;
}

bool hasEqualRankings(const std::vector<RankingEntry>& entries) {
    for (RankingEntry e : entries)
        if (entryTied(e)) return true;
    return false;
}

struct RankingRun {
    RankingKind kind;
    std::size_t first;  // into the marks
    std::size_t count;
};

}  // namespace

std::string codeForFileCandidate(const FileCandidate& candidate, std::size_t number,
                                 Election& election) {
    const std::string& id = candidate.id;
    bool usable = !id.empty() && id.size() <= 20;
    for (char c : id) usable = usable && isCodeCharacter(c);
    if (usable && election.candidates.findByCode(id) == nullptr) return id;
    std::string code = format("C%zu", number);
    for (int n = 2; election.candidates.findByCode(code) != nullptr; ++n)
        code = format("C%zu-%d", number, n);
    return code;
}

LoadStatus storeBallotFile(BallotFileContents& contents, Election& e, RecordError& error) {
    std::vector<int> map;
    if (!mapCandidates(contents, e, map, error)) return kLoadBadBallotFile;
    for (std::uint32_t k : contents.withdrawn) {
        Candidate& c = e.candidates.get(map[k]);
        if (c.status != EXCLUDED) ++e.numExcluded;
        e.candidates.setStatus(c, EXCLUDED, 0, REASON_EXCLUDED, 0);
        c.setTransferred();
    }

    const ElectionRules& rules = e.rules;
    int writeIn = -1;
    bool weightSeen = false;
    double firstWeight = 0;
    std::vector<RankingRun> runs;
    std::vector<int> marks;
    std::vector<RankingEntry> entries;
    const CastBallots& ballots = contents.ballots;
    for (std::size_t b = 0; b < ballots.size(); ++b) {
        const CastBallots::View v = ballots.ballot(b);
        auto failRecord = [&](const std::string& what) {
            error.record = format("ballot #%zu (record %u)", b + 1, v.record);
            error.what = what;
            return kLoadBadBallotFile;
        };
        if (v.id.size() > static_cast<std::size_t>(Ballot::kMaxIdLength))
            return failRecord("the ballot ID is longer than 30 characters");
        // Whole ballots moved as a surplus carry one value each, as with ballot lines.
        if (!rules.surplusFractional) {
            if (weightSeen && v.weight != firstWeight)
                return failRecord(
                    "the ballots carry different weights, which cannot be used when only whole ballots are transferred");
            weightSeen = true;
            firstWeight = v.weight;
        }

        runs.clear();
        marks.clear();
        CastBallots::Rankings r(v);
        while (r.next()) {
            RankingKind kind = r.kind();
            if (kind == RankingKind::kMarked && r.markCount() == 0) kind = RankingKind::kSkipped;
            runs.push_back({kind, marks.size(), r.markCount()});
            for (std::size_t i = 0; i < r.markCount(); ++i) {
                std::uint32_t m = r.mark(i);
                if (m == kWriteInMark) {
                    if (writeIn < 0) {
                        bool added = false;
                        writeIn = writeInCandidate(e, added);
                        if (writeIn < 0)
                            return failRecord("no candidate can be added for the write-ins");
                        if (added)
                            e.loadReport.writeText(
                                "Write-ins the ballot file does not name count for:\n    .CANDIDATE WRITE-IN, \"Write-in\"\n");
                    }
                    marks.push_back(writeIn);
                } else {
                    marks.push_back(map[m]);
                }
            }
        }
        // Blank rankings after the last marked one are the ranks the voter did not use.
        while (!runs.empty() && runs.back().kind == RankingKind::kSkipped) runs.pop_back();

        Ballot parsed;
        parsed.value = static_cast<long double>(v.weight);
        entries.clear();
        for (const RankingRun& run : runs) {
            // A skipped ranking makes the ballot invalid, as a blank choice of a ballot line
            // does; under the ballot rules it is handed on to them.
            if (run.kind == RankingKind::kSkipped) {
                if (ballotRulesGiven(rules)) {
                    entries.push_back(kBlankRanking);
                    continue;
                }
                parsed.lineStatus = kLoadInvalidBallot;
                break;
            }
            // An overvote whose candidates are not named cannot be shared out: the ballot
            // ends there, unless .OVERVOTE says what such a ranking does.
            if (run.kind == RankingKind::kOvervote) {
                if (rules.overvoteRule == kNoWord) break;
                entries.push_back(kUnnamedOvervote);
                continue;
            }
            // Several candidates at one rank share it, as "=" does in a ballot line.
            for (std::size_t i = 0; i < run.count; ++i) {
                RankingEntry entry = static_cast<RankingEntry>(marks[run.first + i]);
                if (i + 1 < run.count) entry |= TIED_WITH_NEXT;
                entries.push_back(entry);
            }
        }
        if (parsed.lineStatus == kLoadOk) {
            bool reachesSome = !entries.empty();
            if (reachesSome && ballotRulesGiven(rules))
                reachesSome = applyBallotRules(rules, entries) && !entries.empty();
            if (!reachesSome)
                parsed.lineStatus = kLoadInvalidBallot;
            else if (entryTied(entries[0]) && rules.duplicatesMustResolve)
                parsed.lineStatus = kLoadInvalidBallot;
            else if (!rules.duplicatesAllowed && hasEqualRankings(entries))
                parsed.lineStatus = kLoadInvalidBallot;  // .VALID-BALLOTS NO-DUPLICATES
        }
        entries.push_back(0);
        parsed.holder = static_cast<std::uint8_t>(entryCandidate(entries[0]));
        if (parsed.lineStatus == kLoadOk && entryTied(entries[0]) && rules.duplicatesSkipped) {
            const int p = rankingwalk::skipGroupAt(entries.data(), 0, rules);
            parsed.position = static_cast<std::int16_t>(p);
            if (entryCandidate(entries[static_cast<std::size_t>(p)]) == 0)
                parsed.lineStatus = kLoadInvalidBallot;
        }
        if (const LoadStatus stored = e.ballots.storeParsed(parsed, entries, v.id);
            stored != kLoadOk)
            return stored;
        if (e.progress != nullptr) {
            e.progress->step();
            if (e.progress->wasCancelled()) return kLoadCancelled;
        }
    }
    return kLoadOk;
}
