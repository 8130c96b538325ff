// Cutting votes to a number of decimal places, exactly where the figures allow it.
#include "tally/Decimals.h"

#include <cmath>

#include "foundation/Figures.h"

namespace {
// How far a figure held in 80-bit reals may stray from the decimal it stands for: a relative
// 2^-40 is over a million times the error of the sums and products a count makes (2^-64 each),
// and far below the distance between two figures of the places (with 9 places and totals below
// a million votes, a relative 1e-15).
constexpr long double kStray = 0x1p-40L;
constexpr long double kLargestUnits = 0x1p62L;  // whole units that fit in 64 bits with room
}  // namespace

DecimalCut::DecimalCut(int places) : places_(places < 0 ? -1 : places), scale_(1.0L) {
    for (int i = 0; i < places_; ++i) scale_ *= 10.0L;
}

bool DecimalCut::units(long double x, std::int64_t& out) const {
    const long double y = x * scale_;
    if (!std::isfinite(y) || std::fabs(y) >= kLargestUnits) return false;
    const long double n = std::nearbyint(y);
    const long double magnitude = std::fabs(y) > 1 ? std::fabs(y) : 1.0L;
    if (std::fabs(y - n) > magnitude * kStray) return false;
    out = static_cast<std::int64_t>(n);
    return true;
}

long double DecimalCut::cut(long double x) const {
    if (!active()) return x;
    std::int64_t u = 0;
    if (units(x, u)) return static_cast<long double>(u) / scale_;
    return std::trunc(x * scale_) / scale_;
}

long double DecimalCut::cutProduct(long double value, long double numerator,
                                   long double denominator) const {
    if (!active()) return value * (numerator / denominator);
    std::int64_t v = 0, n = 0, d = 0;
    if (units(value, v) && units(numerator, n) && units(denominator, d) && d > 0 && v >= 0 &&
        n >= 0) {
        // In units of the last place: v x n / d units, the division cut; 128-bit products hold
        // two 62-bit factors.
        const unsigned __int128 product =
            static_cast<unsigned __int128>(v) * static_cast<unsigned __int128>(n);
        const auto whole = static_cast<std::uint64_t>(product / static_cast<unsigned __int128>(d));
        return static_cast<long double>(whole) / scale_;
    }
    return cut(value * numerator / denominator);
}

std::string DecimalCut::text(long double x) const {
    long double c = cut(x);
    if (c == 0) c = 0;  // no "-0"
    return fixedText(c, places_ < 0 ? 4 : places_);
}

std::string DecimalCut::signedText(long double x, int width) const {
    long double c = cut(x);
    if (c == 0) c = 0;
    return fixedText(c, places_ < 0 ? 4 : places_, width, true);
}
