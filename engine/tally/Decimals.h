// Votes cut to a number of decimal places (.DECIMALS): the values a surplus passes on, and the
// figures the reports print under that rule.
#pragma once

#include <cstdint>
#include <string>

class DecimalCut {
public:
    // places from 0 to 9; a negative number (kNoDecimals) cuts nothing.
    explicit DecimalCut(int places);

    bool active() const { return places_ >= 0; }
    int places() const { return places_; }
    // One unit of the last place (1 when the rule is not in force).
    long double unit() const { return 1.0L / scale_; }

    // value x numerator / denominator, cut toward zero to the places; the product itself when
    // the rule is not in force. Exact (as if worked in decimals) whenever the three are whole
    // multiples of the last place, as the values and totals of a count under the rule are:
    // each is then taken as that multiple, which the rounding of 80-bit sums cannot hide. The
    // denominator must be above 0.
    long double cutProduct(long double value, long double numerator, long double denominator) const;

    // x cut toward zero to the places (x itself when the rule is not in force). A figure that
    // lies within the rounding of 80-bit arithmetic of a multiple of the last place is that
    // multiple: 0.29 held as 0.28999999999999999999 is 0.29, not 0.28.
    long double cut(long double x) const;

    // x cut and written with the places ("%.5Lf" of the cut figure); never "-0.00000".
    std::string text(long double x) const;
    // The same with a sign always written ("%+.5Lf"), in a field of width characters.
    std::string signedText(long double x, int width) const;

private:
    // x as a whole number of units of the last place, when it is one within rounding.
    bool units(long double x, std::int64_t& out) const;

    int places_;
    long double scale_;  // 10 to the places
};
