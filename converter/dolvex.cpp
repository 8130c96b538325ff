// Dolvex: splits a city's precinct-level ranked-choice export (fixed columns) by contest into
// the seven ballot-line files DIST01.blt ... DIST11.blt that the tabulator reads.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr int maxContest = 7;

// A line belongs to the first contest of this table whose identifier occurs anywhere in it.
constexpr std::string_view contestIDs[maxContest] = {"1015", "1020", "1025", "1030",
                                                     "1035", "1040", "1045"};
constexpr std::string_view ofnames[maxContest] = {"DIST01", "DIST02", "DIST03", "DIST05",
                                                  "DIST07", "DIST09", "DIST11"};

// Columns (0-based) of the first, second and third choice; each choice is two characters.
constexpr std::size_t rankPos[] = {20, 29, 38};
constexpr std::size_t kIdLen = 4;
constexpr std::size_t kCandLen = 2;
constexpr std::size_t kPrecinctLen = 4;

// Longer lines are handled in pieces of this many characters, each piece a line of its own.
constexpr std::size_t kMaxLine = 1022;

constexpr std::size_t kBufferSize = 1 << 16;

enum ExitCode : int {
    kConverted = 0,         // every line handled, every output file written and closed
    kNoArgument = 1,        // no input file named
    kInputUnreadable = 2,   // the input file cannot be opened (or read)
    kOutputUnopenable = 3,  // an output file cannot be created
    kOutputUnwritable = 4,  // a write to an output file, or its close, failed
};

void printusage() {
    std::fputs("\nDolvex - Halvard's program to convert 2004 Callowport\n", stdout);
    std::fputs("\tRCV data to Brennicks' Quorvane input format files\n\n", stdout);
    std::fputs("Usage:\n\tDolvex  <infile>  [<outpath>]\n\n", stdout);
    std::fputs("\twhere:\n\t\t<infile> is the name of the (QX RCV format) input text file\n",
               stdout);
    std::fputs("\t\t<outpath> is the optional path for the (Quorvane format) output files.\n",
               stdout);
}

// Opens the export for reading; a directory is refused here, before any output exists.
std::FILE* openInput(const char* path) {
    std::FILE* in = std::fopen(path, "r");
    struct stat st;
    if (in != nullptr && (fstat(fileno(in), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(in);
        return nullptr;
    }
    if (in != nullptr) std::setvbuf(in, nullptr, _IOFBF, kBufferSize);
    return in;
}

// The four characters of `s` starting at `i` as one number, for comparing identifiers whole.
constexpr std::uint32_t idKey(std::string_view s, std::size_t i = 0) {
    std::uint32_t key = 0;
    for (std::size_t k = 0; k < kIdLen; ++k) key = key << 8 | static_cast<unsigned char>(s[i + k]);
    return key;
}

constexpr std::array<std::uint32_t, maxContest> kContestKeys = [] {
    std::array<std::uint32_t, maxContest> keys{};
    for (int c = 0; c < maxContest; ++c) keys[c] = idKey(contestIDs[c]);
    return keys;
}();

// Every identifier of the table starts with the same character, so the search can hop from
// one occurrence of it to the next instead of trying every column.
constexpr char kIdStart = contestIDs[0][0];
static_assert([] {
    for (std::string_view id : contestIDs) {
        if (id.size() != kIdLen || id[0] != kIdStart) return false;
    }
    return true;
}());

// The contest position of the first table entry found anywhere in `dataline`, or -1 for none.
// One pass over the line: at each column only the entries ahead of the best found so far are
// tried, so an identifier later in the line can still win by standing earlier in the table.
int findContest(std::string_view dataline) {
    int found = maxContest;
    std::size_t i = 0;
    while (found > 0 && (i = dataline.find(kIdStart, i)) != std::string_view::npos &&
           i + kIdLen <= dataline.size()) {
        std::uint32_t key = idKey(dataline, i++);
        for (int c = 0; c < found; ++c) {
            if (key == kContestKeys[c]) found = c;
        }
    }
    return found < maxContest ? found : -1;
}

// Writes the ballot line "pppp) c1, c2, c3" and its line feed into `out` (17 bytes with full
// fields) and returns its length. A choice character past the end of a short line is a blank,
// so the tabulator sees an empty ranking rather than stray bytes.
std::size_t formatBallot(std::string_view dataline, char* out) {
    std::string_view precinct = dataline.substr(0, kPrecinctLen);
    std::size_t n = precinct.copy(out, precinct.size());
    out[n++] = ')';
    for (std::size_t k = 0; k < std::size(rankPos); ++k) {
        if (k > 0) out[n++] = ',';
        out[n++] = ' ';
        for (std::size_t i = 0; i < kCandLen; ++i) {
            std::size_t pos = rankPos[k] + i;
            out[n++] = pos < dataline.size() ? dataline[pos] : ' ';
        }
    }
    out[n++] = '\n';
    return n;
}

struct Output {
    std::string ofilename;
    std::FILE* file = nullptr;
};

// Closes every open output file; returns the first one whose close failed, or nullptr.
const Output* closeAll(Output (&outputs)[maxContest]) {
    const Output* failed = nullptr;
    for (Output& o : outputs) {
        if (o.file != nullptr && std::fclose(o.file) != 0 && failed == nullptr) failed = &o;
        o.file = nullptr;
    }
    return failed;
}

int writeFailure(const Output& o) {
    std::printf("Unable to write \"%s\" - conversion aborted.\n", o.ofilename.c_str());
    return kOutputUnwritable;
}

int convert(std::FILE* in, Output (&outputs)[maxContest], const char* inpath) {
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t got;
    char ballot[32];
    while ((got = getline(&line, &capacity, in)) != -1) {
        std::string_view whole(line, static_cast<std::size_t>(got));
        if (whole.ends_with('\n')) whole.remove_suffix(1);
        if (whole.ends_with('\r')) whole.remove_suffix(1);  // CRLF line ends count as line ends
        std::size_t offset = 0;
        do {
            std::string_view dataline = whole.substr(offset, kMaxLine);
            int c = findContest(dataline);
            if (c >= 0) {
                std::size_t n = formatBallot(dataline, ballot);
                if (std::fwrite(ballot, 1, n, outputs[c].file) != n) {
                    std::free(line);
                    closeAll(outputs);
                    return writeFailure(outputs[c]);
                }
            }
            offset += kMaxLine;
        } while (offset < whole.size());
    }
    std::free(line);
    if (std::ferror(in)) {
        closeAll(outputs);
        std::printf("Unable to open \"%s\" for reading - conversion aborted.\n", inpath);
        printusage();
        return kInputUnreadable;
    }
    if (const Output* failed = closeAll(outputs)) return writeFailure(*failed);
    return kConverted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Not enough arguments!\n", stdout);
        printusage();
        return kNoArgument;
    }
    // The input is opened first, so a missing input leaves no output files behind.
    const char* inpath = argv[1];
    std::FILE* in = openInput(inpath);
    if (in == nullptr) {
        std::printf("Unable to open \"%s\" for reading - conversion aborted.\n", inpath);
        printusage();
        return kInputUnreadable;
    }

    // All seven files are created (or emptied) before reading, so every run replaces the
    // previous run's output and a contest without lines leaves an empty file.
    Output outputs[maxContest];
    for (int c = 0; c < maxContest; ++c) {
        Output& o = outputs[c];
        if (argc > 2) {
            o.ofilename = argv[2];
            o.ofilename += '/';
        }
        o.ofilename += ofnames[c];
        o.ofilename += ".blt";
        o.file = std::fopen(o.ofilename.c_str(), "w");
        if (o.file == nullptr) {
            closeAll(outputs);
            std::fclose(in);
            std::printf("Unable to open \"%s\" for writing - conversion aborted.\n",
                        o.ofilename.c_str());
            printusage();
            return kOutputUnopenable;
        }
        std::setvbuf(o.file, nullptr, _IOFBF, kBufferSize);
    }

    int code = convert(in, outputs, inpath);
    std::fclose(in);
    return code;
}
