// floor: what reading an election file costs. One pass over the file in large blocks that
// counts each ballot line's first choice; the benchmark script gives every tabulator figure
// as a ratio to this one.
//
// It understands just enough of the file for that: .CANDIDATE lines name the codes, other
// directive and comment lines are skipped, and a ballot line's first choice is the text after
// its ") " up to the next comma, equals sign, blank or line end (the default ballot layout
// that the generator writes). Codes are matched ignoring the case of A-Z.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Open addressing over the folded codes; a few hundred candidates at most.
class CodeTable {
public:
    CodeTable() : slots_(1024, -1) {}

    int find(const char* p, std::size_t n) const {
        for (std::size_t i = hash(p, n);; i = (i + 1) & (slots_.size() - 1)) {
            int k = slots_[i];
            if (k < 0) return -1;
            if (codes_[k].size() == n && std::memcmp(codes_[k].data(), p, n) == 0) return k;
        }
    }

    int add(const char* p, std::size_t n) {
        std::string folded(p, n);
        for (char& c : folded) c = fold(c);
        int k = find(folded.data(), n);
        if (k >= 0 || codes_.size() * 2 >= slots_.size()) return k;
        std::size_t i = hash(folded.data(), n);
        while (slots_[i] >= 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = static_cast<int>(codes_.size());
        codes_.push_back(folded);
        return slots_[i];
    }

    const std::string& code(int k) const { return codes_[k]; }
    std::size_t size() const { return codes_.size(); }

private:
    std::size_t hash(const char* p, std::size_t n) const {
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
        return h & (slots_.size() - 1);
    }

    std::vector<int> slots_;
    std::vector<std::string> codes_;
};

struct Counts {
    CodeTable codes;
    std::vector<long> first;  // by code
    long ballots = 0;
    long unknown = 0;  // first choice names no candidate, or the line has none
};

bool startsWithFolded(const char* p, const char* end, const char* word) {
    for (; *word != '\0'; ++word, ++p)
        if (p == end || fold(*p) != *word) return false;
    return true;
}

void candidateLine(const char* p, const char* end, Counts& c) {
    p += 10;  // ".CANDIDATE"
    while (p < end && *p == ' ') ++p;
    const char* code = p;
    while (p < end && *p != ',') ++p;
    if (c.codes.add(code, static_cast<std::size_t>(p - code)) >= 0) c.first.resize(c.codes.size());
}

void ballotLine(const char* p, const char* end, Counts& c) {
    ++c.ballots;
    const char* close =
        static_cast<const char*>(std::memchr(p, ')', static_cast<std::size_t>(end - p)));
    if (close == nullptr) {
        ++c.unknown;
        return;
    }
    p = close + 1;
    while (p < end && *p == ' ') ++p;
    char code[32];
    std::size_t n = 0;
    while (p < end && *p != ',' && *p != '=' && *p != ' ' && *p != '\r' && n < sizeof code)
        code[n++] = fold(*p++);
    int k = c.codes.find(code, n);
    if (k < 0)
        ++c.unknown;
    else
        ++c.first[static_cast<std::size_t>(k)];
}

void line(const char* p, const char* end, Counts& c) {
    if (p == end || *p == '#') return;
    if (*p == '.') {
        if (startsWithFolded(p, end, ".candidate ")) candidateLine(p, end, c);
        return;
    }
    ballotLine(p, end, c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: floor ELECTION_FILE\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<char> buffer(2 * kBlock);
    std::size_t kept = 0;  // bytes of an unfinished line carried to the next block
    Counts counts;
    for (;;) {
        if (kept == buffer.size()) buffer.resize(buffer.size() * 2);  // a very long line
        ssize_t got = read(fd, buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            std::perror(argv[1]);
            return 1;
        }
        const char* p = buffer.data();
        const char* end = p + kept + static_cast<std::size_t>(got);
        for (;;) {
            const char* nl =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (nl == nullptr) break;
            line(p, nl, counts);
            p = nl + 1;
        }
        kept = static_cast<std::size_t>(end - p);
        if (got == 0) {
            if (kept > 0) line(p, end, counts);
            break;
        }
        std::memmove(buffer.data(), p, kept);
    }
    close(fd);

    std::printf("%ld ballot lines, %ld without a known first choice\n", counts.ballots,
                counts.unknown);
    for (std::size_t k = 0; k < counts.codes.size(); ++k)
        std::printf("%s %ld\n", counts.codes.code(static_cast<int>(k)).c_str(), counts.first[k]);
    return 0;
}
