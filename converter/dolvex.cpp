// Dolvex: splits a city's precinct-level ranked-choice export (fixed columns) by contest into
// the seven ballot-line files DIST01.blt ... DIST11.blt that the tabulator reads.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    kUsage = 2,             // an option that is not understood
    kOutputUnopenable = 3,  // an output file cannot be created
    kOutputUnwritable = 4,  // a write to an output file, its close, or its renaming failed
    kOutputIsInput = 5,     // an output file name names the input file
};

mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The usage text: on standard output when asked for with --help, else after an error message
// on standard error.
void printusage(std::FILE* out = stderr) {
    std::fputs("\nDolvex - Halvard's program to convert 2004 Callowport\n", out);
    std::fputs("\tRCV data to Brennicks' Quorvane input format files\n\n", out);
    std::fputs("Usage:\n\tDolvex  <infile>  [<outpath>]\n\n", out);
    std::fputs("\twhere:\n\t\t<infile> is the name of the (QX RCV format) input text file\n", out);
    std::fputs("\t\t<outpath> is the optional path for the (Quorvane format) output files.\n", out);
}

// --help: the usage text, then the options and the exit statuses (dolvex(1) has them too).
void printhelp() {
    printusage(stdout);
    std::fputs(
        "\n\t-h, --help\tshow this text and exit\n"
        "\t--version\tshow the version and exit\n"
        "\t--\t\tthe next argument is the input file, even if it starts with -\n"
        "\nExit status: 0 converted, 1 no input file named, 2 the input file cannot be\n"
        "read or the command line was not understood, 3 an output file cannot be\n"
        "created, 4 an output file cannot be written, 5 an output file would replace the\n"
        "input file.\n",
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
    std::string ofilename;  // the name as built from the arguments
    std::string tempname;   // the file written, renamed to ofilename once the export is converted
    std::FILE* file = nullptr;
};

// Each output is written to a temporary file beside its final name and renamed into place only
// after the whole export has been converted, so an output file is either the previous run's
// or this run's whole file. An interrupted run removes its temporary files: their names are
// kept where the signal handler can reach them without allocating.
constexpr std::size_t kMaxTempName = 4096;
char pendingTemps[maxContest][kMaxTempName];
volatile std::sig_atomic_t pendingCount = 0;

void removePendingTemps() {
    for (int c = 0; c < pendingCount; ++c)
        if (pendingTemps[c][0] != '\0') unlink(pendingTemps[c]);
}

extern "C" void onInterrupt(int sig) {
    removePendingTemps();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Removes the temporary files of every output and forgets them.
void discardAll(Output (&outputs)[maxContest]) {
    for (Output& o : outputs) {
        if (o.file != nullptr) std::fclose(o.file);
        o.file = nullptr;
        if (!o.tempname.empty()) unlink(o.tempname.c_str());
        o.tempname.clear();
    }
    pendingCount = 0;
}

// Closes every open output file, after making its bytes durable; returns the first one whose
// flush, sync or close failed, or nullptr.
const Output* closeAll(Output (&outputs)[maxContest]) {
    const Output* failed = nullptr;
    for (Output& o : outputs) {
        if (o.file == nullptr) continue;
        bool ok = std::fflush(o.file) == 0;
        // A memory stream (the fuzz target's) has no descriptor to sync.
        int fd = fileno(o.file);
        if (ok && fd >= 0 && fsync(fd) != 0 && errno != EINVAL) ok = false;
        if (std::fclose(o.file) != 0) ok = false;
        o.file = nullptr;
        if (!ok && failed == nullptr) failed = &o;
    }
    return failed;
}

int writeFailure(const Output& o) {
    std::fprintf(stderr, "Unable to write \"%s\" - conversion aborted.\n", o.ofilename.c_str());
    return kOutputUnwritable;
}

// Hands each line of the export to `handle`: a line ends at a line feed, a carriage return
// followed by a line feed, or a carriage return alone, so exports with any of the three kinds of
// line end convert alike. A line longer than kMaxLine is handed on in pieces of kMaxLine
// characters. The export is read in blocks into fixed storage: reading allocates nothing, so a
// long line cannot exhaust memory. False when `handle` fails; a read error is left in ferror.
template <typename Handle>
bool forEachLine(std::FILE* in, Handle&& handle) {
    char block[kBufferSize];
    char piece[kMaxLine];
    std::size_t length = 0;
    bool afterCr = false;
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, in);
        for (std::size_t i = 0; i < got; ++i) {
            const char ch = block[i];
            if (ch == '\n' && afterCr) {
                afterCr = false;  // the second half of a CRLF line end
                continue;
            }
            afterCr = ch == '\r';
            if (ch == '\n' || ch == '\r') {
                // An empty line or piece names no contest, so it is not handed on.
                if (length > 0 && !handle(std::string_view(piece, length))) return false;
                length = 0;
                continue;
            }
            if (length == kMaxLine) {
                if (!handle(std::string_view(piece, length))) return false;
                length = 0;
            }
            piece[length++] = ch;
        }
        if (got < sizeof block) break;
    }
    if (std::ferror(in)) return true;
    return length == 0 || handle(std::string_view(piece, length));
}

int convert(std::FILE* in, Output (&outputs)[maxContest], const char* inpath) {
    char ballot[32];
    const Output* failedOutput = nullptr;
    bool handled = forEachLine(in, [&](std::string_view dataline) {
        int c = findContest(dataline);
        if (c < 0) return true;
        std::size_t n = formatBallot(dataline, ballot);
        if (std::fwrite(ballot, 1, n, outputs[c].file) == n) return true;
        failedOutput = &outputs[c];
        return false;
    });
    if (!handled) {
        const int code = writeFailure(*failedOutput);
        discardAll(outputs);
        return code;
    }
    if (std::ferror(in)) {
        discardAll(outputs);
        std::fprintf(stderr, "Unable to open \"%s\" for reading - conversion aborted.\n", inpath);
        printusage();
        return kInputUnreadable;
    }
    if (const Output* failed = closeAll(outputs)) {
        const int code = writeFailure(*failed);
        discardAll(outputs);
        return code;
    }
    return kConverted;
}

// Renames every temporary file to its output name. A name that is a symbolic link is replaced,
// never followed. Returns the first output that could not be put in place, or nullptr.
const Output* commitAll(Output (&outputs)[maxContest]) {
    for (Output& o : outputs) {
        if (o.tempname.empty()) continue;
        if (std::rename(o.tempname.c_str(), o.ofilename.c_str()) != 0) return &o;
        o.tempname.clear();
    }
    pendingCount = 0;
    return nullptr;
}

// Whether the file named `name` exists and is the same file as the one `input` describes
// (the same name, another name for it, or a link to it).
bool isInputFile(const std::string& name, const struct stat& input) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 && st.st_dev == input.st_dev && st.st_ino == input.st_ino;
}

// Creates the temporary file of output `o` beside its name. False when the folder cannot take
// it or the name is held by a folder.
bool createTemp(Output& o, int position) {
    struct stat st;
    if (lstat(o.ofilename.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    std::string pattern = o.ofilename + ".XXXXXX";
    if (pattern.size() >= kMaxTempName) return false;
    // The name is made in the handler's own storage, so an interrupt at any moment finds it.
    char* name = pendingTemps[position];
    std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    pendingCount = position + 1;
    int fd = mkstemp(name);
    if (fd < 0) {
        name[0] = '\0';
        return false;
    }
    // mkstemp makes the file private; an output gets the permissions of any new file.
    (void)fchmod(fd, 0666 & ~currentUmask());
    o.tempname = name;
    o.file = fdopen(fd, "w");
    if (o.file == nullptr) {
        close(fd);
        return false;
    }
    std::setvbuf(o.file, nullptr, _IOFBF, kBufferSize);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Options come before the file names; "--" ends them. Arguments after the output
    // directory are ignored.
    int first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] != '\0'; ++first) {
        std::string_view option = argv[first];
        if (option == "--") {
            ++first;
            break;
        }
        if (option == "-h" || option == "--help") {
            printhelp();
            return kConverted;
        }
        if (option == "--version") {
            std::printf("dolvex (Quorvane Lite) %s\n", QUORVANE_VERSION);
            return kConverted;
        }
        std::fprintf(stderr, "dolvex: unknown option '%s'\n", argv[first]);
        printusage();
        return kUsage;
    }
    if (argc - first < 1) {
        std::fputs("Not enough arguments!\n", stderr);
        printusage();
        return kNoArgument;
    }
    // The input is opened first, so a missing input leaves no output files behind.
    const char* inpath = argv[first];
    const char* outpath = argc - first > 1 ? argv[first + 1] : nullptr;
    std::FILE* in = openInput(inpath);
    if (in == nullptr) {
        std::fprintf(stderr, "Unable to open \"%s\" for reading - conversion aborted.\n", inpath);
        printusage();
        return kInputUnreadable;
    }

    struct stat inputFile;
    if (fstat(fileno(in), &inputFile) != 0) {
        std::fclose(in);
        std::fprintf(stderr, "Unable to open \"%s\" for reading - conversion aborted.\n", inpath);
        printusage();
        return kInputUnreadable;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::signal(SIGHUP, onInterrupt);

    // All seven files are made before reading, so every run replaces the previous run's
    // output and a contest without lines leaves an empty file. An output name that is the
    // input itself is refused before anything is written.
    Output outputs[maxContest];
    for (int c = 0; c < maxContest; ++c) {
        Output& o = outputs[c];
        if (outpath != nullptr) {
            o.ofilename = outpath;
            o.ofilename += '/';
        }
        o.ofilename += ofnames[c];
        o.ofilename += ".blt";
        if (isInputFile(o.ofilename, inputFile)) {
            discardAll(outputs);
            std::fclose(in);
            std::fprintf(stderr, "The output file \"%s\" is the input file - conversion aborted.\n",
                         o.ofilename.c_str());
            printusage();
            return kOutputIsInput;
        }
        if (!createTemp(o, c)) {
            discardAll(outputs);
            std::fclose(in);
            std::fprintf(stderr, "Unable to open \"%s\" for writing - conversion aborted.\n",
                         o.ofilename.c_str());
            printusage();
            return kOutputUnopenable;
        }
    }

    int code = convert(in, outputs, inpath);
    std::fclose(in);
    if (code != kConverted) return code;
    if (const Output* failed = commitAll(outputs)) {
        code = writeFailure(*failed);
        discardAll(outputs);
    }
    return code;
}
