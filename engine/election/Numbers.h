// Numbers in an election file: every number the reader takes from a file (seats, the early
// drop, ballot values, numeric rankings, candidate codes read as numbers) is read here, and
// a text that is no whole number, or one out of range, is never taken for another number.
#pragma once

#include <string_view>

enum class NumberRead {
    kOk,          // *out holds the number
    kNotANumber,  // the text is not a decimal whole number
    kOutOfRange,  // a whole number, but below min or above max
};

// Reads text as a decimal whole number: blanks before and after it, an optional sign, then
// at least one digit and nothing else ("2.5", "1e4", "0x5", "x" and "" are no numbers).
// Sets *out only on kOk.
NumberRead readWholeNumber(std::string_view text, long min, long max, long* out);
