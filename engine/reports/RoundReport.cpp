// The round-by-round results report in election.out.
#include "reports/RoundReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "foundation/Figures.h"
#include "foundation/Format.h"
#include "tally/Decimals.h"
#include "tally/RoundRecord.h"
#include "tally/VoteCompare.h"

int displayStatusRank(CandStatus status) {
    switch (status) {
        case ELECTED:
            return 0;
        case CONTINUING:
            return 1;
        case DEFEATED:
            return 2;
        default:
            return 3;
    }
}

namespace {

// What the order of the table reads of a candidate, side by side for every candidate of a
// round: a count of 250 candidates sorts them all in every round.
struct DisplayKey {
    CandStatus status;
    std::int16_t statusRound;
    std::int16_t electionOrder;
    std::int16_t displayPosition;  // in the round before
    long double votes;
    std::string_view name;
};

// Negative when a is printed before b.
int compareForDisplay(const RoundRecord& round, const VoteCompare& votes, const DisplayKey& a,
                      const DisplayKey& b) {
    if (a.status != b.status) return displayStatusRank(a.status) - displayStatusRank(b.status);
    if (a.status == ELECTED && a.statusRound != b.statusRound) return a.statusRound - b.statusRound;
    if (a.status == DEFEATED && a.statusRound != b.statusRound)
        return b.statusRound - a.statusRound;
    if (a.status == ELECTED && a.electionOrder != b.electionOrder)
        return a.electionOrder - b.electionOrder;
    if (a.status != CONTINUING && a.statusRound != round.roundNumber) {
        if (a.displayPosition != b.displayPosition) return a.displayPosition - b.displayPosition;
    }
    // Totals equal in exact arithmetic are listed by name, whatever their last bits.
    if (!votes.equal(a.votes, b.votes)) return a.votes > b.votes ? -1 : 1;
    return compareFolded(a.name, b.name);
}

// The ordinal of n, "1st", "12th", "23rd".
void appendOrdinal(std::string& out, int n) {
    int m100 = n % 100;
    if (m100 < 0) m100 = -m100;
    const char* suffix = "th";
    if (!(m100 >= 11 && m100 <= 19)) {
        switch (m100 % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    appendWhole(out, n);
    out += suffix;
}

// The status column; roundTerm is the word for a round in small letters.
void appendStatus(std::string& out, std::string_view roundTerm, const Candidate& c) {
    switch (c.status) {
        case EXCLUDED:
            out += "EXCLUDED";
            return;
        case DEFEATED:
            out += "DEFEATED -- ";
            break;
        case CONTINUING:
            if (c.isRegular()) out += "CONTINUING";
            return;
        case ELECTED:
            out += "ELECTED -- ";
            break;
        default:
            out += "ERROR";
            return;
    }
    appendOrdinal(out, c.statusRound);
    out += ' ';
    out += roundTerm;
}

std::string statusText(Election& e, const Candidate& c) {
    std::string text;
    appendStatus(text, e.termText(1, 1, 0), c);
    return text;
}

// The name cut or filled with blanks to width bytes, as fitName gives it.
void appendFitted(std::string& out, const char* text, std::size_t width) {
    std::size_t n = std::strlen(text);
    if (n > width) {
        n = width;
        // Back up over continuation bytes so the cut falls between characters.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    out.append(text, n);
    out.append(width - n, ' ');
}

// A group line is written once per round: memory holds the last round that has it.
bool firstOfGroup(std::int16_t (&memory)[4], int group, int round) {
    if (round <= memory[group]) return false;
    memory[group] = static_cast<std::int16_t>(round);
    return true;
}

std::string reasonText(Election& e, std::int16_t (&memory)[4], const Candidate& c, int round) {
    const char* name = c.name.text();
    const int seats = e.rules.numToElect;
    switch (c.reason) {
        case REASON_NONE:
            return "";
        case REASON_THRESHOLD:
            if (seats == 1)
                return format(
                    "\n  -- %s is ELECTED because s/he has received a majority of the vote.", name);
            return format("\n  -- %s is declared ELECTED because the %s has been met.", name,
                          e.termText(0, 1, 0));
        case REASON_LOWEST:
            if (seats <= 1)
                return format(
                    "\n  -- %s is declared DEFEATED because s/he has the lowest number of\n     votes.",
                    name);
            return format(
                "\n  -- %s is declared DEFEATED because s/he has the lowest number of\n     votes, and there were no surplus votes to transfer.",
                name);
        case REASON_TIE_LOST:
            return format(
                "\n  -- %s is declared DEFEATED because s/he was tied for the fewest number of\n     votes, and s/he lost in the tiebreaker.",
                name);
        case REASON_REST_ELECTED:
            if (seats == 1)
                return format(
                    "\n  -- %s is ELECTED because s/he is the only candidate left; the rest\n     have been eliminated.",
                    name);
            if (!firstOfGroup(memory, 0, round)) return "";
            return format(
                "\n  -- The rest of the candidates are declared ELECTED this %s,\n     because the number of candidates left is equal to the\n     number of open seats, and no more votes can be transferred.",
                e.termText(1, 1, 0));
        case REASON_REST_DEFEATED:
            if (!firstOfGroup(memory, 1, round)) return "";
            if (seats == 1)
                return "\n  -- The rest of the candidates are DEFEATED because we have\n     elected someone.";
            return "\n  -- The rest of the candidates are DEFEATED because we have\n     now filled all the seats.";
        case REASON_EARLY_DROP:
        case REASON_EARLY_DROP_TIED: {
            if (!firstOfGroup(memory, 2, round)) return "";
            const int n = e.rules.initialDrop;
            if (n == 0)
                return "\n  -- All candidates with no votes are automatically DEFEATED\n     this round.  ";
            return format(
                "\n  -- All candidates with less than %d vote%s are automatically DEFEATED\n     this %s.  ",
                n, n == 1 ? "" : "s", e.termText(1, 1, 0));
        }
        case REASON_UNDECLARED_WRITE_IN:
            return format(
                "\n  -- %s is declared DEFEATED because s/he is an undeclared write-in,\n     who cannot be elected.",
                name);
        case REASON_BATCH:
            if (!firstOfGroup(memory, 3, round)) return "";
            return format(
                "\n  -- The lowest ranking candidates are DEFEATED this %s because they\n     are mathematically certain to be defeated (no matter how their votes transfer)",
                e.termText(1, 1, 0));
        default:
            return "\n  -- [No reason specified for action!]";
    }
}

// A row under .DECIMALS: the total cut to the places, and the change as the difference of the
// two totals so shown, so that each column adds up as printed; a change of 0 shows no sign.
std::string cutRow(const Election& e, const std::string& label, long double change,
                   long double total, const std::string& status) {
    const DecimalCut cut(e.rules.decimals);
    const long double shownChange = cut.cut(total) - cut.cut(total - change);
    std::string changeText = cut.signedText(shownChange, 13);
    if (cut.cut(shownChange) == 0) {
        const std::size_t sign = changeText.find_first_of("+-");
        if (sign != std::string::npos) changeText[sign] = ' ';
    }
    const std::string totalText = cut.text(total);
    std::string line = "  " + label + "  " + changeText + "  ";
    if (totalText.size() < 13) line.append(13 - totalText.size(), ' ');
    return line + totalText + "   " + status + "\n";
}

// A row of figures: the label, the change with its sign and the total in fields of 13, with
// 4 places when surpluses pass on fractions and none when they do not.
void appendFigureRow(std::string& out, bool fractional, std::string_view label, long double change,
                     long double total, std::string_view status) {
    const int places = fractional ? 4 : 0;
    out += "  ";
    out += label;
    out += "  ";
    appendFixed(out, change, places, 13, true);
    out += "  ";
    appendFixed(out, total, places, 13);
    out += "   ";
    out += status;
    out += '\n';
}

// The figures of a row, from its change on to its status, into line; a change of exactly zero
// shows no sign.
void appendFigures(std::string& line, int places, long double change, long double shownChange,
                   long double shownTotal) {
    const std::size_t field = line.size();
    appendFixed(line, shownChange, places, 13, true);
    line += "  ";
    appendFixed(line, shownTotal, places, 13);
    line += "   ";
    if (change == 0) {
        std::size_t sign = line.find_first_of("+-", field);
        if (sign != std::string::npos && sign < field + 13) line[sign] = ' ';
    }
}

// 10^k, for the widest whole number a field holds.
constexpr unsigned long long kTens[] = {
    1ULL,           10ULL,           100ULL,           1000ULL,          10000ULL,
    100000ULL,      1000000ULL,      10000000ULL,      100000000ULL,     1000000000ULL,
    10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL};

// A figure that is a whole number, as appendFixed writes it with places (0 or 4) in a field of
// 13 ("%13.4Lf", "%+13.4Lf"), but without its general way: a count writes two for each
// continuing candidate in every round, and whole ballots make whole totals. The figure goes
// to the end of field, which holds 13 blanks. A change of exactly 0 shows no sign, as in
// appendFigures. False, writing nothing, for a figure that is not a whole number, is a
// negative zero or is wider than the field.
bool wholeFigure(char* field, long double v, int places, bool plus) {
    std::uint64_t magnitude = 0;
    bool negative = false;
    if (!wholeBelow2To40(v, magnitude, negative)) return false;
    const bool sign = negative || (plus && magnitude != 0);
    // The digits left room by the places, the point and the sign.
    const int room = 13 - (places > 0 ? places + 1 : 0) - (sign ? 1 : 0);
    if (room <= 0 || magnitude >= kTens[room]) return false;
    char* p = field + 13;
    for (int k = 0; k < places; ++k) *--p = '0';
    if (places > 0) *--p = '.';
    p = writeDigits64(p, magnitude);
    if (sign) *--p = negative ? '-' : '+';
    return true;
}

}  // namespace

void RoundRowTexts::begin(Election& e) {
    ready_ = true;
    fractional_ = e.rules.surplusFractional != 0;
    roundTerm_ = e.termText(1, 1, 0);
    zeroFigures_.clear();
    appendFigures(zeroFigures_, fractional_ ? 4 : 0, 0.0L, 0.0L, 0.0L);
    texts_.assign(static_cast<std::size_t>(e.candidates.count()), Texts{});
}

void RoundRowTexts::make(Texts& t, const Candidate& c) {
    t.made = true;
    t.status = c.status;
    t.statusRound = c.statusRound;
    t.zeroRow = "  ";
    appendFitted(t.zeroRow, c.name.text(), 23);
    t.zeroRow += "  ";
    t.zeroRow += zeroFigures_;
    appendStatus(t.zeroRow, roundTerm_, c);
    t.zeroRow += '\n';
}

void RoundRowTexts::appendRow(std::string& line, const Candidate& c, long double change,
                              long double total) {
    if (c.index >= texts_.size()) texts_.resize(static_cast<std::size_t>(c.index) + 1);
    Texts& t = texts_[c.index];
    if (!t.made || t.status != c.status || t.statusRound != c.statusRound) make(t, c);
    const std::size_t start = line.size();
    line += t.zeroRow;
    // A negative zero is written as it is, so only a positive one is taken as 0.
    if (change == 0 && total == 0 && !std::signbit(change) && !std::signbit(total)) return;
    // Whole figures (shown as they are: a whole number is never tiny) are put in their
    // fields in place of the zeros; any other takes appendFigures.
    const int places = fractional_ ? 4 : 0;
    const std::size_t width = zeroFigures_.size();
    char* figures = line.data() + start + kFiguresAt;
    std::memset(figures, ' ', width);
    if (width == 13 + 2 + 13 + 3 && wholeFigure(figures, change, places, true) &&
        wholeFigure(figures + 15, total, places, false))
        return;
    line.resize(start + kFiguresAt);
    if (fractional_)
        appendFigures(line, places, change, zeroIfTiny(change), zeroIfTiny(total));
    else
        appendFigures(line, places, change, change, total);
    line.append(t.zeroRow, kFiguresAt + width, std::string::npos);
}

namespace {

// One row of the table under .DECIMALS.
void writeCutRow(Election& e, ReportFile& out, const Candidate& c, long double change,
                 long double total) {
    out.writeText(cutRow(e, fitName(c.name.text(), 23), change, total, statusText(e, c)));
}

}  // namespace

long double zeroIfTiny(long double v) {
    long double m = std::fabs(v);
    return (m > 0 && m < 0.00005L) ? 0.0L : v;
}

std::string fitName(const char* text, std::size_t width) {
    std::string out;
    appendFitted(out, text, width);
    return out;
}

std::string ordinalText(int n) {
    std::string out;
    appendOrdinal(out, n);
    return out;
}

void sortForDisplay(RoundRecord& round, const CandidateCollection& candidates) {
    std::vector<DisplayKey> keys(static_cast<std::size_t>(candidates.count()));
    for (const std::uint8_t i : round.order) {
        const Candidate& c = candidates.get(i);
        keys[i] = {c.status, c.statusRound, c.electionOrder, round.rows[c.index].displayPosition,
                   c.votes,  c.name.view()};
    }
    const VoteCompare votes(round.election != nullptr ? round.election->ballots.totalValue : 0.0L);
    std::stable_sort(round.order.begin(), round.order.end(), [&](std::uint8_t a, std::uint8_t b) {
        return compareForDisplay(round, votes, keys[a], keys[b]) < 0;
    });
}

void writeRoundReport(Election& e, RoundRecord& round, RoundRowTexts& rowTexts,
                      std::int16_t (&groupMemory)[4], const std::vector<std::string>& tieNotes) {
    ReportFile& out = e.electionOut;
    out.writeText(
        "\n\n*****************************************************************************\n");
    out.writeText(format("\n\n%s %d -- %s\n\n", e.termText(1, 0, 0), round.roundNumber,
                         round.actionText.text()));
    out.writeText(format("  CANDIDATE                   THIS %s          TOTAL   STATUS\n",
                         e.termText(1, 0, 0)));
    out.writeText("  -----------------------  -------------  -------------   ---------\n");
    round.remarks.clear();
    const bool cut = e.rules.decimals != kNoDecimals;
    if (!cut && !rowTexts.ready()) rowTexts.begin(e);
    // Without .DECIMALS the rows go straight into the report's buffer, room made for all of
    // them at once; nothing else is written to the report until they are.
    std::string* rows = cut ? nullptr : &out.appendBuffer((round.order.size() + 2) * 96);
    const auto writeRow = [&](const Candidate& c, long double change, long double total) {
        if (rows != nullptr)
            rowTexts.appendRow(*rows, c, change, total);
        else
            writeCutRow(e, out, c, change, total);
    };
    std::string remarks;
    long double changes = 0;
    long double totals = 0;
    for (std::size_t i = 0; i < round.order.size(); ++i) {
        const int index = round.order[i];
        RoundRow& row = round.rows[index];
        row.displayPosition = static_cast<std::int16_t>(i + 1);
        const Candidate& c = e.candidates.get(index);
        const long double change = row.total - row.prevTotal;
        writeRow(c, change, row.total);
        changes += change;
        totals += row.total;
        if ((c.status == ELECTED || c.status == DEFEATED) && c.statusRound == round.roundNumber) {
            remarks += reasonText(e, groupMemory, c, round.roundNumber);
            if (static_cast<std::size_t>(index) < tieNotes.size()) remarks += tieNotes[index];
        }
    }
    if (rows != nullptr)
        *rows += '\n';
    else
        out.writeText("\n");
    const RoundRow& exhausted = round.rows[CAND_EXHAUSTED];
    const long double exhaustedChange = exhausted.total - exhausted.prevTotal;
    writeRow(e.candidates.get(CAND_EXHAUSTED), exhaustedChange, exhausted.total);
    changes += exhaustedChange;
    totals += exhausted.total;
    if (e.rules.decimals != kNoDecimals) {
        out.writeText(cutRow(e, fitName("TOTALS:", 23), changes, totals, ""));
    } else {
        std::string line;
        appendFigureRow(line, e.rules.surplusFractional != 0, fitName("TOTALS:", 23),
                        zeroIfTiny(changes), zeroIfTiny(totals), "");
        out.writeText(line);
    }
    if (e.rules.continuingMajority) {
        // The threshold of this round: more than half of the votes still in the count.
        const long double half = round.continuingVotes / 2;
        const std::string word = e.termText(0, 2, 0);  // the two words share one buffer
        const std::string roundWord = e.termText(1, 1, 0);
        if (e.rules.surplusFractional)
            out.writeText(format("  %s this %s: more than %s (half of %s continuing votes)\n",
                                 word.c_str(), roundWord.c_str(),
                                 fixedText(zeroIfTiny(half), 4).c_str(),
                                 fixedText(zeroIfTiny(round.continuingVotes), 4).c_str()));
        else
            out.writeText(format("  %s this %s: %s (more than half of %s continuing votes)\n",
                                 word.c_str(), roundWord.c_str(),
                                 fixedText(round.threshold, 0).c_str(),
                                 fixedText(round.continuingVotes, 0).c_str()));
    }
    out.writeText("\n\n");
    round.remarks.assign(remarks);
    out.writeText("  ");
    out.writeText(round.remarks.view());
    out.writeText("\n\n");
}
