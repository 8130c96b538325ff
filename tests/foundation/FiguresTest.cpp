// Figures: every figure against snprintf's bytes, over random bits, the halfway points of every
// place count, signs, zeros, the extremes and the values snprintf is left to write.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/Figures.h"

namespace {

// The pattern must hold two stars and an L conversion: a fills the star for the width, b the one
// for the precision, and v is read as a long double.
std::string printed(const char* pattern, int a, int b, long double v) {
    // LDBL_MAX written in fixed notation runs to 4933 digits before the point where long double is
    // the x87 80-bit type. Sign, point and 21 places still fit, whereas a smaller buffer would
    // make snprintf cut the expected text silently.
    char text[8192];
    std::snprintf(text, sizeof text, pattern, a, b, v);
    return text;
}

// The exact value, for a failure's message.
std::string hex(long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%La", v);
    return text;
}

std::string printedFixed(long double v, int places, int width, bool plus) {
    // Width goes before places, the reverse of this function's own parameters, because printf
    // takes the star for the width first.
    return printed(plus ? "%+*.*Lf" : "%*.*Lf", width, places, v);
}

std::string printedSignificant(long double v, int digits) {
    // A width of 0 pads nothing; it is there only to fill the first star.
    return printed("%*.*Lg", 0, digits, v);
}

// A long double of the given mantissa bits and binary exponent (of the mantissa's lowest bit).
long double fromBits(std::uint64_t mantissa, int exponent, bool negative) {
    // ldexp only moves the binary point, so no rounding happens here: mantissa 5 with exponent -1
    // is exactly 2.5.
    long double v = std::ldexp(static_cast<long double>(mantissa), exponent);
    return negative ? -v : v;
}

// Values that fail a formatter that rounds wrongly: random 64-bit mantissas over a wide
// range of exponents, and the doubles' 53 bits too.
std::vector<long double> randomValues(std::mt19937_64& random, int count) {
    std::vector<long double> values;
    // This is the weight of the lowest bit. With the top bit of 64 set, values run from 2^-77
    // (exponent -140) to just under 2^134 (exponent 70).
    std::uniform_int_distribution<int> exponent(-140, 70);
    for (int i = 0; i < count; ++i) {
        // Setting the top bit keeps the mantissa 64 bits long, so the exponent alone decides the
        // magnitude.
        const std::uint64_t bits = random() | (1ULL << 63);
        const bool negative = (random() & 1) != 0;
        const int e = exponent(random);
        values.push_back(fromBits(bits, e, negative));
        values.push_back(
            static_cast<long double>(static_cast<double>(fromBits(bits, e, negative))));
        // The shift is 0 to 63, never the undefined 64, and the top bit is set beforehand, so at
        // least a 1 remains and the value is never zero.
        values.push_back(fromBits(bits >> (random() % 64), e, negative));  // short mantissas
    }
    return values;
}

// The halfway points between two figures of each place count, as near as long double comes,
// and their neighbours a few units of the last bit away; and the values of few binary places,
// whose decimals end in an exact 5 that printf must round to even.
std::vector<long double> boundaryValues(std::mt19937_64& random) {
    std::vector<long double> values;
    for (int places = 0; places <= 19; ++places) {
        const long double scale = std::pow(10.0L, places);
        for (int i = 0; i < 300; ++i) {
            const long double k = static_cast<long double>(random() % 2000000000ULL);
            // With k = 12 and one place this is 12.5 / 10 = 1.25, halfway between 1.2 and 1.3.
            long double v = (k + 0.5L) / scale;
            // Three steps down, then seven values going up, cover three neighbours on each side
            // with the computed midpoint in the middle.
            for (int step = 0; step < 3; ++step) v = std::nextafter(v, -1.0L);
            for (int step = 0; step < 7; ++step) {
                values.push_back(v);
                values.push_back(-v);
                v = std::nextafter(v, 1e30L);
            }
        }
    }
    for (int twos = 1; twos <= 24; ++twos)
        for (int i = 0; i < 200; ++i) {
            // The integer is below 2^27, so the scaled value is exact and its tie is a true one: 5
            // with twos = 2 is 1.25, which to one place must give 1.2, not 1.3.
            const long double v = std::ldexp(static_cast<long double>(random() % 100000000), -twos);
            values.push_back(v);
            values.push_back(-v);
        }
    return values;
}

std::vector<long double> specialValues() {
    const long double inf = std::numeric_limits<long double>::infinity();
    // The entries near 9.22e18 and 1.84e19 are 2^63 - 0.5 and 2^64 - 1, the edges of what 64-bit
    // integers hold. Infinity and NaN come in both signs because the texts are compared whole,
    // sign included.
    return {0.0L,
            -0.0L,
            0.5L,
            1.5L,
            2.5L,
            -0.5L,
            -2.5L,
            0.05L,
            0.25L,
            0.125L,
            1e-5L,
            -1e-30L,
            0.99999999999999999999L,
            9.9999999999999999999L,
            999999.99995L,
            12345678.5L,
            1e15L,
            1e18L,
            9.2233720368547758075e18L,
            1.8446744073709551615e19L,
            1e19L,
            1e20L,
            3e25L,
            1.7e38L,
            1e39L,
            1e300L,
            LDBL_MAX,
            -LDBL_MAX,
            LDBL_MIN,
            LDBL_TRUE_MIN,
            -LDBL_TRUE_MIN,
            static_cast<long double>(DBL_MAX),
            static_cast<long double>(DBL_TRUE_MIN),
            inf,
            -inf,
            std::numeric_limits<long double>::quiet_NaN(),
            -std::numeric_limits<long double>::quiet_NaN()};
}

std::vector<long double> allValues() {
    // The seed is fixed, so a failure can be repeated. One generator feeds both calls below in
    // turn, so changing the count of random values also changes the boundary values that follow.
    std::mt19937_64 random(20261224);
    std::vector<long double> values = randomValues(random, 6000);
    for (long double v : boundaryValues(random)) values.push_back(v);
    for (long double v : specialValues()) values.push_back(v);
    return values;
}

}  // namespace

TEST(Figures, FixedIsPrintfsFixedForEveryValuePlaceWidthAndSign) {
    const std::vector<long double> values = allValues();
    // Widths and signs come from a generator of their own, so they do not disturb how the values
    // are drawn.
    std::mt19937_64 random(7);
    int failures = 0;
    for (long double v : values) {
        // After ten mismatches the remaining values are passed over without a comparison, which
        // keeps a broken formatter from flooding the log. The check at the end still fails the
        // test.
        for (int places = 0; places <= 21 && failures < 10; ++places) {
            const int width = static_cast<int>(random() % 24);
            const bool plus = (random() & 1) != 0;
            const std::string want = printedFixed(v, places, width, plus);
            const std::string got = fixedText(v, places, width, plus);
            if (got != want) {
                ++failures;
                ADD_FAILURE() << "value " << hex(v) << " places " << places << " width " << width
                              << (plus ? " plus" : "") << ": got \"" << got << "\", printf \""
                              << want << "\"";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Figures, FixedOfADoubleIsPrintfsFixed) {
    std::mt19937_64 random(5);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.05,
                                  0.25,
                                  2.5,
                                  -2.5,
                                  1e-300,
                                  DBL_MIN,
                                  DBL_MAX,
                                  4.5e15,
                                  9.007199254740993e15,
                                  1.0 / 3,
                                  1e22,
                                  -1e-5};
    for (long double v : allValues()) values.push_back(static_cast<double>(v));
    for (int i = 0; i < 20000; ++i) {
        // Three of four patterns keep their sign and 52 mantissa bits but get an exponent field of
        // 990 to 1059. With the bias of 1023 that means magnitudes from 2^-33 to just under 2^37.
        // The fourth stays raw, so it may be subnormal, infinite or NaN.
        std::uint64_t bits = random();
        // Mostly the exponents of figures a report shows, some of any size.
        if (i % 4 != 0) bits = (bits & 0x800fffffffffffffULL) | ((990 + random() % 70) << 52);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    int failures = 0;
    for (double v : values) {
        for (int places = 0; places <= 5 && failures < 10; ++places) {
            const int width = static_cast<int>(random() % 16);
            const bool plus = (random() & 1) != 0;
            // DBL_MAX has 309 digits before the point, so sign, point and five places fit with
            // room to spare.
            char want[512];
            std::snprintf(want, sizeof want, plus ? "%+*.*f" : "%*.*f", width, places, v);
            std::string got;
            appendFixed(got, v, places, width, plus);
            if (got != want) {
                ++failures;
                ADD_FAILURE() << "value " << hex(v) << " places " << places << " width " << width
                              << (plus ? " plus" : "") << ": got \"" << got << "\", printf \""
                              << want << "\"";
            }
        }
        // The charts' coordinates: printf's "%.1f" for every value below 2^52, and for no
        // other a text of its own.
        char room[kTenthsRoom];
        const char* const end = room + sizeof room;
        // writeTenths is given the end of the room and returns where the text starts. The text
        // runs up to that end, which is why the string is built from two pointers and needs no
        // terminator.
        const char* tenths = writeTenths(room + sizeof room, v);
        char want[512];
        std::snprintf(want, sizeof want, "%.1f", v);
        // From 2^52 on a double has no fraction bits. Only there, or for infinity and NaN, may
        // writeTenths decline with a null pointer.
        const bool general = !std::isfinite(v) || std::fabs(v) >= 0x1p52;
        // A null result fails only for a value it should have written, such as 0.25, whose text is
        // "0.2". A text that is returned must match printf even for a value it could have
        // declined.
        if (tenths == nullptr ? !general : std::string(tenths, end) != want) {
            ++failures;
            ADD_FAILURE() << "value " << hex(v) << ": tenths \""
                          << (tenths == nullptr ? "(general way)" : std::string(tenths, end))
                          << "\", printf \"" << want << "\"";
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Figures, FixedAppendsAfterWhatIsThere) {
    std::string out = "x=";
    // Both figures are exact ties that go to the even digit: 2.5 becomes 2 and -0.125 becomes
    // -0.12. The width of 4 counts the figure alone, not the "x=" before it, and the plus flag
    // leaves a negative figure unchanged.
    appendFixed(out, 2.5L, 0, 4);
    appendFixed(out, -0.125L, 2, 0, true);
    EXPECT_EQ(out, "x=   2-0.12");
}

TEST(Figures, SignificantIsPrintfsGForEveryValueAndDigitCount) {
    const std::vector<long double> values = allValues();
    int failures = 0;
    for (long double v : values) {
        for (int digits = 1; digits <= 19 && failures < 10; ++digits) {
            // %Lg drops trailing zeros and turns to scientific notation when the exponent after
            // rounding is below -4 or not below the digit count.
            const std::string want = printedSignificant(v, digits);
            std::string got;
            appendSignificant(got, v, digits);
            if (got != want) {
                ++failures;
                ADD_FAILURE() << "value " << hex(v) << " digits " << digits << ": got \"" << got
                              << "\", printf \"" << want << "\"";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Figures, SignificantAtTheEdgesOfFixedPoint) {
    // Rounding that carries into a new digit moves the exponent, and with it the choice of
    // fixed-point or scientific and the places.
    const long double values[] = {
        9.99999999999999995L, 0.000099999999999999999L, 0.0001L, 99999.5L, 999999999999999.5L,
        1e15L - 0.5L,         0.3333333333333333333L};
    // For example, 99999.5 to five digits carries to 100000. Its exponent is then 5, no longer
    // below the digit count, so the text is "1e+05", while six digits give "99999.5".
    for (long double v : values)
        for (int digits = 1; digits <= 19; ++digits) {
            SCOPED_TRACE(hex(v) + " digits " + std::to_string(digits));
            std::string got;
            appendSignificant(got, v, digits);
            EXPECT_EQ(got, printedSignificant(v, digits));
        }
}

TEST(Figures, WholeIsPrintfsLldForEveryValueAndWidth) {
    std::mt19937_64 random(11);
    // LLONG_MIN has no positive counterpart in long long, so a formatter that simply negates its
    // argument would overflow on it.
    std::vector<long long> values = {
        0, 1, -1, 9, 10, -10, 99, 100, LLONG_MAX, LLONG_MIN, LLONG_MIN + 1, 1000000, -999999};
    for (int i = 0; i < 20000; ++i) {
        // The signed shift keeps the sign and takes off 0 to 63 bits, which spreads the values
        // over every length from one digit to nineteen.
        const long long v = static_cast<long long>(random()) >> (random() % 64);
        values.push_back(v);
    }
    int failures = 0;
    for (long long v : values) {
        const int width = static_cast<int>(random() % 24);
        char want[64];
        std::snprintf(want, sizeof want, "%*lld", width, v);
        const std::string got = wholeText(v, width);
        // Every mismatch is counted, but only the first ten are printed.
        if (got != want && ++failures <= 10)
            ADD_FAILURE() << v << " width " << width << ": got \"" << got << "\"";
    }
    EXPECT_EQ(failures, 0);
}

TEST(Figures, AnotherRoundingModeIsPrintfs) {
    // printf rounds the way the mode in force says; so must every figure.
    const long double values[] = {2.5L, -2.5L, 0.125L, 1.0L / 3.0L, -2.0L / 3.0L, 12345.678915L};
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        // Texts are collected under the changed mode and compared only after it is restored, so
        // the comparison and its failure message do not run under it.
        std::vector<std::string> got, want;
        for (long double v : values)
            for (int places : {0, 2, 4}) {
                got.push_back(fixedText(v, places, 0, false));
                want.push_back(printedFixed(v, places, 0, false));
                std::string g;
                appendSignificant(g, v, 5);
                got.push_back(g);
                want.push_back(printedSignificant(v, 5));
            }
        // The charts' coordinates leave another mode to the general way.
        for (double v : {2.25, -0.75, 12345.675}) {
            char room[kTenthsRoom];
            // These values are small and finite, so under rounding to nearest they would have to
            // be written. Here the mode alone must make writeTenths decline.
            EXPECT_EQ(writeTenths(room + sizeof room, v), nullptr) << "mode " << mode << " " << v;
        }
        // The rounding mode belongs to the thread and outlives the test, so leaving it changed
        // would alter the figures of tests run later.
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(got, want) << "mode " << mode;
    }
}
