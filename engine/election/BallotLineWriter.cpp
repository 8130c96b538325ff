// BallotLineWriter: plain and own-layout ballot lines, and the mark of an invalid ballot.
#include "election/BallotLineWriter.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "election/CandidateCollection.h"
#include "election/RankingWalk.h"
#include "foundation/Status.h"
#include "foundation/String.h"

namespace {

constexpr std::string_view kDefaultSeparators = ",);";
// Separators for a ballot's own layout, tried in order; none is a blank, "=", "[", "#", "."
// or a backslash, which mean something else in a ballot line.
constexpr std::string_view kOwnSeparators = "|^~!$%&*:/@+\x1f\x1e\x1d\x1c";

// What an ID's byte means to the plain form: kBreaksPlain, a byte the plain line cannot hold
// (a default separator or a CR); kNeedsLead, a first byte that would make the line a comment,
// a directive or a shorter ID.
constexpr unsigned char kBreaksPlain = 1;
constexpr unsigned char kNeedsLead = 2;
constexpr std::array<unsigned char, 256> kIdBytes = [] {
    std::array<unsigned char, 256> table{};
    for (char c : kDefaultSeparators) table[static_cast<unsigned char>(c)] |= kBreaksPlain;
    table['\r'] |= kBreaksPlain;
    for (char c : {'#', '.', ' ', '\t', '\n', '\v', '\f', '\r'})
        table[static_cast<unsigned char>(c)] |= kNeedsLead;
    return table;
}();

// Whole words are copied at a time: a piece of up to kWord bytes is copied as kWord bytes, so
// the texts and the line have that many bytes of room past their ends.
constexpr std::size_t kWord = 16;
// Room for everything of a plain line but its ID and choices: the lead, the separators after
// the ID, the serial and its separators, the mark and the line end.
constexpr std::size_t kLineFrame = 48;

bool holdsAny(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

bool codeNeedsOwnLayout(std::string_view code) {
    return holdsAny(code, kDefaultSeparators) || holdsAny(code, "\r");
}

// A line ending in a backslash would be joined with the next one (a code may end in one): a
// blank after it ends the choice as well.
void endLine(std::string& out) {
    if (!out.empty() && out.back() == '\\') out += " ";
    out += "\n";
}

// The serial in at least six digits, zero-filled.
char* putSerial(unsigned long serial, char* at) {
    char digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + serial % 10);
        serial /= 10;
    } while (serial != 0);
    while (n < 6) digits[n++] = '0';
    while (n > 0) *at++ = digits[--n];
    return at;
}

void appendSerial(unsigned long serial, std::string& out) {
    char text[24];
    out.append(text, static_cast<std::size_t>(putSerial(serial, text) - text));
}

}  // namespace

void LineBuffer::grow(std::size_t n) {
    std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity - size_ < n) capacity *= 2;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void LineBuffer::append(std::string_view text) {
    char* at = reserve(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    commit(at + text.size());
}

BallotLineWriter::BallotLineWriter(Form form, const CandidateCollection& candidates,
                                   RankingsView rankings, const ElectionRules& rules,
                                   bool markAllInvalid)
    : form_(form),
      candidates_(candidates),
      rankings_(rankings),
      rules_(rules),
      markAllInvalid_(markAllInvalid) {
    // Each code's text, whether it holds a separator of the default layout, and the pieces of
    // the plain line it makes, found once, not for every ballot.
    const auto n = static_cast<std::size_t>(candidates.count());
    codes_.resize(n);
    codeNeedsOwnLayout_.resize(n, 0);
    pieceTable_.resize(n * kPieceKinds);
    const bool piles = form_ == Form::kPiles;
    for (std::size_t at = 0; at < n; ++at) {
        codes_[at] = candidates.get(static_cast<int>(at)).code.view();
        codeNeedsOwnLayout_[at] = codeNeedsOwnLayout(codes_[at]) ? 1 : 0;
        for (int kind = 0; kind < kPieceKinds; ++kind) {
            std::string text;
            if (piles)
                text = std::string(kind == kTie ? " = " : ", ") + std::string(codes_[at]);
            else
                text = std::string(codes_[at]) + (kind == kTie ? "=" : ",");
            pieceTable_[at * kPieceKinds + static_cast<std::size_t>(kind)] = {
                static_cast<std::uint32_t>(pieces_.size()),
                static_cast<std::uint32_t>(text.size())};
            pieces_ += text;
            if (text.size() > longestPiece_) longestPiece_ = text.size();
        }
    }
    pieces_.append(kWord, '\0');
}

std::string_view BallotLineWriter::code(int candidate) const {
    const auto at = static_cast<std::size_t>(candidate);
    return at < codes_.size() ? codes_[at] : candidates_.get(candidate).code.view();
}

bool BallotLineWriter::needsOwnLayout(const Ballot& ballot, std::string_view id) const {
    if (id.empty()) return true;
    for (char c : id)
        if ((kIdBytes[static_cast<unsigned char>(c)] & kBreaksPlain) != 0) return true;
    for (int i = 0; entryCandidate(ballot.entry(rankings_, i)) != 0; ++i) {
        const auto c = static_cast<std::size_t>(entryCandidate(ballot.entry(rankings_, i)));
        if (c >= codeNeedsOwnLayout_.size()) {
            if (codeNeedsOwnLayout(candidates_.get(static_cast<int>(c)).code.view())) return true;
        } else if (codeNeedsOwnLayout_[c] != 0) {
            return true;
        }
    }
    return false;
}

bool BallotLineWriter::needsMark(const Ballot& ballot) const {
    if (ballot.lineStatus != kLoadInvalidBallot) return false;
    const RankingEntry first = ballot.entry(rankings_, 0);
    if (entryCandidate(first) == 0) return false;  // no rankings: invalid as written
    if (markAllInvalid_) return true;
    // The reasons the reader itself finds under the rules of the file read back.
    if (entryTied(first) && rules_.duplicatesMustResolve) return false;
    if (!rules_.duplicatesAllowed) {
        for (int i = 0; entryCandidate(ballot.entry(rankings_, i)) != 0; ++i)
            if (entryTied(ballot.entry(rankings_, i))) return false;
    }
    if (entryTied(first) && rules_.duplicatesSkipped) {
        const RankingEntry* r = ballot.rankingsIn(rankings_);
        if (entryCandidate(r[rankingwalk::skipGroupAt(r, 0, rules_)]) == 0) return false;
    }
    return true;
}

char BallotLineWriter::separatorFor(const Ballot& ballot, std::string_view id) const {
    auto fits = [&](char c) {
        if (c == 0 || id.find(c) != std::string_view::npos) return false;
        for (int i = 0; entryCandidate(ballot.entry(rankings_, i)) != 0; ++i)
            if (code(entryCandidate(ballot.entry(rankings_, i))).find(c) != std::string_view::npos)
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
    const bool piles = form_ == Form::kPiles;
    // A line that began with the ID's "#", "." or blank would not read back as this ballot.
    if (!id.empty() && (kIdBytes[static_cast<unsigned char>(id[0])] & kNeedsLead) != 0)
        out += piles ? ")" : ",";
    out += id;
    if (piles) {
        out += ") ";
        for (int i = 0; entryCandidate(ballot.entry(rankings_, i)) != 0; ++i) {
            if (i > 0) out += entryTied(ballot.entry(rankings_, i - 1)) ? " = " : ", ";
            out += code(entryCandidate(ballot.entry(rankings_, i)));
        }
    } else {
        out += ",";
        appendSerial(serial, out);
        out += ",";
        for (int i = 0; entryCandidate(ballot.entry(rankings_, i)) != 0; ++i) {
            const RankingEntry e = ballot.entry(rankings_, i);
            out += code(entryCandidate(e));
            if (entryTied(e))
                out += "=";
            else if (entryCandidate(ballot.entry(rankings_, i + 1)) != 0)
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
    for (int i = 0; entryCandidate(ballot.entry(rankings_, i)) != 0; ++i) {
        if (i > 0)
            out += entryTied(ballot.entry(rankings_, i - 1)) ? std::string(" = ")
                                                             : std::string(1, sep);
        out += code(entryCandidate(ballot.entry(rankings_, i)));
    }
    if (mark) {
        out += sep;
        out += " ";
        out += sep;
    }
    endLine(out);
}

bool BallotLineWriter::appendFast(const Ballot& ballot, unsigned long serial, bool mark,
                                  LineBuffer& out) const {
    if (!plainLayout()) return false;
    // The ID's length and whether the plain form holds it, in one pass over its bytes.
    const BallotId ballotId = ballot.id(rankings_);
    const char* id = ballotId.c_str();
    std::size_t idSize = 0;
    unsigned char bytes = 0;
    if (ballot.numericId())
        idSize = ballotId.size();  // digits, which the plain form holds
    else
        while (id[idSize] != '\0') bytes |= kIdBytes[static_cast<unsigned char>(id[idSize++])];
    if (idSize == 0 || (bytes & kBreaksPlain) != 0) return false;

    const std::size_t start = out.size();
    std::size_t room = idSize + kLineFrame;
    char* at = out.reserve(room);
    char* limit = at + room;
    const bool piles = form_ == Form::kPiles;
    if ((kIdBytes[static_cast<unsigned char>(id[0])] & kNeedsLead) != 0) *at++ = piles ? ')' : ',';
    std::memcpy(at, id, idSize);
    at += idSize;
    if (piles) {
        *at++ = ')';
        *at++ = ' ';
    } else {
        *at++ = ',';
        at = putSerial(serial, at);
        *at++ = ',';
    }
    // Each choice's piece, with room for a whole word past it and for the line's end.
    const std::size_t pieceRoom = longestPiece_ + kWord + kLineFrame;
    const RankingEntry* entries = ballot.rankingsIn(rankings_);
    const std::size_t candidates = codes_.size();
    for (std::size_t i = 0; entryCandidate(entries[i]) != 0; ++i) {
        const auto c = static_cast<std::size_t>(entryCandidate(entries[i]));
        if (c >= candidates || codeNeedsOwnLayout_[c] != 0) {
            out.truncate(start);
            return false;
        }
        if (static_cast<std::size_t>(limit - at) < pieceRoom) {
            out.commit(at);
            at = out.reserve(pieceRoom);
            limit = at + pieceRoom;
        }
        std::size_t skip = 0;
        std::size_t size = 0;
        const Piece* p = nullptr;
        if (piles) {
            // The first choice goes without the ", " in front.
            p = &piece(i > 0 && entryTied(entries[i - 1]) ? kTie : kChoice, static_cast<int>(c));
            skip = i == 0 ? 2 : 0;
            size = p->size - skip;
        } else {
            // The last choice goes without the "," after it.
            const bool tied = entryTied(entries[i]);
            p = &piece(tied ? kTie : kChoice, static_cast<int>(c));
            size = tied || entryCandidate(entries[i + 1]) != 0 ? p->size : p->size - 1;
        }
        const char* text = pieces_.data() + p->at + skip;
        if (size <= kWord)
            std::memcpy(at, text, kWord);
        else
            std::memcpy(at, text, size);
        at += size;
    }
    if (mark) {
        *at++ = ',';
        *at++ = ' ';
        *at++ = ',';
    }
    if (at[-1] == '\\') *at++ = ' ';
    *at++ = '\n';
    out.commit(at);
    return true;
}

void BallotLineWriter::appendGeneral(const Ballot& ballot, std::string_view id,
                                     unsigned long serial, bool mark, std::string& out) {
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

void BallotLineWriter::append(const Ballot& ballot, unsigned long serial, LineBuffer& out) {
    const bool mark = needsMark(ballot);
    if (appendFast(ballot, serial, mark, out)) return;
    scratch_.clear();
    const BallotId id = ballot.id(rankings_);
    appendGeneral(ballot, id.view(), serial, mark, scratch_);
    out.append(scratch_);
}

void BallotLineWriter::finish(LineBuffer& out) {
    scratch_.clear();
    useLayout(0, true, scratch_);
    out.append(scratch_);
}
