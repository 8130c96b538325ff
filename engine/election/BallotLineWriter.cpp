// BallotLineWriter: plain and own-layout ballot lines, and the mark of an invalid ballot.
#include "election/BallotLineWriter.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "election/CandidateCollection.h"
#include "foundation/Status.h"
#include "foundation/String.h"

namespace {

constexpr std::string_view kDefaultSeparators = ",);";
// Separators for a ballot's own layout, tried in order; none is a blank, "=", "[", "#", "."
// or a backslash, which mean something else in a ballot line.
constexpr std::string_view kOwnSeparators = "|^~!$%&*:/@+\x1f\x1e\x1d\x1c";

bool holdsAny(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

// A line ending in a backslash would be joined with the next one (a code may end in one): a
// blank after it ends the choice as well.
void endLine(std::string& out) {
    if (!out.empty() && out.back() == '\\') out += " ";
    out += "\n";
}

void appendSerial(unsigned long serial, std::string& out) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%06lu", serial);
    out.append(text, static_cast<std::size_t>(n));
}

}  // namespace

BallotLineWriter::BallotLineWriter(Form form, const CandidateCollection& candidates,
                                   const ElectionRules& rules, bool markAllInvalid)
    : form_(form), candidates_(candidates), rules_(rules), markAllInvalid_(markAllInvalid) {
    // Each code's text and whether it holds a separator of the default layout, found once,
    // not for every ballot (a code's length is not stored).
    codes_.resize(static_cast<std::size_t>(candidates.count()));
    codeNeedsOwnLayout_.resize(codes_.size(), false);
    for (int i = 0; i < candidates.count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        codes_[at] = candidates.get(i).code.view();
        codeNeedsOwnLayout_[at] =
            holdsAny(codes_[at], kDefaultSeparators) || holdsAny(codes_[at], "\r");
    }
}

std::string_view BallotLineWriter::code(int candidate) const {
    const auto at = static_cast<std::size_t>(candidate);
    return at < codes_.size() ? codes_[at] : candidates_.get(candidate).code.view();
}

bool BallotLineWriter::needsOwnLayout(const Ballot& ballot, std::string_view id) const {
    if (id.empty()) return true;
    // One pass over the ID's few characters: a CR or one of kDefaultSeparators.
    static_assert(kDefaultSeparators == ",);");
    for (char c : id)
        if (c == ',' || c == ')' || c == ';' || c == '\r') return true;
    for (int i = 0; entryCandidate(ballot.entry(i)) != 0; ++i) {
        const auto c = static_cast<std::size_t>(entryCandidate(ballot.entry(i)));
        if (c >= codeNeedsOwnLayout_.size()) {
            std::string_view text = candidates_.get(static_cast<int>(c)).code.view();
            if (holdsAny(text, kDefaultSeparators) || holdsAny(text, "\r")) return true;
        } else if (codeNeedsOwnLayout_[c]) {
            return true;
        }
    }
    return false;
}

bool BallotLineWriter::needsMark(const Ballot& ballot) const {
    if (ballot.lineStatus != kLoadInvalidBallot) return false;
    const RankingEntry first = ballot.entry(0);
    if (entryCandidate(first) == 0) return false;  // no rankings: invalid as written
    if (markAllInvalid_) return true;
    // The reasons the reader itself finds under the rules of the file read back.
    if (entryTied(first) && rules_.duplicatesMustResolve) return false;
    if (!rules_.duplicatesAllowed) {
        for (int i = 0; entryCandidate(ballot.entry(i)) != 0; ++i)
            if (entryTied(ballot.entry(i))) return false;
    }
    if (entryTied(first) && rules_.duplicatesSkipped) {
        Ballot walk = ballot;
        walk.position = 0;
        if (!walk.skipGroup(rules_)) return false;
    }
    return true;
}

char BallotLineWriter::separatorFor(const Ballot& ballot, std::string_view id) const {
    auto fits = [&](char c) {
        if (c == 0 || id.find(c) != std::string_view::npos) return false;
        for (int i = 0; entryCandidate(ballot.entry(i)) != 0; ++i)
            if (code(entryCandidate(ballot.entry(i))).find(c) != std::string_view::npos)
                return false;
        return true;
    };
    if (fits(separator_)) return separator_;
    for (char c : kOwnSeparators)
        if (fits(c)) return c;
    return 0;
}

void BallotLineWriter::useLayout(char separator, bool withId, std::string& out) {
    if (separator != separator_) {
        out += ".BALLOT-FORMAT-SEPS ";
        if (separator == 0)
            out += kDefaultSeparators;
        else
            out += separator;
        out += "\n";
        separator_ = separator;
    }
    if (withId != withId_) {
        const bool piles = form_ == Form::kPiles;
        if (withId)
            out += piles ? ".BALLOT-FORMAT-FIELDS BALLOT-ID-NUMERIC RANKINGS-ALPHA\n"
                         : ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA SORT-ORDER RANKINGS-ALPHA\n";
        else
            out += piles ? ".BALLOT-FORMAT-FIELDS RANKINGS-ALPHA\n"
                         : ".BALLOT-FORMAT-FIELDS SORT-ORDER RANKINGS-ALPHA\n";
        withId_ = withId;
    }
}

void BallotLineWriter::appendPlain(const Ballot& ballot, std::string_view id, unsigned long serial,
                                   bool mark, std::string& out) const {
    const char lead = ballot.id[0];
    const bool piles = form_ == Form::kPiles;
    // A line that began with the ID's "#", "." or blank would not read back as this ballot.
    if (lead == '#' || lead == '.' || isBlank(lead)) out += piles ? ")" : ",";
    out += id;
    if (piles) {
        out += ") ";
        for (int i = 0; entryCandidate(ballot.entry(i)) != 0; ++i) {
            if (i > 0) out += entryTied(ballot.entry(i - 1)) ? " = " : ", ";
            out += code(entryCandidate(ballot.entry(i)));
        }
    } else {
        out += ",";
        appendSerial(serial, out);
        out += ",";
        for (int i = 0; entryCandidate(ballot.entry(i)) != 0; ++i) {
            const RankingEntry e = ballot.entry(i);
            out += code(entryCandidate(e));
            if (entryTied(e))
                out += "=";
            else if (entryCandidate(ballot.entry(i + 1)) != 0)
                out += ",";
        }
    }
    if (mark) out += ", ,";
    endLine(out);
}

void BallotLineWriter::appendOwn(const Ballot& ballot, std::string_view id, unsigned long serial,
                                 bool mark, char sep, std::string& out) const {
    // The line starts with the separator, so that it is never a comment or a directive.
    out += sep;
    if (!id.empty()) {
        out += id;
        out += sep;
    }
    if (form_ == Form::kRandomized) {
        appendSerial(serial, out);
        out += sep;
    }
    for (int i = 0; entryCandidate(ballot.entry(i)) != 0; ++i) {
        if (i > 0) out += entryTied(ballot.entry(i - 1)) ? std::string(" = ") : std::string(1, sep);
        out += code(entryCandidate(ballot.entry(i)));
    }
    if (mark) {
        out += sep;
        out += " ";
        out += sep;
    }
    endLine(out);
}

void BallotLineWriter::append(const Ballot& ballot, unsigned long serial, std::string& out) {
    // The ID's length, found once for every use below; the stored ID always ends in a NUL.
    const std::string_view id(ballot.id, std::char_traits<char>::length(ballot.id));
    const bool mark = needsMark(ballot);
    if (needsOwnLayout(ballot, id)) {
        if (char sep = separatorFor(ballot, id); sep != 0) {
            useLayout(sep, !id.empty(), out);
            appendOwn(ballot, id, serial, mark, sep, out);
            return;
        }
    }
    useLayout(0, true, out);
    appendPlain(ballot, id, serial, mark, out);
}

void BallotLineWriter::finish(std::string& out) { useLayout(0, true, out); }
