// LineReader: the logical lines of one election file, read in large blocks, with continuation
// lines joined, a leading byte-order mark skipped and the memory of a line bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/DigestWorker.h"
#include "foundation/Sha256.h"

// Where the reader takes its bytes and the memory for a long line. Empty members mean
// read(2) and realloc; tests hand in failing ones to show what a read error or a full memory
// does to a load.
struct FileSource {
    // As read(2): the number of bytes read, 0 at the end of the file, -1 with errno set.
    std::function<long(int fd, char* buffer, std::size_t size)> read;
    // As realloc: nullptr when there is no memory, the old block then being kept. The blocks
    // are given back with free.
    std::function<void*(void* block, std::size_t size)> reallocate;
};

class LineReader {
public:
    enum Result {
        kLine,       // line() holds the next logical line
        kEnd,        // the file has no more lines
        kReadError,  // reading failed (errorNumber() says why); the file is not read on
        kNoMemory,   // a line did not fit into the memory there was
        kTooLong,    // a logical line is longer than the limit; line() holds its start
    };

    // No election file holds a line anywhere near this long; a longer one is refused rather
    // than held (a file without line ends would otherwise be held whole).
    static constexpr std::size_t kMaxLineLength = std::size_t{16} << 20;
    // The block a file is read in: as large as the file, within these bounds (a small
    // included file takes little memory while the files around it wait).
    static constexpr std::size_t kMinBlockSize = 4096;
    static constexpr std::size_t kMaxBlockSize = std::size_t{256} << 10;

    // A file of this size or more is hashed on a thread of its own, in blocks of
    // kDigestBlockSize, while its lines are read; a smaller one as it is read.
    static constexpr std::size_t kThreadedDigestSize = std::size_t{4} << 20;
    static constexpr std::size_t kDigestBlockSize = std::size_t{1} << 20;

    // Takes over fd, an open file of fileSize bytes (a guess: any other size reads the same),
    // and closes it when destroyed.
    LineReader(int fd, std::size_t fileSize, FileSource source,
               std::size_t maxLineLength = kMaxLineLength,
               std::size_t threadedDigestSize = kThreadedDigestSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Reads the next logical line: a physical line ends at a line feed (a carriage return
    // before it is dropped) or at the end of the file; while the line ends in a backslash,
    // the backslash becomes a blank and the next physical line, without its leading blanks,
    // is joined on. A UTF-8 byte-order mark at the start of the file is skipped.
    Result next();

    // A line that needs none of next()'s care, as takePlainLines hands it out.
    struct PlainLine {
        std::string_view text;       // without its line end; not ended by a NUL byte
        std::uint64_t consumed = 0;  // what consumed() says once it is taken
    };
    // Takes, as next() would return them one by one, up to most of the physical lines that
    // follow: each ends in a line feed within the bytes read so far, holds no NUL byte and
    // no carriage return but that of a CR LF, and does not end in a backslash. Returns how
    // many lines went into lines; fewer than most when the next line is not such a line or
    // not read whole yet (next() then reads it). None before the first call of next() or
    // after a failure. The texts are valid until the next call of next().
    std::size_t takePlainLines(PlainLine* lines, std::size_t most);
    // Gives back line, one of those taken by the latest takePlainLines, and every line after
    // it: next() reads on from line.
    void putBack(const PlainLine& line);

    // The latest logical line, ended by a NUL byte; valid until the next call of next().
    std::string_view line() const { return line_; }
    // True when a physical line of the latest logical line holds a NUL byte, or a carriage
    // return that is followed by something other than carriage returns.
    bool damaged() const { return damaged_; }
    // errno of the failed read after kReadError.
    int errorNumber() const { return error_; }
    // The SHA-256 of every byte read from the file so far: of the whole file once next()
    // returned kEnd. Starts afresh after the call.
    std::string digest();
    // Bytes of the file taken up by the lines read so far (for the progress window).
    std::uint64_t consumed() const { return bytesRead_ - (end_ - begin_); }

private:
    // The next physical line, in the block or, when it did not fit there, appended to the
    // joined buffer after its first joinedLength_ bytes (tail_ of them); sets physical_ and
    // inJoined_.
    Result readPhysical();
    Result fill();  // reads more bytes after the block's data
    // The first line feed in block_[from, end_), or nullptr; sets odd where a NUL byte or a
    // carriage return other than that of a CR LF may lie before it (or before end_).
    const char* findLineFeed(std::size_t from, bool& odd);
    void hash(const char* bytes, std::size_t size);  // adds bytes read to the digest
    bool reserve(std::size_t length);                // room for length bytes and a NUL in joined_
    Result appendToJoined(std::string_view text);
    void markDamage(std::string_view physical);

    int fd_;
    FileSource source_;
    std::size_t maxLineLength_;
    std::size_t blockSize_;
    char* block_ = nullptr;  // blockSize_ bytes and one for a NUL after a last line
    std::size_t begin_ = 0;  // the unread data is block_[begin_, end_)
    std::size_t end_ = 0;
    // The line feeds of block_[feedsAt_, feedsEnd_) as bits, found 64 bytes at a time: most
    // lines are shorter than that, and one look serves several of them. odds_ marks the NUL
    // bytes and carriage returns: a line without any needs no look for damage.
    std::uint64_t feeds_ = 0;
    std::uint64_t odds_ = 0;
    std::size_t feedsAt_ = 0;
    std::size_t feedsEnd_ = 0;
    bool atEnd_ = false;
    bool startChecked_ = false;  // the byte-order mark check is done
    char* joined_ = nullptr;     // lines joined, or longer than the block
    std::size_t joinedCapacity_ = 0;
    std::size_t joinedLength_ = 0;  // bytes of the logical line built so far
    std::size_t tail_ = 0;          // bytes of the physical line being read, behind them
    std::string_view physical_;
    bool physicalClean_ = false;  // physical_ holds neither a NUL byte nor a carriage return
    bool inJoined_ = false;
    std::string_view line_;
    bool damaged_ = false;
    int error_ = 0;
    std::uint64_t bytesRead_ = 0;  // from the file, into the block
    Result failure_ = kLine;       // after a failure every further call returns it again
    Sha256 digest_;                // of the bytes read, as they are read
    // With a digest thread: the bytes read and not yet handed to it. The worker is declared
    // after digest_, so it ends, every block hashed, before the sum goes.
    std::string digestBlock_;
    std::unique_ptr<DigestWorker> digestWorker_;
};
