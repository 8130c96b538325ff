// The reports' figures written from the exact binary value in integer arithmetic.
#include "foundation/Figures.h"

#include <cfenv>
#include <cfloat>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using u128 = unsigned __int128;

constexpr int kMostPlaces = 19;  // 10^19 x a 64-bit mantissa still fits in 128 bits

constexpr std::uint64_t kTens[20] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL,
                                     10000000000000000000ULL};

// A finite long double as mantissa x 2^exponent, and its sign bit.
struct Binary {
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool negative = false;
};

// False for NaN, the infinities and encodings arithmetic never makes, and where long double is
// not the x87 80-bit format.
bool decompose(long double value, Binary& out) {
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    std::uint64_t mantissa;
    std::uint16_t signExponent;
    std::memcpy(&mantissa, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    const int biased = signExponent & 0x7fff;
    out.negative = (signExponent & 0x8000) != 0;
    if (biased == 0x7fff) return false;
    if (biased != 0 && (mantissa >> 63) == 0) return false;  // an unnormal
    out.mantissa = mantissa;
    out.exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
    return true;
#else
    (void)value;
    (void)out;
    return false;
#endif
}

// round(mantissa x 2^exponent x 10^places), an exact tie to even; false when it would not fit.
bool scaledRound(const Binary& b, int places, u128& out) {
    const u128 product = static_cast<u128>(b.mantissa) * kTens[places];
    if (b.exponent >= 0) {
        if (b.exponent >= 128 || (b.exponent > 0 && (product >> (128 - b.exponent)) != 0))
            return false;
        out = product << b.exponent;
        return true;
    }
    const int shift = -b.exponent;
    if (shift > 128) {  // below a quarter of a unit of the last place
        out = 0;
        return true;
    }
    if (shift == 128) {
        const u128 half = static_cast<u128>(1) << 127;
        out = product > half ? 1 : 0;
        return true;
    }
    const u128 whole = product >> shift;
    const u128 rest = product & ((static_cast<u128>(1) << shift) - 1);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    out = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
    return true;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

char* writeDigits64(char* end, std::uint64_t w) {
    char* p = end;
    while (w >= 100) {
        const std::uint64_t pair = w % 100;
        w /= 100;
        p -= 2;
        std::memcpy(p, kPairs + 2 * pair, 2);
    }
    if (w >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * w, 2);
    } else {
        *--p = static_cast<char>('0' + w);
    }
    return p;
}

namespace {

// Writes the decimal digits of v, at least minDigits of them with leading zeros, ending just
// before end; returns where they begin.
char* writeDigits(char* end, u128 v, int minDigits) {
    char* p = end;
    while (v > UINT64_MAX) {
        std::uint64_t low = static_cast<std::uint64_t>(v % kTens[19]);
        v /= kTens[19];
        for (int i = 0; i < 19; ++i) {
            *--p = static_cast<char>('0' + low % 10);
            low /= 10;
        }
    }
    p = writeDigits64(p, static_cast<std::uint64_t>(v));
    while (end - p < minDigits) *--p = '0';
    return p;
}

// s, scaled by 10^places, written with its point: the fraction's digits, the point, the whole.
// The places are a constant, so the division is a multiplication.
template <int places>
char* writeScaled64(char* end, std::uint64_t s) {
    constexpr std::uint64_t unit = kTens[places];
    char* p = writeDigits64(end, s % unit);
    while (end - p < places) *--p = '0';
    *--p = '.';
    return writeDigits64(p, s / unit);
}

// The figure scaled by 10^places written with its point: the places last digits after it.
char* writeFigure(char* end, u128 scaled, int places) {
    if (places == 0) return writeDigits(end, scaled, 1);
    if ((scaled >> 64) == 0) {
        const std::uint64_t s = static_cast<std::uint64_t>(scaled);
        switch (places) {
            case 1:
                return writeScaled64<1>(end, s);
            case 2:
                return writeScaled64<2>(end, s);
            case 3:
                return writeScaled64<3>(end, s);
            case 4:
                return writeScaled64<4>(end, s);
            case 5:
                return writeScaled64<5>(end, s);
            case 6:
                return writeScaled64<6>(end, s);
            default:
                break;
        }
    }
    char* p = writeDigits(end, scaled, places + 1);
    // The point goes before the last places digits.
    std::memmove(p - 1, p, static_cast<std::size_t>(end - p - places));
    end[-places - 1] = '.';
    return p - 1;
}

// The locale's decimal point made "." in printf's text.
void appendWithPoint(std::string& out, const char* text, std::size_t n) {
    const char* point = std::localeconv()->decimal_point;
    const std::size_t start = out.size();
    out.append(text, n);
    if (point == nullptr || std::strcmp(point, ".") == 0) return;
    const std::size_t at = out.find(point, start);
    if (at != std::string::npos) out.replace(at, std::strlen(point), ".");
}

void appendPrinted(std::string& out, const char* pattern, int width, int places,
                   long double value) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, pattern, width, places, value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        appendWithPoint(out, small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern, width, places, value);
    appendWithPoint(out, big.data(), static_cast<std::size_t>(n));
}

// The mode printf rounds by: the x87 control word's, read in place (fegetround is a call into
// the maths library for every figure).
bool nearestRounding() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return (control & 0x0c00) == 0;
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}

void pad(std::string& out, std::size_t length, int width) {
    if (width > 0 && length < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - length, ' ');
}

}  // namespace

namespace {

// The figure, scaled by 10^places and rounded, with its sign in a field of width.
void appendScaled(std::string& out, u128 scaled, int places, bool negative, bool plus, int width) {
    char text[64];
    char* const end = text + sizeof text;
    char* p = writeFigure(end, scaled, places);
    if (negative)
        *--p = '-';
    else if (plus)
        *--p = '+';
    const std::size_t length = static_cast<std::size_t>(end - p);
    pad(out, length, width);
    out.append(p, length);
}

constexpr int kMostDoublePlaces = 3;  // 10^3 x a 53-bit mantissa fits in 63 bits

// round(value x 10^places) for a double below 2^52, an exact tie to even, in 64 bits, and
// the value's sign bit; false for a value that takes the long double way (2^52 or more, not
// finite) or under another rounding mode than to nearest. places is at most
// kMostDoublePlaces.
bool scaledDouble(double value, int places, std::uint64_t& scaled, bool& negative) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((1ULL << 52) - 1);
    if (biased != 0) mantissa |= 1ULL << 52;
    const int exponent = (biased == 0 ? 1 : biased) - 1075;
    if (biased == 0x7ff || exponent >= 0 || !nearestRounding()) return false;
    const std::uint64_t product = mantissa * kTens[places];  // below 2^63
    const int shift = -exponent;
    scaled = 0;  // a shift of 64 or more leaves less than half a unit
    if (shift < 64) {
        const std::uint64_t whole = product >> shift;
        const std::uint64_t rest = product & ((1ULL << shift) - 1);
        const std::uint64_t half = 1ULL << (shift - 1);
        scaled = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
    }
    negative = (bits >> 63) != 0;
    return true;
}

}  // namespace

void appendFixed(std::string& out, long double value, int places, int width, bool plus) {
    Binary b;
    u128 scaled = 0;
    if (places < 0 || places > kMostPlaces || !decompose(value, b) || !nearestRounding() ||
        !scaledRound(b, places, scaled)) {
        appendPrinted(out, plus ? "%+*.*Lf" : "%*.*Lf", width, places < 0 ? 6 : places, value);
        return;
    }
    appendScaled(out, scaled, places, b.negative, plus, width);
}

void appendFixed(std::string& out, double value, int places, int width, bool plus) {
    // A double below 2^52 with a few places is scaled and rounded in 64 bits; any other takes
    // the long double way, which holds every double exactly.
    std::uint64_t scaled = 0;
    bool negative = false;
    if (places < 0 || places > kMostDoublePlaces ||
        !scaledDouble(value, places, scaled, negative)) {
        appendFixed(out, static_cast<long double>(value), places, width, plus);
        return;
    }
    appendScaled(out, scaled, places, negative, plus, width);
}

char* writeTenths(char* end, double value) {
    // The way of appendFixed for a double, at one place.
    std::uint64_t scaled = 0;
    bool negative = false;
    if (!scaledDouble(value, 1, scaled, negative)) return nullptr;
    char* p = writeScaled64<1>(end, scaled);
    if (negative) *--p = '-';
    return p;
}

bool wholeBelow2To40(long double value, std::uint64_t& magnitude, bool& negative) {
    Binary b;
    if (!decompose(value, b)) return false;
    negative = b.negative;
    if (b.mantissa == 0) {
        magnitude = 0;
        return !negative;
    }
    // The value is mantissa x 2^exponent with the mantissa's top bit set: below 2^40 the point
    // lies inside the mantissa, more than 23 bits from its top.
    const int shift = -b.exponent;
    if ((b.mantissa >> 63) == 0 || shift <= 63 - 40 || shift > 63) return false;
    if ((b.mantissa & ((1ULL << shift) - 1)) != 0) return false;
    magnitude = b.mantissa >> shift;
    return true;
}

std::string fixedText(long double value, int places, int width, bool plus) {
    std::string out;
    appendFixed(out, value, places, width, plus);
    return out;
}

void appendWhole(std::string& out, long long value, int width) {
    char text[24];
    char* const end = text + sizeof text;
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, which holds that of the least long long too.
    const u128 magnitude = negative
                               ? static_cast<u128>(0ULL - static_cast<unsigned long long>(value))
                               : static_cast<u128>(value);
    char* p = writeDigits(end, magnitude, 1);
    if (negative) *--p = '-';
    const std::size_t length = static_cast<std::size_t>(end - p);
    pad(out, length, width);
    out.append(p, length);
}

std::string wholeText(long long value, int width) {
    std::string out;
    appendWhole(out, value, width);
    return out;
}

void appendSignificant(std::string& out, long double value, int digits) {
    Binary b;
    if (digits < 1 || digits > kMostPlaces || !decompose(value, b) || !nearestRounding()) {
        appendPrinted(out, "%*.*Lg", 0, digits < 0 ? 6 : digits, value);
        return;
    }
    // printf's choice: X, the decimal exponent of the value rounded to the digits, gives
    // fixed-point with digits - 1 - X places when digits > X >= -4. That rounding is the
    // fixed-point one with those places, so X is the exponent whose rounded figure has exactly
    // the digits: found from the binary exponent's estimate, and corrected by one at a time.
    bool found = false;
    int exponent = 0;
    u128 scaled = 0;
    if (b.mantissa == 0) {
        found = true;  // 0 is written fixed-point: "0"
        exponent = 0;
    } else {
        const int top = b.exponent + 63 - __builtin_clzll(b.mantissa);  // 2^top <= |value|
        exponent = static_cast<int>((static_cast<long long>(top) * 30103 - 99999) / 100000);
        if (top >= 0) exponent = static_cast<int>(static_cast<long long>(top) * 30103 / 100000);
        const u128 least = kTens[digits - 1];
        const u128 most = static_cast<u128>(kTens[digits - 1]) * 10;
        for (int tries = 0; tries < 4 && !found; ++tries) {
            const int places = digits - 1 - exponent;
            if (places < 0 || places > kMostPlaces || !scaledRound(b, places, scaled)) break;
            if (scaled >= most)
                ++exponent;
            else if (scaled < least)
                --exponent;
            else
                found = true;
        }
    }
    if (!found || exponent < -4 || exponent >= digits) {
        appendPrinted(out, "%*.*Lg", 0, digits, value);
        return;
    }
    const int places = digits - 1 - exponent;
    if (b.mantissa == 0) scaled = 0;
    char text[64];
    char* const end = text + sizeof text;
    char* p = writeDigits(end, scaled, places + 1);
    // Trailing zeros of the fraction go, and the point with them when none is left.
    int kept = places;
    char* last = end;
    while (kept > 0 && last[-1] == '0') {
        --last;
        --kept;
    }
    if (kept > 0) {
        std::memmove(p - 1, p, static_cast<std::size_t>(end - p - places));
        --p;
        end[-places - 1] = '.';
    } else {
        last = end - places;
    }
    if (b.negative) *--p = '-';
    out.append(p, static_cast<std::size_t>(last - p));
}
