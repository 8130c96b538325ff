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
#include "foundation/BlockedSignals.h"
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
        case kLoadStoreFull:
            return "the ballots fill all the room the store has (8 GiB of rankings and IDs)\n";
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

// Takes the progress window a step for a ballot line stored, whose end lies consumed bytes
// into a file of fileSize; true when the official asked to stop.
bool stepProgress(Election& e, std::uint64_t consumed, std::uint64_t fileSize) {
    if (e.progress == nullptr) return false;
    e.progress->setBytes(consumed, fileSize);
    e.progress->step();
    return e.progress->wasCancelled();
}

// The account of a line that ends the load: the line's place and text, then why.
void reportEndingLine(Election& e, const std::string& path, int number, std::string_view text,
                      LoadStatus status, const String& word) {
    e.writeLineError(path, number, text, status == kLoadLineTooLong);
    reportLineFailure(e.loadReport, status, word);
}

// The account of a stop the official asked for while ballots were read.
void reportStop(Election& e, LoadStatus& status) {
    e.loadReport.writeText("Program aborted by user while reading ballots.\n");
    status = kLoadCancelled;
}

// One line as the reader found it, for the load's thread to carry out.
struct ReadLine {
    LineReader::Result got = LineReader::kLine;
    std::string_view text;  // without its leading blanks
    bool damaged = false;
    int errorNumber = 0;
    int number = 0;              // in its file
    std::uint64_t consumed = 0;  // bytes of the file taken up by the lines up to this one
};

// Reads the next line of input into read (whose number is set).
void nextLine(LineReader& input, ReadLine& read) {
    read.got = input.next();
    read.text = input.line();
    while (!read.text.empty() && isBlank(read.text.front())) read.text.remove_prefix(1);
    read.damaged = input.damaged();
    read.errorNumber = input.errorNumber();
    read.consumed = input.consumed();
}

// What the load's thread does with a line that is not gathered into a chunk: a comment, a
// directive, a ballot line stored on its own, or the failure the reader met.
class LineCarrier {
public:
    LineCarrier(Election& e, const std::string& path, std::uint64_t fileSize)
        : e_(e), path_(path), fileSize_(fileSize), line_("", 250) {}

    // False when the load ends: at the end of the file (status as it was), or with the
    // status of the line that ends it, whose account is then in the load report.
    bool carryOut(const ReadLine& read, LoadStatus& status);
    // Ballot lines are stored: no vacancy rule keeps them out.
    bool ballotsTaken() const {
        return e_.rules.vacancyCandidate == nullptr ||
               e_.rules.vacancyCandidate == e_.finalPileCandidate;
    }

private:
    Election& e_;
    const std::string& path_;
    std::uint64_t fileSize_;
    String line_;
    String word_;
};

bool LineCarrier::carryOut(const ReadLine& read, LoadStatus& status) {
    if (read.got == LineReader::kEnd) return false;
    const std::string_view text = read.text;
    bool operatorStop = false;
    // Memory can run out in any part of a line's handling (a directive's words, a ballot's
    // rankings): that line then fails like one the reader had no room for.
    try {
        if (read.got == LineReader::kReadError) {
            e_.loadReport.writeText(format("Failed to read file \"%s\" to its end: %s.\n",
                                           path_.c_str(), std::strerror(read.errorNumber)));
            status = kLoadReadFailed;
        } else if (read.got == LineReader::kNoMemory) {
            status = kLoadNoMemory;
        } else if (read.got == LineReader::kTooLong) {
            status = kLoadLineTooLong;
        } else if (read.damaged) {
            // A NUL byte would silently cut the line short, and a carriage return inside it
            // hides the lines of a file with old Macintosh line ends.
            status = kLoadBadCharacter;
        } else if (text.empty() || text.front() == '#') {
            // a comment
        } else if (text.front() == '.') {
            line_.assign(text);
            status = handleDirective(line_, word_, e_);
        } else if (ballotsTaken()) {
            status = e_.ballots.addLine(text, word_);
            operatorStop = stepProgress(e_, read.consumed, fileSize_);
        }
    } catch (const std::bad_alloc&) {
        status = kLoadNoMemory;
    }
    if (status != kLoadOk) {
        reportEndingLine(e_, path_, read.number, text, status, word_);
        return false;
    }
    if (operatorStop) {
        reportStop(e_, status);
        return false;
    }
    return true;
}

// The lines of a file from line number on, read and carried out on the load's thread one by
// one.
LoadStatus readLines(LineReader& input, LineCarrier& carrier, int number = 1) {
    LoadStatus status = kLoadOk;
    ReadLine read;
    for (read.number = number;; ++read.number) {
        nextLine(input, read);
        if (!carrier.carryOut(read, status)) return status;
    }
}

// The ballot lines of one file on their way through the pool: a reader thread gathers them
// into chunks, and the load's thread stores the chunks, once parsed, in file order with every
// check, message and step of the progress window that storing them one by one would make.
// Every line that is not gathered into a chunk is handed over in its place and carried out
// on the load's thread while the reader waits: a directive may change how the next lines
// parse, or read a nested file through this load's thread. Where such lines come thick among
// the ballot lines, the waits would cost more than the reader saves: the load's thread then
// reads the rest of the file itself, line by line.
class ChunkedLines {
public:
    ChunkedLines(Election& e, const std::string& path, std::uint64_t fileSize, int threads,
                 LineCarrier& carrier)
        : e_(e),
          path_(path),
          fileSize_(fileSize),
          chunkLines_(e.loadChunkLines > 0 ? static_cast<std::size_t>(e.loadChunkLines)
                                           : BallotChunk::kLines),
          carrier_(carrier),
          layout_(e),
          pool_(threads - 1) {}
    ~ChunkedLines() {
        if (reader_.joinable()) {
            pool_.close();
            reader_.join();
        }
    }
    ChunkedLines(const ChunkedLines&) = delete;
    ChunkedLines& operator=(const ChunkedLines&) = delete;

    // Reads, parses and stores every line of input; the load's status. The reader is
    // joined before it returns; where it cannot start, the lines are read and carried out
    // one by one on this thread.
    LoadStatus run(LineReader& input) {
        input_ = &input;
        const bool ballotsTaken = carrier_.ballotsTaken();
        if (!startWithoutSignals(reader_,
                                 [this, &input, ballotsTaken] { read(input, ballotsTaken); }))
            return readLines(input, carrier_);
        LoadStatus status = kLoadOk;
        storeInOrder(status);
        pool_.close();
        if (reader_.joinable()) reader_.join();
        return status;
    }

private:
    static constexpr std::size_t kMaxPending = 16;
    static constexpr std::size_t kPlainLines = 64;  // taken at a time
    // A line handed over after fewer ballot lines than kSparseHandOvers is a dense one; after
    // kMostDenseHandOvers of them in a row the reader gives the reading back.
    static constexpr std::size_t kSparseHandOvers = 64;
    static constexpr int kMostDenseHandOvers = 256;
    // How many lines ahead the store asks for a ballot's rankings, its stored ballot and its
    // ID's slot in the index.
    static constexpr std::size_t kAhead[3] = {3, 6, 12};

    // The reader's thread: ballot lines go into chunks, comments are passed over, and every
    // other line is handed over in its place. Returns when the load ends.
    void read(LineReader& input, bool ballotsTaken) {
        ReadLine line;
        int number = 1;
        for (;; ++number) {
            // Most lines need none of the reader's care for continuations, damage and line
            // ends, and are taken many at a time where they lie.
            bool ended = false;
            number = takePlainLines(input, number, ballotsTaken, ended);
            if (ended) return;
            line = ReadLine{};
            line.number = number;
            try {
                nextLine(input, line);
                const std::string_view text = line.text;
                if (line.got == LineReader::kLine && !line.damaged) {
                    const bool comment = text.empty() || text.front() == '#';
                    const bool ballot = !comment && text.front() != '.';
                    if (ballot && ballotsTaken && add(text, number, line.consumed)) {
                        if (!handOff()) return;
                        continue;
                    }
                    // A comment changes nothing, nor does a ballot line no rule stores: the
                    // chunks go on.
                    if (comment || (ballot && !ballotsTaken)) {
                        if (pool_.closed()) return;
                        continue;
                    }
                }
            } catch (const std::bad_alloc&) {
                line.got = LineReader::kNoMemory;  // fails like a line there was no room for
            }
            if (!handOver(line, ballotsTaken)) return;
        }
    }
    // The plain lines from number on, as read() takes them, up to the first that is none or
    // is a directive; the number of the line after them. ended when the load ended.
    int takePlainLines(LineReader& input, int number, bool ballotsTaken, bool& ended) {
        LineReader::PlainLine plain[kPlainLines];
        for (;;) {
            const std::size_t n = input.takePlainLines(plain, kPlainLines);
            for (std::size_t i = 0; i < n; ++i) {
                std::string_view text = plain[i].text;
                while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
                if (text.empty() || text.front() == '#' || !ballotsTaken) {
                    if (!text.empty() && text.front() == '.') {
                        input.putBack(plain[i]);
                        return number;
                    }
                    ++number;
                    continue;
                }
                if (text.front() == '.' || !add(text, number, plain[i].consumed)) {
                    input.putBack(plain[i]);  // read again and handed over
                    return number;
                }
                ++number;
                if (!handOff()) {
                    ended = true;
                    return number;
                }
            }
            if (n < kPlainLines) return number;
            if (pool_.closed()) {
                ended = true;
                return number;
            }
        }
    }
    // Takes a ballot line; false when there was no room for it (nothing taken).
    bool add(std::string_view text, int number, std::uint64_t consumed) {
        if (!filling_) {
            try {
                filling_ = pool_.spare();
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        if (!filling_->add(text, number, consumed)) return false;
        ++addedSinceHandOver_;
        return true;
    }
    // Hands a full chunk to the pool, and waits while too many are out. False when the load
    // ended.
    bool handOff() {
        if (!filling_->full(chunkLines_)) return true;
        submit();
        return pool_.waitForRoom(kMaxPending);
    }
    // A line not gathered into a chunk, carried out after every ballot line before it; false
    // when the load ended. ballotsTaken is made what it is after the line.
    bool handOver(const ReadLine& line, bool& ballotsTaken) {
        if (filling_ && !filling_->empty()) submit();
        // Each line handed over costs two waits: where they stand close behind one another
        // among the ballot lines, the rest of the file is read on the load's thread.
        if (addedSinceHandOver_ >= kSparseHandOvers)
            denseHandOvers_ = 0;
        else if (ballotsAdded_)
            ++denseHandOvers_;
        ballotsAdded_ = ballotsAdded_ || addedSinceHandOver_ > 0;
        addedSinceHandOver_ = 0;
        handed_ = line;
        if (denseHandOvers_ >= kMostDenseHandOvers) {
            readOnThere_ = true;
            pool_.handOverLine();
            return false;  // the reader is done with input
        }
        pool_.handOverLine();
        if (!pool_.awaitAnswer()) return false;
        ballotsTaken = ballotsTaken_;
        return true;
    }
    // The layout is the one in force after every line before the chunk: a line that could
    // change it is carried out once the chunks before it are stored, and before the reader
    // reads on.
    void submit() { pool_.submit(std::move(filling_), layout_); }

    // The load's thread: the chunks and the lines handed over, in file order, until the load
    // ends.
    void storeInOrder(LoadStatus& status) {
        for (;;) {
            if (std::unique_ptr<BallotChunk> chunk = pool_.takeNext()) {
                const bool goOn = store(*chunk, status);
                pool_.giveBack(std::move(chunk));
                if (!goOn) return;
                continue;
            }
            const bool goOn = carrier_.carryOut(handed_, status);
            if (readOnThere_) {
                reader_.join();
                if (goOn) status = readLines(*input_, carrier_, handed_.number + 1);
                return;
            }
            if (goOn) {
                // What the line changed holds for the chunks after it.
                layout_ = BallotLineLayout(e_);
                ballotsTaken_ = carrier_.ballotsTaken();
            }
            pool_.answerLine(goOn);
            if (!goOn) return;
        }
    }
    bool store(const BallotChunk& chunk, LoadStatus& status) {
        const std::size_t parsed = chunk.parses.size();
        const std::string_view word = chunk.badWord.view();  // the refused line's, if any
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
                                               parse->rankingCount, word, word_);
                operatorStop = stepProgress(e_, line.consumed, fileSize_);
            } catch (const std::bad_alloc&) {
                status = kLoadNoMemory;
            }
            if (status != kLoadOk) {
                reportEndingLine(e_, path_, line.number, line.textIn(chunk.text), status, word_);
                return false;
            }
            if (operatorStop) {
                reportStop(e_, status);
                return false;
            }
        }
        return true;
    }

    Election& e_;
    const std::string& path_;
    std::uint64_t fileSize_;
    std::size_t chunkLines_;
    LineCarrier& carrier_;
    // Before the pool: the workers still parsing when the load ends are done with it before
    // it goes.
    BallotLineLayout layout_;
    BallotLinePool pool_;
    std::unique_ptr<BallotChunk> filling_;  // the reader's
    String word_;
    ReadLine handed_;  // the line handed over, while the reader waits
    // Set with the last line handed over: the load's thread reads the lines after it.
    bool readOnThere_ = false;
    LineReader* input_ = nullptr;
    // The reader's: the ballot lines gathered since the line handed over last, whether any
    // was, and the dense lines handed over in a row.
    std::size_t addedSinceHandOver_ = 0;
    bool ballotsAdded_ = false;
    int denseHandOvers_ = 0;
    bool ballotsTaken_ = true;
    std::thread reader_;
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

    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    LineCarrier carrier(*this, path, fileSize);
    std::unique_ptr<ChunkedLines> chunked;
    if (const int threads = loadThreadsFor(*this, fileSize); threads > 1) {
        try {
            chunked = std::make_unique<ChunkedLines>(*this, path, fileSize, threads, carrier);
        } catch (const std::bad_alloc&) {
            // read on this thread alone
        }
    }
    const LoadStatus status = chunked ? chunked->run(input) : readLines(input, carrier);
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
