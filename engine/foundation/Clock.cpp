// The contest's clock (fixable through SOURCE_DATE_EPOCH).
#include "foundation/Clock.h"

#include <cerrno>
#include <cstdlib>

namespace {

std::optional<std::time_t> fixedTimeFromEnvironment() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno only on failure, so a value left by an earlier call would make a good
    // number look out of range.
    errno = 0;
    long long seconds = std::strtoll(text, &end, 10);
    // Trailing text as in "12x", no digits, a negative or an overflow leaves the clock on system
    // time.
    if (errno != 0 || end == text || *end != '\0' || seconds < 0) return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

}  // namespace

Clock::Clock() : fixed_(fixedTimeFromEnvironment()) {}

Clock::Clock(std::time_t fixed) : fixed_(fixed) {}

std::time_t Clock::now() const { return fixed_ ? *fixed_ : std::time(nullptr); }
