// Figures: the numbers of the reports written without printf, byte for byte as printf writes
// them ("%*.*Lf", "%+*.*Lf", "%*ld", "%.*Lg"), but several times faster.
//
// A fixed-point figure is the exact binary value rounded to the places, an exact tie to the
// even last digit, as printf rounds under the default rounding mode. The value is scaled and
// rounded in 128-bit integer arithmetic, which is exact for every long double below about
// 2^127 / 10^places; a larger value, more than 19 places, NaN, an infinity or another rounding
// mode in force is handed to snprintf. The decimal point is always ".", whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends value as "%*.*Lf" with width and places; plus writes a "+" before a figure that is
// not negative ("%+*.*Lf"). -0 and negative values that round to 0 keep their "-", as printf
// writes them. The field is padded with blanks on the left to width characters.
void appendFixed(std::string& out, long double value, int places, int width = 0, bool plus = false);
std::string fixedText(long double value, int places, int width = 0, bool plus = false);
// The same for a double ("%*.*f"), the same figure as of the value held in a long double.
void appendFixed(std::string& out, double value, int places, int width = 0, bool plus = false);
// The text appendFixed(out, value, 1) appends for a double, written to end just before `end`
// (with room for kTenthsRoom bytes before it): returns where it begins, or nullptr for a value
// that takes appendFixed's general way (2^52 or more, not finite, or another rounding mode in
// force). For the charts, which write millions of coordinates.
constexpr std::size_t kTenthsRoom = 24;
char* writeTenths(char* end, double value);

// The magnitude and the sign of a long double that is a whole number below 2^40 in magnitude,
// read from its bits; false for any other value, -0 among them (its text keeps its "-"), and
// wherever long double is not the x87 80-bit format.
bool wholeBelow2To40(long double value, std::uint64_t& magnitude, bool& negative);

// Writes the decimal digits of w (up to 20) ending just before end, two at a time; returns
// where they begin.
char* writeDigits64(char* end, std::uint64_t w);

// Appends value as "%*lld": right-aligned in width characters.
void appendWhole(std::string& out, long long value, int width = 0);
std::string wholeText(long long value, int width = 0);

// Appends value as "%.*Lg" with digits significant digits (from 1 to 19): fixed-point or
// scientific as printf chooses, trailing zeros and a bare point dropped.
void appendSignificant(std::string& out, long double value, int digits);
