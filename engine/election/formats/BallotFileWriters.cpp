// Writing a loaded election as a BLT file or as a plain election file.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "election/Election.h"
#include "election/formats/BallotFormats.h"
#include "foundation/Figures.h"
#include "foundation/Format.h"

namespace {

// Writes a file through stdio and puts off error handling: put only notes a failure, and close
// reports it, so a writer can put line after line and test one result at the end. An object that
// goes out of scope unclosed still releases its file through the destructor, but then nobody
// learns whether the writes succeeded.
class OutFile {
public:
    OutFile() = default;
    ~OutFile() {
        if (f_ != nullptr) std::fclose(f_);
    }
    // Two copies would hold the same FILE and each would close it.
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    bool open(const std::string& path) {
        // Mode "wb" empties an existing file at once, so call this only when nothing is left that
        // could refuse the write. The binary mode keeps line ends as "\n" on every platform.
        f_ = std::fopen(path.c_str(), "wb");
        return f_ != nullptr;
    }
    void put(const std::string& text) {
        if (f_ != nullptr && std::fwrite(text.data(), 1, text.size(), f_) != text.size())
            failed_ = true;
    }
    // Closes the file; true when every write and the close succeeded.
    bool close() {
        // fwrite may only have filled a buffer, so a full disk can first show up at the flush or
        // at fclose; both count, as does a failed_ noted by an earlier put. A file that was never
        // opened gives false.
        bool ok = f_ != nullptr && !failed_ && std::fflush(f_) == 0 && !std::ferror(f_);
        if (f_ != nullptr && std::fclose(f_) != 0) ok = false;
        // Cleared so that the destructor does not close the file a second time.
        f_ = nullptr;
        return ok;
    }

private:
    std::FILE* f_ = nullptr;
    bool failed_ = false;
};

// A ballot value in the shortest exact decimal form: whole values as integers (those not
// negative, nearly every ballot's, without printf).
std::string valueText(long double value) {
    // Below 1e15 the value fits a long long, so the cast is exact: 3.0 gives "3". Negative zero
    // has its sign bit set and takes the fixedText branch; 2.5 and values from 1e15 up get 17
    // significant digits.
    if (value == std::trunc(value) && !std::signbit(value) && value < 1e15L) {
        std::string text(24, '\0');
        const auto end =
            std::to_chars(text.data(), text.data() + text.size(), static_cast<long long>(value))
                .ptr;
        text.resize(static_cast<std::size_t>(end - text.data()));
        return text;
    }
    if (value == std::trunc(value) && std::fabs(value) < 1e15L) return fixedText(value, 0);
    std::string text;
    appendSignificant(text, value, 17);
    return text;
}

void appendNumber(std::string& line, int n) {
    // Sixteen characters hold any 32-bit int with its sign (at most 11), so the to_chars error
    // code needs no test.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    line.append(digits, end);
}

// A text in double quotes: BLT has no escape for a double quote inside a name, so it is
// written as a single quote.
std::string inQuotes(std::string_view text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? '\'' : c;
    return out + "\"";
}

// Joins the titles with " / ", so "City" and "Ward 2" become "City / Ward 2"; an election without
// titles gives an empty string.
std::string joinedTitle(const Election& e) {
    std::string title;
    for (int i = 0; i < e.titles.count(); ++i) {
        if (!title.empty()) title += " / ";
        title += e.titles.at(i).view();
    }
    return title;
}

// A counted election's ballots hold what the count moved, not their loaded values.
bool refuseCounted(const Election& e, std::string& error) {
    if (!e.tallyDone && !e.countStarted) return false;
    error = "the election has been counted: its ballots no longer hold their loaded values";
    return true;
}

// Opens path for a writer. Every refusal comes before this, so a refused write leaves a file
// already at path as it was and makes none where there was none.
bool openOut(OutFile& out, const std::string& path, std::string& error) {
    if (out.open(path)) return true;
    error = format("cannot write \"%s\"", path.c_str());
    return false;
}

// The result of both writers. Since put returns nothing, a write that failed anywhere in the file
// is first reported here, when the old contents at path are already gone.
bool closeOut(OutFile& out, const std::string& path, std::string& error) {
    if (out.close()) return true;
    error = format("cannot write \"%s\"", path.c_str());
    return false;
}

}  // namespace

// Checks everything that could refuse the election first, then opens the file and writes it in the
// order BltParser reads: counts, withdrawn candidates, ballots, the line "0", names, title.
bool writeBlt(const Election& e, const std::string& path, std::string& error) {
    if (refuseCounted(e, error)) return false;
    const RankingsView rankings = e.ballots.rankingsView();
    // A BLT file has no undeclared write-ins: written as a candidate, the write-in could win.
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i)
        if (e.candidates.get(i).undeclaredWriteIn()) {
            error = format("the undeclared write-in \"%s\" cannot be written in a BLT file",
                           e.candidates.get(i).name.text());
            return false;
        }
    // A ballot line of weight 0 would read as the line "0" that ends the ballots.
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b))
        if (!(b->value > 0)) {
            const BallotId id = b->id(rankings);
            error = format(
                "the ballot \"%s\" has the value %s, which a BLT file cannot hold (a weight more than 0)",
                id.c_str(), valueText(b->value).c_str());
            return false;
        }
    OutFile out;
    if (!openOut(out, path, error)) return false;
    const CandidateCollection& cands = e.candidates;
    out.put(format("%d %d\n", cands.realCount(), e.rules.numToElect));
    std::string withdrawn;
    for (int i = kFirstRealCandidate; i < cands.count(); ++i)
        if (cands.get(i).status == EXCLUDED)
            withdrawn += format("%s-%d", withdrawn.empty() ? "" : " ", i - 3);
    // With no candidate excluded the line is left out; BltParser takes it as optional, knowing it
    // by its leading "-".
    if (!withdrawn.empty()) out.put(withdrawn + "\n");
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
        std::string line = valueText(b->value);
        // A ballot whose line was not valid keeps its weight and gets no rankings, for example "1
        // 0", so the number of ballots stays the same.
        if (b->lineStatus == kLoadOk) {
            for (int k = 0; b->entry(rankings, k) != 0; ++k) {
                RankingEntry entry = b->entry(rankings, k);
                // Entries end at a 0 entry, and the tie mark sits on the earlier of two tied
                // entries, so the separator is chosen from entry k - 1. Weight 1 with the first
                // two candidates tied and then the third gives "1 1=2 3 0".
                line += k > 0 && entryTied(b->entry(rankings, k - 1)) ? '=' : ' ';
                appendNumber(line, entryCandidate(entry) - kFirstRealCandidate + 1);  // from 1
            }
        }
        out.put(line + " 0\n");
    }
    out.put("0\n");
    // Excluded candidates are named too: a name's place in this list is the number the ballot
    // lines use, so leaving one out would shift all that follow.
    for (int i = kFirstRealCandidate; i < cands.count(); ++i)
        out.put(inQuotes(cands.get(i).name.view()) + "\n");
    // Without titles this writes "" as the last string, which BltParser accepts, since only a
    // candidate's name must not be empty.
    out.put(inQuotes(joinedTitle(e)) + "\n");
    return closeOut(out, path, error);
}

// Goes through the ballots twice before opening the file, for their values and then their IDs, and
// a third time to write them; the first pass also settles which of two line layouts all ballots
// get.
bool writeElectionFile(const Election& e, const std::string& path, std::string& error) {
    if (refuseCounted(e, error)) return false;
    const RankingsView rankings = e.ballots.rankingsView();
    const CandidateCollection& cands = e.candidates;
    bool weighted = false;
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
        if (b->value == 1.0L) continue;
        // Zero is allowed here, unlike in writeBlt, because no ballot line of this format marks
        // the end of the ballots. A value of 2.5 or 40000 is refused.
        if (b->value != std::trunc(b->value) || b->value < 0 || b->value > 32767) {
            const BallotId id = b->id(rankings);
            error = format(
                "the ballot \"%s\" has the value %s, which a ballot line cannot hold (a whole number from 0 to 32767)",
                id.c_str(), valueText(b->value).c_str());
            return false;
        }
        // One ballot with a value other than 1 is enough to give every ballot line the value
        // field, as the format directive is written once for the whole file.
        weighted = true;
    }
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
        const BallotId ballotId = b->id(rankings);
        const std::string_view id = ballotId.view();
        // These characters separate the parts of a ballot line, so an ID holding one, or an empty
        // ID, could not be told apart from what follows it.
        if (id.empty() || id.find_first_of(",);= \t") != std::string_view::npos) {
            error =
                format("the ballot ID \"%s\" cannot be written in a ballot line", ballotId.c_str());
            return false;
        }
    }
    OutFile out;
    if (!openOut(out, path, error)) return false;
    for (int i = 0; i < e.titles.count(); ++i)
        out.put(".TITLE " + std::string(e.titles.at(i).view()) + "\n");
    out.put(format(".ELECT %d\n", e.rules.numToElect));
    for (int i = kFirstRealCandidate; i < cands.count(); ++i) {
        const Candidate& c = cands.get(i);
        out.put((c.undeclaredWriteIn() ? ".UNDECLARED-WRITE-IN " : ".CANDIDATE ") +
                std::string(c.code.view()) + ", " + inQuotes(c.name.view()) + "\n");
    }
    // Written after all candidate lines, so that each code is defined before it is excluded.
    for (int i = kFirstRealCandidate; i < cands.count(); ++i)
        if (cands.get(i).status == EXCLUDED)
            out.put(".EXCLUDE-CANDIDATE " + std::string(cands.get(i).code.view()) + "\n");
    if (weighted) out.put(".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n");
    for (const Ballot* b = e.ballots.first(); b != nullptr; b = e.ballots.next(b)) {
        std::string line = b->id(rankings).str();
        // Ballot B7 ranking X first, then Y and Z tied, becomes "B7) X, Y = Z", or "B7, 3, X, Y =
        // Z" when values are written and its value is 3.
        line += weighted ? ", " + valueText(b->value) : std::string(")");
        if (b->lineStatus == kLoadOk) {
            for (int k = 0; b->entry(rankings, k) != 0; ++k) {
                const char* sep = k == 0 ? (weighted ? ", " : " ")
                                         : (entryTied(b->entry(rankings, k - 1)) ? " = " : ", ");
                line += sep;
                line += cands.get(entryCandidate(b->entry(rankings, k))).code.view();
            }
        }
        out.put(line + "\n");
    }
    return closeOut(out, path, error);
}
