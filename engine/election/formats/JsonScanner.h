// JsonScanner: reads one JSON text from a ballot file's pieces and hands its tokens to a
// handler as they pass, checking the whole grammar (RFC 8259) on the way. Nothing is built:
// a string reaches the handler as a view of the piece it lies in (copied aside only when it
// holds an escape or runs across the end of a piece), a number as a whole number or a
// double, and the nesting is kept as one byte a level.
//
// The handler has these members, each returning false to stop the scan (scan then returns
// false with problem() empty, and the handler says what was wrong):
//   bool startObject(); bool startArray(); bool end();   // end closes either
//   bool key(std::string_view); bool string(std::string_view);
//   bool whole(long n);       // a number without fraction or exponent, cut to +-kWholeLimit
//   bool real(double d);      // any other number (an infinity when it is out of range)
//   bool boolean(bool b); bool null();
// A view is valid only during the call.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "election/formats/BallotFileInput.h"

namespace json_scan {

// The end of the run of plain text in [p, end): the first double quote, backslash or control
// character, or end. Sixteen bytes at a time where the processor allows.
inline const char* plainTextEnd(const char* p, const char* const end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control));  // unsigned byte <= 0x1f
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
    return p;
}

inline bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace json_scan

class JsonScanner {
public:
    static constexpr long kWholeLimit = 1000000000L;
    // Deeper nesting than any cast vote record report has is refused rather than held.
    static constexpr std::size_t kMaxDepth = 512;
    // A number's text beyond this many characters is refused (no file needs one so long).
    static constexpr std::size_t kMaxNumberLength = 800;

    explicit JsonScanner(BallotFileInput& in) : in_(in) {}

    // Reads the whole text; false at the first fault (problem() says which, unless the
    // handler stopped the scan) with offset() the byte where it was found.
    template <typename Handler>
    bool scan(Handler& h);

    const std::string& problem() const { return problem_; }
    std::size_t offset() const { return pieceOffset_ + static_cast<std::size_t>(p_ - start_); }

private:
    // The next byte without taking it; false at the end of the file.
    bool more() { return p_ != end_ || refill(); }
    bool refill() {
        in_.skip(static_cast<std::size_t>(end_ - start_));
        const std::string_view piece = in_.rest();
        pieceOffset_ = in_.offset();
        start_ = p_ = piece.data();
        end_ = piece.data() + piece.size();
        return !piece.empty();
    }
    // Skips blanks; false at the end of the file.
    bool skipBlanks() {
        for (;;) {
            // Most tokens follow no blank or one: one comparison tells a byte above the
            // space from a blank.
            while (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ' && json_scan::isBlank(*p_))
                ++p_;
            if (p_ != end_) return true;
            if (!refill()) return false;
        }
    }
    bool fail(const char* what) {
        problem_ = what;
        return false;
    }

    bool readString(std::string_view& text);
    bool readEscape();
    bool readHex(unsigned& value);
    bool readLiteral(const char* word);
    template <typename Handler>
    bool readNumber(Handler& h);

    BallotFileInput& in_;
    const char* start_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::size_t pieceOffset_ = 0;    // the file offset of start_
    std::string scratch_;            // a string's text where it cannot be a view of the piece
    char number_[kMaxNumberLength];  // the text of the number being read
    std::vector<char> open_;         // '{' or '[' for every level open
    std::string problem_;
};

// After the opening quote: the text up to the closing quote, which is taken.
inline bool JsonScanner::readString(std::string_view& text) {
    const char* q = json_scan::plainTextEnd(p_, end_);
    if (q != end_ && *q == '"') {  // the common case: plain text within the piece
        text = std::string_view(p_, static_cast<std::size_t>(q - p_));
        p_ = q + 1;
        return true;
    }
    scratch_.clear();
    for (;;) {
        scratch_.append(p_, static_cast<std::size_t>(q - p_));
        p_ = q;
        if (p_ == end_) {
            if (!refill()) return fail("Missing a closing quotation mark in string.");
        } else if (*p_ == '"') {
            ++p_;
            text = scratch_;
            return true;
        } else if (*p_ == '\\') {
            ++p_;
            if (!readEscape()) return false;
        } else {
            return fail("Invalid encoding in string: a control character must be escaped.");
        }
        q = json_scan::plainTextEnd(p_, end_);
    }
}

// After a backslash: the escape, its character appended to scratch_ (UTF-8).
inline bool JsonScanner::readEscape() {
    if (!more()) return fail("Missing a closing quotation mark in string.");
    const char c = *p_++;
    switch (c) {
        case '"':
        case '\\':
        case '/':
            scratch_ += c;
            return true;
        case 'b':
            scratch_ += '\b';
            return true;
        case 'f':
            scratch_ += '\f';
            return true;
        case 'n':
            scratch_ += '\n';
            return true;
        case 'r':
            scratch_ += '\r';
            return true;
        case 't':
            scratch_ += '\t';
            return true;
        case 'u':
            break;
        default:
            --p_;
            return fail("Invalid escape character in string.");
    }
    unsigned code = 0;
    if (!readHex(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return fail("The surrogate pair in string is invalid.");
    if (code >= 0xD800 && code <= 0xDBFF) {
        // The first half of a pair: "\uDC00" to "\uDFFF" must follow.
        unsigned low = 0;
        if (!more() || *p_ != '\\') return fail("The surrogate pair in string is invalid.");
        ++p_;
        if (!more() || *p_ != 'u') return fail("The surrogate pair in string is invalid.");
        ++p_;
        if (!readHex(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail("The surrogate pair in string is invalid.");
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
        scratch_ += static_cast<char>(code);
    } else if (code < 0x800) {
        scratch_ += static_cast<char>(0xC0 | (code >> 6));
        scratch_ += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        scratch_ += static_cast<char>(0xE0 | (code >> 12));
        scratch_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        scratch_ += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        scratch_ += static_cast<char>(0xF0 | (code >> 18));
        scratch_ += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        scratch_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        scratch_ += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
}

inline bool JsonScanner::readHex(unsigned& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (!more()) return fail("Incorrect hex digit after \\u escape in string.");
        const char c = *p_;
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return fail("Incorrect hex digit after \\u escape in string.");
        value = value * 16 + digit;
        ++p_;
    }
    return true;
}

// The rest of true, false or null after its first letter, which is taken.
inline bool JsonScanner::readLiteral(const char* word) {
    for (const char* w = word + 1; *w != '\0'; ++w) {
        if (!more() || *p_ != *w) return fail("Invalid value.");
        ++p_;
    }
    return true;
}

// A number, its first character not yet taken: checked against the grammar
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? and handed on.
template <typename Handler>
bool JsonScanner::readNumber(Handler& h) {
    bool negative = false;
    bool fraction = false;
    long whole = 0;
    std::size_t length = 0;
    auto take = [&]() {
        if (length == kMaxNumberLength) return false;
        number_[length++] = *p_++;
        return true;
    };
    if (*p_ == '-') {
        negative = true;
        take();
        if (!more() || !json_scan::isDigit(*p_)) return fail("Invalid value.");
    }
    if (*p_ == '0') {
        take();
    } else {
        while (more() && json_scan::isDigit(*p_)) {
            whole = whole * 10 + (*p_ - '0');
            if (whole > kWholeLimit) whole = kWholeLimit + 1;
            if (!take()) return fail("Number too long.");
        }
    }
    if (more() && *p_ == '.') {
        fraction = true;
        if (!take()) return fail("Number too long.");
        if (!more() || !json_scan::isDigit(*p_)) return fail("Missing fraction part in number.");
        while (more() && json_scan::isDigit(*p_))
            if (!take()) return fail("Number too long.");
    }
    if (more() && (*p_ == 'e' || *p_ == 'E')) {
        fraction = true;
        if (!take()) return fail("Number too long.");
        if (more() && (*p_ == '+' || *p_ == '-') && !take()) return fail("Number too long.");
        if (!more() || !json_scan::isDigit(*p_)) return fail("Missing exponent in number.");
        while (more() && json_scan::isDigit(*p_))
            if (!take()) return fail("Number too long.");
    }
    if (!fraction) return h.whole(negative ? -whole : whole);
    double d = 0;
    const auto [end, ec] = std::from_chars(number_, number_ + length, d);
    (void)end;
    if (ec == std::errc::result_out_of_range) d = negative ? -HUGE_VAL : HUGE_VAL;
    return h.real(d);
}

template <typename Handler>
bool JsonScanner::scan(Handler& h) {
    start_ = p_ = end_ = nullptr;
    pieceOffset_ = in_.offset();
    open_.clear();
    // The states between tokens: a value is wanted, or the first member of an object or
    // element of an array (which may instead close it), or what follows a value.
    enum State { kValue, kFirstMember, kMember, kFirstElement, kAfterValue } state = kValue;
    for (;;) {
        const bool any = skipBlanks();
        if (state == kAfterValue) {
            if (open_.empty()) {
                if (any) return fail("The document root must not be followed by other values.");
                return true;
            }
            if (!any) {
                return fail(open_.back() == '{' ? "Missing a comma or '}' after an object member."
                                                : "Missing a comma or ']' after an array element.");
            }
            const char c = *p_;
            if (open_.back() == '{') {
                if (c == '}') {
                    ++p_;
                    open_.pop_back();
                    if (!h.end()) return false;
                    continue;
                }
                if (c != ',') return fail("Missing a comma or '}' after an object member.");
                ++p_;
                state = kMember;
                continue;
            } else {
                if (c == ']') {
                    ++p_;
                    open_.pop_back();
                    if (!h.end()) return false;
                    continue;
                }
                if (c != ',') return fail("Missing a comma or ']' after an array element.");
                ++p_;
                state = kValue;
                continue;
            }
        }
        if (state == kFirstMember || state == kMember) {
            if (state == kFirstMember && any && *p_ == '}') {
                ++p_;
                open_.pop_back();
                if (!h.end()) return false;
                state = kAfterValue;
                continue;
            }
            if (!any || *p_ != '"') return fail("Missing a name for object member.");
            ++p_;
            std::string_view name;
            if (!readString(name)) return false;
            if (!h.key(name)) return false;
            if (!skipBlanks() || *p_ != ':')
                return fail("Missing a colon after a name of object member.");
            ++p_;
            state = kValue;
            continue;
        }
        if (state == kFirstElement) {
            state = kValue;
            if (any && *p_ == ']') {
                ++p_;
                open_.pop_back();
                if (!h.end()) return false;
                state = kAfterValue;
                continue;
            }
        }
        // A value.
        if (!any)
            return fail(open_.empty() && offset() == 0 ? "The document is empty."
                                                       : "Invalid value.");
        const char c = *p_;
        switch (c) {
            case '{':
            case '[':
                if (open_.size() == kMaxDepth)
                    return fail("The arrays and objects are nested too deeply.");
                open_.push_back(c);
                if (!(c == '{' ? h.startObject() : h.startArray())) return false;
                ++p_;
                state = c == '{' ? kFirstMember : kFirstElement;
                continue;
            case '"': {
                ++p_;
                std::string_view text;
                if (!readString(text)) return false;
                if (!h.string(text)) return false;
                break;
            }
            case 't':
                ++p_;
                if (!readLiteral("true") || !h.boolean(true)) return false;
                break;
            case 'f':
                ++p_;
                if (!readLiteral("false") || !h.boolean(false)) return false;
                break;
            case 'n':
                ++p_;
                if (!readLiteral("null") || !h.null()) return false;
                break;
            default:
                if (c != '-' && !json_scan::isDigit(c)) return fail("Invalid value.");
                if (!readNumber(h)) return false;
                break;
        }
        state = kAfterValue;
    }
}
