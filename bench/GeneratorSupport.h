// What the benchmark generators share: their reproducible draws and the reading of their
// "--name value" command lines.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// splitmix64: the same seed gives the same draws on every machine and library, which the
// library's distributions do not promise.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    std::uint64_t below(std::uint64_t n) { return next() % n; }

private:
    std::uint64_t state_;
};

// Hands each "--name value" pair of the command line to take(name, value). False on --help
// or -h, on a name without its value, and as soon as take returns false (a name it does not
// know or a value it refuses).
template <class Take>
bool readOptions(int argc, char** argv, Take take) {
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h" || i + 1 >= argc) return false;
        if (!take(name, argv[i + 1])) return false;
    }
    return true;
}

}  // namespace bench
