// The BLT reader: the ballot format most single-transferable-vote programs share.
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "election/formats/BallotFileReaders.h"
#include "foundation/Format.h"

namespace {

// The messages in readHeader and readWeight spell out these two limits as text, so a changed limit
// needs a changed message.
constexpr std::size_t kMaxBltCandidates = 100000;
constexpr double kMaxWeight = 1e9;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a BLT file front to back, holding one line at a time in line_. The header comes first
// because its candidate count bounds all later numbers and tells how many names to expect.
// Candidates are numbered from 1 in the file and from 0 in out_. The first error fills error_ and
// ends the parse; what was already put in out_ stays there, so out_ is usable only when run
// returns true.
class BltParser {
public:
    BltParser(BallotFileInput& in, BallotFileContents& contents, RecordError& error)
        : in_(in), out_(contents), error_(error) {}

    bool run() {
        if (!nextContentLine()) return failAtEnd("the file holds no line of candidates and seats");
        if (!readHeader()) return false;
        if (!nextContentLine())
            return failAtEnd("the file ends before the 0 line that ends the ballots");
        // Neither a ballot nor the closing "0" can start with "-", so this sign alone tells the
        // optional withdrawn line. Only one such line is taken; a second would be read as a ballot
        // and fail for want of a weight.
        if (line_.find_first_not_of(" \t") < line_.size() &&
            line_[line_.find_first_not_of(" \t")] == '-') {
            if (!readWithdrawn()) return false;
            if (!nextContentLine())
                return failAtEnd("the file ends before the 0 line that ends the ballots");
        }
        for (;;) {
            // The line is known to hold a non-blank character, so line_[p] is within it. "0" ends
            // the ballots even with blanks around it, while "0 3 0" goes on to readBallot and is
            // refused for its weight.
            std::size_t p = skip(0);
            if (line_.compare(p, std::string::npos, "0") == 0 ||
                (line_[p] == '0' && skip(p + 1) == line_.size()))
                break;
            if (!readBallot()) return false;
            if (!nextContentLine())
                return failAtEnd("the file ends before the 0 line that ends the ballots");
        }
        return readStrings();
    }

private:
    // Blank lines are skipped but still counted, so line numbers in errors match the file. False
    // means either the end of the file or a failed read; failAtEnd tells them apart.
    bool nextContentLine() {
        while (in_.readLine(line_)) {
            ++lineNumber_;
            if (skip(0) < line_.size()) return true;
        }
        return false;
    }
    std::size_t skip(std::size_t p) const {
        while (p < line_.size() && isSpace(line_[p])) ++p;
        return p;
    }
    // Always returns false, so that a caller can report and leave in one statement. It shows the
    // line last read, so it suits errors within a line; failAtEnd serves those where no line is
    // left.
    bool fail(const std::string& what) {
        error_.record = format("line #%ld", lineNumber_);
        error_.contents = line_;
        error_.what = what;
        return false;
    }
    bool failAtEnd(const std::string& what) {
        error_.record = "the end of the file";
        error_.contents.clear();
        // A failed read looks like an early end, so it replaces the complaint about missing
        // content.
        error_.what = in_.readFailed() ? "the file could not be read to its end" : what;
        return false;
    }
    // A whole number at p, at most max; false when there is none.
    bool number(std::size_t& p, unsigned long max, unsigned long& value) {
        if (p >= line_.size() || !isDigit(line_[p])) return false;
        value = 0;
        while (p < line_.size() && isDigit(line_[p])) {
            value = value * 10 + static_cast<unsigned long>(line_[p] - '0');
            // Held at max + 1, so a long run of digits cannot overflow and the caller can still
            // tell "too large" from "no number". With max 5, "72" goes 7, held at 6, then 62, held
            // at 6 again. Callers must therefore test the value against max themselves.
            if (value > max) value = max + 1;
            ++p;
        }
        return true;
    }

    bool readHeader() {
        std::size_t p = skip(0);
        unsigned long candidates = 0;
        unsigned long seats = 0;
        if (!number(p, kMaxBltCandidates, candidates))
            return fail("the first line must give the number of candidates and of seats");
        p = skip(p);
        if (!number(p, 32767, seats) || skip(p) != line_.size())
            return fail("the first line must give the number of candidates and of seats");
        if (candidates == 0 || candidates > kMaxBltCandidates)
            return fail("the number of candidates must be from 1 to 100000");
        if (seats == 0 || seats > 32767) return fail("the number of seats must be from 1 to 32767");
        // Set before the other parts are read, as readWithdrawn, readBallot and readStrings all
        // take their limit from it.
        numCandidates_ = candidates;
        out_.seats = static_cast<int>(seats);
        return true;
    }

    bool readWithdrawn() {
        std::size_t p = skip(0);
        while (p < line_.size()) {
            unsigned long k = 0;
            if (line_[p] != '-')
                return fail("a withdrawn candidate must be written as a negative number");
            ++p;
            // With five candidates, "-2 -5" stores 1 and 4; "-0", "-6" and "-2-5" are refused.
            if (!number(p, numCandidates_, k) || k == 0 || k > numCandidates_ ||
                (p < line_.size() && !isSpace(line_[p])))
                return fail(format("a withdrawn candidate must be a number from -1 to -%lu",
                                   numCandidates_));
            out_.withdrawn.push_back(static_cast<std::uint32_t>(k - 1));
            p = skip(p);
        }
        return true;
    }

    bool readWeight(std::size_t& p, double& weight) {
        std::size_t start = p;
        while (p < line_.size() && (isDigit(line_[p]) || line_[p] == '.')) ++p;
        std::string text = line_.substr(start, p - start);
        // Takes "1" and "2.5", but not ".5", "1." or "1.2.3". The weight must be followed by a
        // blank or the end of the line.
        if (text.empty() || !isDigit(text[0]) || text.find('.') != text.rfind('.') ||
            text.back() == '.' || (p < line_.size() && !isSpace(line_[p])))
            return fail("a ballot line must start with its weight, a number such as 1 or 2.5");
        // Not the locale's point. A weight beyond a double's range is too large, one below it
        // no weight (the text is digits and one point).
        if (std::from_chars(text.data(), text.data() + text.size(), weight).ec != std::errc())
            weight = text.find_first_of("123456789") < text.find('.') ? 2 * kMaxWeight : 0;
        if (!(weight <= kMaxWeight)) return fail("a ballot weight must not exceed 1000000000");
        // A ballot of no weight would be counted among the ballots and give no vote; the
        // line "0" alone is the one that ends the ballots.
        if (!(weight > 0))
            return fail(
                "a ballot weight must be more than 0 (a line \"0\" alone ends the ballots)");
        return true;
    }

    bool readBallot() {
        // Counts ballots with an ID of their own too, so a third ballot without one gets the ID
        // "3" whatever the first two were called.
        ++ballotNumber_;
        std::size_t p = skip(0);
        std::string id;
        if (line_[p] == '(') {
            std::size_t close = line_.find(')', p);
            if (close == std::string::npos) return fail("a ballot ID in parentheses has no \")\"");
            id = line_.substr(p + 1, close - p - 1);
            if (id.size() > 30) return fail("a ballot ID is longer than 30 characters");
            if (holdsControl(id)) return fail("a ballot ID holds a control character");
            p = skip(close + 1);
        } else {
            id = format("%ld", ballotNumber_);
        }
        double weight = 0;
        if (!readWeight(p, weight)) return false;
        out_.ballots.beginBallot(id, weight, static_cast<std::uint32_t>(lineNumber_));
        // These three flags are the state of the ranking list: join is set after "=" until the
        // next candidate, haveRanking once anything is ranked, and lastSkipped after "-". Together
        // they let "=" stand only between two candidates, so "=2", "2==3", "-=3" and "2=0" are
        // refused.
        bool join = false;
        bool haveRanking = false;
        bool lastSkipped = false;
        for (;;) {
            p = skip(p);
            if (p == line_.size()) return fail("a ballot line must end with 0");
            char c = line_[p];
            if (c == '=') {
                if (!haveRanking || lastSkipped || join)
                    return fail("\"=\" must stand between two candidates");
                join = true;
                ++p;
                continue;
            }
            // "-" alone is a skipped ranking. Before a digit it would look like a withdrawn
            // candidate, so it falls through to number, which refuses it.
            if (c == '-' && (p + 1 == line_.size() || !isDigit(line_[p + 1]))) {
                if (join) return fail("\"=\" must stand between two candidates");
                out_.ballots.addRanking(RankingKind::kSkipped);
                haveRanking = lastSkipped = true;
                ++p;
                continue;
            }
            unsigned long k = 0;
            if (!number(p, numCandidates_, k))
                return fail("a ranking must be a candidate's number, \"-\" or \"=\"");
            // A 0 ends the ballot and must be the last thing on the line. A line with a weight and
            // 0 only is a ballot without rankings.
            if (k == 0) {
                if (join) return fail("\"=\" must stand between two candidates");
                if (skip(p) != line_.size())
                    return fail("there is text after the 0 that ends the ballot");
                break;
            }
            if (k > numCandidates_)
                return fail(format("candidate number %lu is not one of the %lu candidates", k,
                                   numCandidates_));
            // A tied candidate adds its mark to the ranking already open instead of starting a new
            // one. "1 2=3 4 0" gives weight 1, a first ranking with marks 1 and 2, and a second
            // with mark 3.
            if (!join) out_.ballots.addRanking(RankingKind::kMarked);
            out_.ballots.addMark(static_cast<std::uint32_t>(k - 1));
            haveRanking = true;
            lastSkipped = join = false;
        }
        out_.ballots.endBallot();
        return true;
    }

    // The names, then the title: quoted strings, several to a line or one to a line; a line
    // without a double quote is one string as it stands.
    bool readStrings() {
        std::vector<std::string> strings;
        // One string more than there are candidates, for the title. The title may be missing, but
        // nothing may come after it.
        const std::size_t wanted = numCandidates_ + 1;
        while (nextContentLine()) {
            std::size_t p = skip(0);
            if (line_.find('"') == std::string::npos) {
                std::size_t end = line_.size();
                while (end > p && isSpace(line_[end - 1])) --end;
                strings.push_back(line_.substr(p, end - p));
            } else {
                while (p < line_.size()) {
                    if (line_[p] != '"') return fail("a name must be written in double quotes");
                    std::size_t close = line_.find('"', p + 1);
                    if (close == std::string::npos)
                        return fail("a name has no closing double quote");
                    strings.push_back(line_.substr(p + 1, close - p - 1));
                    p = skip(close + 1);
                }
            }
            if (strings.size() > wanted) return fail("there is text after the title");
            if (holdsControl(strings.back()))
                return fail("a name or the title holds a control character");
            if (strings.size() <= numCandidates_ && strings.back().empty())
                return fail("a candidate's name is empty");
        }
        // The loop also ends on a failed read, which must be told first: the names read so far
        // could be complete and the file would pass as whole.
        if (in_.readFailed()) return failAtEnd("the file could not be read to its end");
        if (strings.size() < numCandidates_)
            return failAtEnd(
                format("the file names %zu of its %lu candidates", strings.size(), numCandidates_));
        // The identifier is the candidate's number as the ballots write it, from 1, while marks
        // and withdrawn entries are places in this list, from 0.
        for (std::size_t k = 0; k < numCandidates_; ++k)
            out_.candidates.push_back({format("%zu", k + 1), strings[k]});
        if (strings.size() == wanted) out_.title = strings.back();
        return true;
    }

    BallotFileInput& in_;
    BallotFileContents& out_;
    RecordError& error_;
    std::string line_;
    long lineNumber_ = 0;
    long ballotNumber_ = 0;
    unsigned long numCandidates_ = 0;
};

}  // namespace

bool readBlt(BallotFileInput& in, BallotFileContents& contents, RecordError& error) {
    // Each file gets a parser of its own, so line and ballot numbers start afresh.
    return BltParser(in, contents, error).run();
}
