// printf-style formatting into std::string.
#include "foundation/Format.h"

#include <cstdarg>
#include <cstdio>

// Tries a 256-byte stack buffer first and formats again into the string only when the text is
// longer; a formatting error gives an empty string.
std::string format(const char* fmt, ...) {
    char small[256];
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        // vsnprintf also writes a NUL, so 256 characters need 257 bytes, cut back afterwards.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, copy);
        out.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}
