// The program's clock (fixable through SOURCE_DATE_EPOCH) and its pseudo-random generator.
#include "foundation/Clock.h"

#include <cerrno>
#include <cstdlib>

namespace {

std::uint32_t randomState = 1;

bool fixedTime(std::time_t* out) {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || seconds < 0) return false;
    *out = static_cast<std::time_t>(seconds);
    return true;
}

}  // namespace

std::time_t currentTime() {
    std::time_t t;
    if (fixedTime(&t)) return t;
    return std::time(nullptr);
}

bool clockIsFixed() {
    std::time_t t;
    return fixedTime(&t);
}

void seedRandom(std::uint32_t seed) { randomState = seed; }

int nextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7fff);
}
