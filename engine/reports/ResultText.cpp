// The pieces of the result files: UTF-8, JSON and CSV text, numbers, dates, names.
#include "reports/ResultText.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "foundation/Clock.h"
#include "foundation/Figures.h"
#include "tally/CountResult.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are not well formed).
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) return 1;
    std::size_t n;
    unsigned char low = 0x80, high = 0xbf;  // the allowed range of the second byte
    if (b >= 0xc2 && b <= 0xdf) {
        n = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
        n = 3;
        if (b == 0xe0) low = 0xa0;
        if (b == 0xed) high = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4;
        if (b == 0xf0) low = 0x90;
        if (b == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return n;
}

constexpr const char* kReplacement = "\xef\xbf\xbd";  // U+FFFD

}  // namespace

void appendUtf8(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
}

void appendJsonString(std::string& out, std::string_view text) {
    std::string valid;
    appendUtf8(valid, text);
    out += '"';
    for (char c : valid) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", u);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string voteNumber(long double votes) {
    std::string text;
    appendVoteNumber(text, votes);
    return text;
}

void appendVoteNumber(std::string& out, long double votes) {
    // Below a millionth of a millionth of a vote a value is what the sums of fractions leave
    // behind (a defeated candidate's -3e-19 after its ballots moved on), not a vote.
    if (!std::isfinite(votes) || std::fabs(votes) < 1e-12L)
        out += '0';
    else if (votes == std::trunc(votes) && std::fabs(votes) < 1e18L)
        appendFixed(out, votes, 0);
    else
        appendSignificant(out, votes, 15);
}

void appendCsvField(std::string& out, std::string_view text) {
    std::string valid;
    appendUtf8(valid, text);
    if (valid.find_first_of(",\"\r\n") == std::string::npos) {
        out += valid;
        return;
    }
    out += '"';
    for (char c : valid) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string countDate(const Clock& clock) {
    const std::time_t now = clock.now();
    std::tm parts{};
    if (clock.isFixed())
        gmtime_r(&now, &parts);
    else
        localtime_r(&now, &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return text;
}

std::vector<std::string> resultNames(const CountResult& result) {
    std::vector<std::string> names;
    for (std::size_t p = 0; p < result.candidates.size(); ++p) {
        const ResultCandidate& c = result.candidates[p];
        bool shared = c.name == "exhausted";
        for (std::size_t q = 0; q < result.candidates.size() && !shared; ++q)
            shared = q != p && result.candidates[q].name == c.name;
        names.push_back(shared ? c.name + " (" + c.code + ")" : c.name);
    }
    return names;
}
