// Numbers in an election file: the one reading of a decimal whole number with its checks.
#include "election/Numbers.h"

#include "foundation/String.h"

NumberRead readWholeNumber(std::string_view text, long min, long max, long* out) {
    std::size_t p = 0;
    while (p < text.size() && isBlank(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    const std::size_t digits = p;
    // Past this every number is out of range anyway; stopping here keeps any count of digits
    // from overflowing.
    constexpr long kBeyond = 1000000000000L;
    long value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
        value = value >= kBeyond ? kBeyond : value * 10 + (text[p] - '0');
    if (p == digits) return NumberRead::kNotANumber;
    while (p < text.size() && isBlank(text[p])) ++p;
    if (p != text.size()) return NumberRead::kNotANumber;
    if (negative) value = -value;
    if (value < min || value > max) return NumberRead::kOutOfRange;
    *out = value;
    return NumberRead::kOk;
}
