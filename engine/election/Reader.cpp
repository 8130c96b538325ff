// The election-file reader: the file dialog, reading line by line with continuation lines,
// comments, directives and ballot lines, nested files, and the account in loadrep.out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "election/BallotLinePool.h"
#include "election/Directives.h"
#include "election/Election.h"
#include "election/LineReader.h"
#include "foundation/Clock.h"
#include "foundation/Format.h"
#include "foundation/Operations.h"

namespace {

const char* errorTypeText(LoadStatus status) {
    switch (status) {
        case kLoadNoMemory:
            return "ran out of memory\n";
        case kLoadIdTooLong:
            return "a prelim. info field was too long (max 10 chars)\n";
        case kLoadVaryingValues:
            return "You are using varying ballot-values, which can\n               not be used when only whole ballots are to be\n               transferred.\n\n";
        case kLoadOpenFailed:
            return "could not open a file\n";
        case kLoadNestingRefused:
            return "a file includes itself, directly or through other files\n";
        case kLoadBadCharacter:
            return "the line holds a NUL byte or a lone carriage return (is this a text file?)\n";
        case kLoadValueOutOfRange:
            return "a ballot value was out of range (0 to 32767)\n";
        case kLoadTooManyRankings:
            return "the ballot holds more than 32766 rankings\n";
        case kLoadReadFailed:
            return "a file could not be read to its end\n";
        case kLoadLineTooLong:
            return "the line is longer than 16777216 characters (is this an election file?)\n";
        case kLoadNestingTooDeep:
            return "files are nested more than 1000 deep\n";
        case kLoadBadBallotFile:
            return "a ballot file could not be read (the error above says where)\n";
        default:
            return "Unknown! -- program error, perhaps\n";
    }
}

// How much of a line too long to hold the error report quotes.
constexpr std::size_t kQuotedStartLength = 80;

// The error types below name these limits.
static_assert(LineReader::kMaxLineLength == 16777216);
static_assert(Election::kMaxIncludeDepth == 1000);

// The path as the nesting check compares it: absolute and without "." or ".." parts.
std::string identityOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) p = std::filesystem::absolute(path, ec);
    return p.lexically_normal().string();
}

// The account of a line that ends the load, after its head (writeLineError).
void reportLineFailure(ReportFile& loadReport, LoadStatus status, const String& word) {
    if (status == kLoadBadWord) {
        loadReport.writeText("did not recognize a word or term:  \"");
        loadReport.writeText(word.view());
        loadReport.writeText("\"\n");
    } else if (status == kLoadOneSeatRule) {
        loadReport.writeText(
            "a rule of one seat (.THRESHOLD CONTINUING-MAJORITY, .CONTINUE-UNTIL-TWO) met more than one seat:  \"");
        loadReport.writeText(word.view());
        loadReport.writeText("\"\n");
    } else {
        loadReport.writeText(errorTypeText(status));
    }
}

// Files of at least this size have their ballot lines parsed on several threads, unless the
// election says how many.
constexpr std::uint64_t kThreadedLoadSize = std::uint64_t{4} << 20;

int loadThreadsFor(const Election& e, std::uint64_t fileSize) {
    if (e.loadThreads > 0) return std::min(e.loadThreads, Election::kMaxLoadThreads);
    if (fileSize < kThreadedLoadSize) return 1;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, Election::kMaxLoadThreads);
}

// The ballot lines of one file on their way through the pool: they are gathered into chunks,
// and the chunks, once parsed, are stored in file order with every check, message and step
// of the progress window that storing them one by one on this thread would make.
class ChunkedLines {
public:
    ChunkedLines(Election& e, const std::string& path, std::uint64_t fileSize, int threads)
        : e_(e),
          path_(path),
          fileSize_(fileSize),
          chunkLines_(e.loadChunkLines > 0 ? static_cast<std::size_t>(e.loadChunkLines)
                                           : BallotChunk::kLines),
          pool_(threads - 1) {}

    // Takes a ballot line; false when there was no room for it (nothing taken).
    bool add(std::string_view text, int number, std::uint64_t consumed) {
        if (!filling_) filling_ = pool_.spare();
        return filling_->add(text, number, consumed);
    }
    // Hands a full chunk to the pool, storing the oldest ones while too many are out. False
    // when the load ended (status then says why).
    bool handOff(LoadStatus& status) {
        if (!filling_->full(chunkLines_)) return true;
        submit();
        while (pool_.pending() > kMaxPending)
            if (!storeNext(status)) return false;
        return true;
    }
    // Stores every line taken so far; false when the load ended.
    bool drain(LoadStatus& status) {
        if (filling_ && !filling_->empty()) submit();
        while (pool_.pending() > 0)
            if (!storeNext(status)) return false;
        return true;
    }

private:
    static constexpr std::size_t kMaxPending = 16;
    // How many lines ahead the store asks for a ballot's rankings, its stored ballot and its
    // ID's slot in the index.
    static constexpr std::size_t kAhead[3] = {3, 6, 12};

    void submit() {
        // The layout is taken once for the chunks between two directives: they are drained
        // before any directive is carried out.
        if (!layout_) layout_ = std::make_unique<BallotLineLayout>(e_);
        pool_.submit(std::move(filling_), *layout_);
    }
    bool storeNext(LoadStatus& status) {
        std::unique_ptr<BallotChunk> chunk = pool_.takeNext();
        const bool goOn = store(*chunk, status);
        pool_.giveBack(std::move(chunk));
        if (pool_.pending() == 0) layout_.reset();
        return goOn;
    }
    bool store(const BallotChunk& chunk, LoadStatus& status) {
        const std::size_t parsed = chunk.parses.size();
        for (std::size_t i = 0; i < chunk.lines.size(); ++i) {
            const BallotChunk::Line& line = chunk.lines[i];
            // None: the worker had no room for the line's parse.
            const BallotChunk::Parse* parse = i < parsed ? &chunk.parses[i] : nullptr;
            // A second keying's stored ballot is wherever its ID sent it: ask ahead.
            for (int d = 0; d < 3; ++d)
                if (i + kAhead[d] < parsed)
                    e_.ballots.lookAhead(chunk.parses[i + kAhead[d]].parsed, d);
            bool operatorStop = false;
            try {
                status =
                    parse == nullptr || parse->parsed.status == kLoadNoMemory
                        ? kLoadNoMemory
                        : e_.ballots.addParsed(parse->parsed, &chunk.rankings[parse->rankingsAt],
                                               parse->rankingCount, chunk.badWord.view(), word_);
                if (e_.progress != nullptr) {
                    e_.progress->setBytes(line.consumed, fileSize_);
                    e_.progress->step();
                    if (e_.progress->wasCancelled()) operatorStop = true;
                }
            } catch (const std::bad_alloc&) {
                status = kLoadNoMemory;
            }
            if (status != kLoadOk) {
                e_.writeLineError(path_, line.number, line.textIn(chunk.text), false);
                reportLineFailure(e_.loadReport, status, word_);
                return false;
            }
            if (operatorStop) {
                e_.loadReport.writeText("Program aborted by user while reading ballots.\n");
                status = kLoadCancelled;
                return false;
            }
        }
        return true;
    }

    Election& e_;
    const std::string& path_;
    std::uint64_t fileSize_;
    std::size_t chunkLines_;
    // Before the pool: the workers still parsing when the load ends are done with it before
    // it goes.
    std::unique_ptr<BallotLineLayout> layout_;
    BallotLinePool pool_;
    std::unique_ptr<BallotChunk> filling_;
    String word_;
};

}  // namespace

LoadStatus Election::load(const std::string& path) {
    // A path that names a folder is quoted made absolute; relative paths inside the file
    // start from its folder, wherever the program runs.
    std::string shown = path;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (!ec) {
        fileFolder = full.parent_path();
        if (std::filesystem::path(path).has_parent_path()) shown = full.string();
    }
    // A report folder that does not exist takes no report, and no other folder may take them;
    // one where another run is writing reports is left to that run.
    const std::filesystem::path& folder = context().reportFolder();
    if (!std::filesystem::is_directory(folder, ec)) return kLoadNoFolder;
    if (context().reports().lockFolder(folder.string(), lockHolder) == ReportSet::Lock::kBusy)
        return kLoadFolderLocked;
    (void)loadReport.open("wt");
    std::unique_ptr<ProgressDialog> dialog =
        context().operations().createProgressDialog("Reading in ballots...", 50);
    progress = dialog.get();
    progress->show();
    LoadStatus status = readFile(shown);
    ballots.loadEnded();
    const bool formatOk = formatCheck();
    progress->close();
    progress = nullptr;
    if (!formatOk && status == kLoadOk) status = kLoadFailed;
    if (status != kLoadOk) {
        // Nothing more is written: the report is closed so that the official can read all
        // of it while the program is still running.
        loadReport.close();
    } else {
        status = loadChecks();
    }
    if (status != kLoadOk) discardTestReports();
    return status;
}

void Election::discardTestReports() {
    // A .TEST count's reports stand under this election's names: left behind a failed load,
    // they would read as this election's results ("SUCCESSFULLY COMPLETED").
    for (const std::string& path : testReports) context().reports().withdraw(path);
    testReports.clear();
}

LoadStatus Election::loadCancelled() {
    // The load report is started whatever the dialog's outcome, so a cancelled load leaves
    // it empty rather than holding an older load's account.
    (void)loadReport.open("wt");
    loadReport.close();
    return kLoadCancelled;
}

LoadStatus Election::readFile(const std::string& path) {
    context().clock().seedRandom(static_cast<std::uint32_t>(context().clock().now()));
    if (path.find_first_of("*?") != std::string::npos) {
        loadReport.writeText(format("(Processing wildcard files \"%s\"...)\n", path.c_str()));
        loadReport.writeText(
            format("(End of processing wildcard files \"%s\"...)\n", path.c_str()));
        return kLoadOk;
    }
    // The path is quoted as written; a relative one is found from the election file's folder.
    std::filesystem::path where(path);
    if (where.is_relative() && !fileFolder.empty()) where = fileFolder / where;
    // Only a regular file is read: a folder holds no lines, and a pipe or a device could keep
    // the reader waiting, or reading, for ever. Opening without waiting and asking the open
    // file what it is leaves no moment in which the name could change its meaning.
    int fd = ::open(where.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        loadReport.writeText(
            format("Failed to open file \"%s\".  File is probably missing.\n", path.c_str()));
        return kLoadOpenFailed;
    }
    LineReader input(fd, static_cast<std::size_t>(info.st_size), fileSource);
    std::string identity = identityOf(where.string());
    for (const std::string& open : openFiles) {
        if (open == identity) {
            loadReport.writeText(format(
                "Refused to read file \"%s\": it is already being read (it includes itself).\n",
                path.c_str()));
            return kLoadNestingRefused;
        }
    }
    if (openFiles.size() > kMaxIncludeDepth) {
        loadReport.writeText(
            format("Refused to read file \"%s\": files are nested more than %d deep.\n",
                   path.c_str(), static_cast<int>(kMaxIncludeDepth)));
        return kLoadNestingTooDeep;
    }
    openFiles.push_back(identity);
    loadReport.writeText(format("(Reading file \"%s\"...)\n", path.c_str()));
    // Listed as it is opened, its digest given once it has been read to its end.
    const std::size_t listed = filesRead.size();
    std::error_code ec;
    filesRead.push_back(
        {path, std::filesystem::absolute(where, ec).lexically_normal().string(), ""});

    String line("", 250);
    String word;
    LoadStatus status = kLoadOk;
    bool goOn = true;
    bool operatorStop = false;
    int lineNumber = 1;
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    std::unique_ptr<ChunkedLines> chunked;
    if (const int threads = loadThreadsFor(*this, fileSize); threads > 1)
        chunked = std::make_unique<ChunkedLines>(*this, path, fileSize, threads);
    while (goOn) {
        const LineReader::Result got = input.next();
        std::string_view text = input.line();
        while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
        if (chunked) {
            const bool readable = got == LineReader::kLine && !input.damaged();
            if (readable && !text.empty() && text.front() != '#' && text.front() != '.' &&
                (rules.vacancyCandidate == nullptr ||
                 rules.vacancyCandidate == finalPileCandidate) &&
                chunked->add(text, lineNumber, input.consumed())) {
                ++lineNumber;
                if (!chunked->handOff(status)) break;
                continue;
            }
            if (readable && (text.empty() || text.front() == '#')) {
                ++lineNumber;  // a comment changes nothing: the chunks go on
                continue;
            }
            // Any other line, and the end, waits for every ballot line before it.
            if (!chunked->drain(status)) break;
        }
        if (got == LineReader::kEnd) break;
        // Memory can run out in any part of a line's handling (a directive's words, a
        // ballot's rankings): that line then fails like one the reader had no room for.
        try {
            if (got == LineReader::kReadError) {
                loadReport.writeText(format("Failed to read file \"%s\" to its end: %s.\n",
                                            path.c_str(), std::strerror(input.errorNumber())));
                status = kLoadReadFailed;
            } else if (got == LineReader::kNoMemory) {
                status = kLoadNoMemory;
            } else if (got == LineReader::kTooLong) {
                status = kLoadLineTooLong;
            } else if (input.damaged()) {
                // A NUL byte would silently cut the line short, and a carriage return inside
                // it hides the lines of a file with old Macintosh line ends.
                status = kLoadBadCharacter;
            } else if (text.empty() || text.front() == '#') {
                // a comment
            } else if (text.front() == '.') {
                line.assign(text);
                status = handleDirective(line, word, *this);
            } else if (rules.vacancyCandidate == nullptr ||
                       rules.vacancyCandidate == finalPileCandidate) {
                status = ballots.addLine(text, word);
                if (progress != nullptr) {
                    progress->setBytes(input.consumed(), fileSize);
                    progress->step();
                    if (progress->wasCancelled()) {
                        operatorStop = true;
                        goOn = false;
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            status = kLoadNoMemory;
        }
        if (status != kLoadOk) {
            writeLineError(path, lineNumber, text, status == kLoadLineTooLong);
            reportLineFailure(loadReport, status, word);
            goOn = false;
        } else if (operatorStop) {
            loadReport.writeText("Program aborted by user while reading ballots.\n");
            status = kLoadCancelled;
            goOn = false;
        }
        ++lineNumber;
    }
    chunked.reset();  // what is still out is dropped: the load ended before it
    loadReport.writeText(format("(Finished reading file \"%s\".)\n", path.c_str()));
    filesRead[listed].sha256 = input.digest();
    openFiles.pop_back();
    return status;
}

void Election::writeLineError(const std::string& path, int lineNumber, std::string_view contents,
                              bool shorten) {
    // The line is quoted as far as its first NUL byte; a line too long to hold is quoted by
    // its start only.
    contents = contents.substr(0, contents.find('\0'));
    bool cut = shorten && contents.size() > kQuotedStartLength;
    if (cut) contents = contents.substr(0, kQuotedStartLength);
    loadReport.writeText(format("%s on reading a line:  file \"%s\", line #%d\n  line contents: \"",
                                "ERROR", path.c_str(), lineNumber));
    loadReport.writeText(contents);
    loadReport.writeText(cut ? "...\"\n" : "\"\n");
    loadReport.writeText("   error type: ");
}

bool Election::formatCheck() {
    for (int i = 0; i <= kMaxFormatFields; ++i) {
        std::int16_t kind = ballotFormat[i];
        if (kind == kRankingsNumeric || kind == kRankingsAlpha) return true;
        if (kind == kFormatEnd) break;
    }
    loadReport.writeText(
        "Error: Bad \".BALLOT-FORMAT-FIELDS\" command.  You must specify\nwhere the rankings are if you use this command.\n");
    return false;
}
