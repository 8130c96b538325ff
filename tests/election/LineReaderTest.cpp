// The line reader on its own: lines across block boundaries and short reads, continuation
// lines, the byte-order mark, read errors (a real one from a folder and injected ones), memory
// that runs out, the line length limit and the memory a long line takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "election/LineReader.h"
#include "support/Golden.h"

namespace {

// The bytes of a file, read back through a LineReader.
class ReadFixture {
public:
    explicit ReadFixture(const std::string& bytes) : path_(dir_.path() / "lines.in") {
        golden::writeFile(path_, bytes);
        size_ = bytes.size();
    }
    LineReader open(FileSource source = {}, std::size_t maxLine = LineReader::kMaxLineLength,
                    std::size_t threadedDigestSize = LineReader::kThreadedDigestSize) {
        int fd = ::open(path_.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        return LineReader(fd, size_, std::move(source), maxLine, threadedDigestSize);
    }

private:
    golden::TempDir dir_;
    std::filesystem::path path_;
    std::size_t size_ = 0;
};

// Every logical line, a "!" in front of a damaged one, until the end or a failure.
std::vector<std::string> allLines(LineReader& reader, LineReader::Result* last = nullptr) {
    std::vector<std::string> out;
    LineReader::Result r;
    while ((r = reader.next()) == LineReader::kLine) {
        EXPECT_EQ(reader.line().data()[reader.line().size()], '\0');
        out.push_back((reader.damaged() ? "!" : "") + std::string(reader.line()));
    }
    if (last != nullptr) *last = r;
    return out;
}

// A read that hands out at most limit bytes at a time.
FileSource shortReads(std::size_t limit) {
    FileSource s;
    s.read = [limit](int fd, char* buffer, std::size_t size) {
        return static_cast<long>(::read(fd, buffer, std::min(size, limit)));
    };
    return s;
}

// Every line with what consumed() says after it, a "!" in front of a damaged one, until the
// end or a failure: read by next() alone when most is 0, and otherwise with every line that
// takePlainLines hands out taken from it, most at a time, the second half of each take given
// back to be read again.
std::vector<std::string> linesAndConsumed(LineReader& reader, std::size_t most) {
    std::vector<std::string> out;
    std::vector<LineReader::PlainLine> plain(most);
    for (;;) {
        if (most > 0 && !out.empty()) {
            std::size_t n = reader.takePlainLines(plain.data(), most);
            EXPECT_LE(n, most);
            if (n >= 2) {
                reader.putBack(plain[n / 2]);
                n /= 2;
            }
            for (std::size_t i = 0; i < n; ++i)
                out.push_back(std::string(plain[i].text) + "@" + std::to_string(plain[i].consumed));
            if (n > 0) {
                EXPECT_EQ(reader.consumed(), plain[n - 1].consumed);
                continue;
            }
        }
        const LineReader::Result r = reader.next();
        if (r != LineReader::kLine) {
            out.push_back("result " + std::to_string(r));
            return out;
        }
        out.push_back((reader.damaged() ? "!" : "") + std::string(reader.line()) + "@" +
                      std::to_string(reader.consumed()));
    }
}

// The lines of a file, read in pieces of limit bytes, are the same whether the plain ones
// are taken many at a time or not.
void expectPlainLinesAgree(const std::string& bytes, std::size_t limit) {
    ReadFixture f(bytes);
    LineReader alone = f.open(shortReads(limit));
    const std::vector<std::string> want = linesAndConsumed(alone, 0);
    for (std::size_t most : {1u, 3u, 64u}) {
        SCOPED_TRACE("taking " + std::to_string(most) + " at a time");
        LineReader reader = f.open(shortReads(limit));
        EXPECT_EQ(linesAndConsumed(reader, most), want);
    }
}

// The file reads as want in pieces of each of the limits, with the plain lines taken many at
// a time or not.
void expectReadInPiecesAs(const std::string& bytes, const std::vector<std::string>& want,
                          std::initializer_list<std::size_t> limits) {
    for (std::size_t limit : limits) {
        SCOPED_TRACE(limit);
        ReadFixture f(bytes);
        LineReader reader = f.open(shortReads(limit));
        EXPECT_EQ(allLines(reader), want);
        expectPlainLinesAgree(bytes, limit);
    }
}

TEST(LineReader, LinesEndsAndContinuations) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"Empty", "", {}},
        {"LastLineWithoutLineEnd", "a\nb", {"a", "b"}},
        {"CrLf", "a\r\nb\r\n", {"a", "b"}},
        {"OnlyOneCrIsDropped", "a\r\r\n", {"a\r"}},
        {"EmptyLines", "\n\n", {"", ""}},
        {"Continuation", "1) A, \\\n   B\n2) B\n", {"1) A,  B", "2) B"}},
        {"ContinuationOnTheLastLine", "1) A\\", {"1) A "}},
        {"ContinuationOfAnEmptyLine", "x\\\n\nlast\n", {"x ", "last"}},
        {"ContinuationThatContinues", "a\\\n\t\\\nb\n", {"a  b"}},
        {"ContinuationWithCrLf", "a \\\r\n  b\r\n", {"a  b"}},
        {"NulIsDamage", std::string("a\0b\nc\n", 6), {std::string("!a\0b", 4), "c"}},
        {"InnerCrIsDamage", "a\rb\nc\n", {"!a\rb", "c"}},
        {"DamageInAContinuation", "a\\\n\rb\nc\n", {"!a b", "c"}},
        {"ByteOrderMark", "\xEF\xBB\xBF.ELECT 2\n1) A\n", {".ELECT 2", "1) A"}},
        {"ByteOrderMarkAlone", "\xEF\xBB\xBF", {}},
        {"ByteOrderMarkOnlyAtTheStart", "x\n\xEF\xBB\xBFy\n", {"x", "\xEF\xBB\xBFy"}},
        {"HalfAByteOrderMark", "\xEF\xBBx\n", {"\xEF\xBBx"}},
    };
    for (const Case& c : cases) {
        for (std::size_t limit : {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}}) {
            SCOPED_TRACE(std::string(c.name) + " read " + std::to_string(limit) + " at a time");
            ReadFixture f(c.bytes);
            LineReader reader = f.open(shortReads(limit));
            LineReader::Result last;
            EXPECT_EQ(allLines(reader, &last), c.want);
            EXPECT_EQ(last, LineReader::kEnd);
            expectPlainLinesAgree(c.bytes, limit);
        }
    }
}

// Lines of every length around the block size, joined and not, read whole and in odd pieces.
TEST(LineReader, LinesAcrossBlockBoundaries) {
    std::string bytes;
    std::vector<std::string> want;
    for (std::size_t n : {1u, 4095u, 4096u, 4097u, 9000u, 300000u, 3u, 262144u, 262145u, 7u}) {
        std::string line(n, static_cast<char>('a' + n % 26));
        bytes += line + "\n";
        want.push_back(line);
        bytes += line + "\\\n  " + line + "\r\n";
        want.push_back(line + " " + line);
    }
    expectReadInPiecesAs(bytes, want, {std::size_t{1} << 20, 4093, 65537});
}

// Short lines are found a window of bytes at a time, with the NUL bytes and carriage returns
// that damage a line: lines of every length up to beyond two windows, each start at another
// place in a window, ended by LF or CR LF, some with a NUL byte or a carriage return inside or
// carriage returns at the end, the last without a line end, read whole and in pieces around
// the window's size.
TEST(LineReader, ShortLinesOfEveryLengthAndPlace) {
    std::string bytes;
    std::vector<std::string> want;
    for (std::size_t n = 0; n <= 140; ++n) {
        std::string line(n, static_cast<char>('a' + n % 26));
        for (std::size_t i = 0; i < n; i += 11) line[i] = ' ';  // blanks stay in the line
        bool damaged = false;
        if (n >= 2 && n % 5 == 1) {
            line[n / 2] = '\r';  // with more after it
            damaged = true;
        } else if (n >= 1 && n % 5 == 2) {
            line[n > 3 ? n - 1 - n % 3 : 0] = '\0';
            damaged = true;
        } else if (n >= 1 && n % 5 == 3) {
            line[n - 1] = '\r';  // before the CR LF: kept, and no damage
        }
        bytes += line + (n % 3 == 0 || n % 5 == 3 ? "\r\n" : "\n");
        want.push_back((damaged ? "!" : "") + line);
    }
    bytes += "no line end";
    want.push_back("no line end");
    expectReadInPiecesAs(bytes, want, {std::size_t{1} << 20, 1, 63, 64, 65, 200});
}

// Plain lines are taken up to the first line that needs next(): one continued, damaged, or
// with a carriage return kept; next() then reads that line as it reads it alone.
TEST(LineReader, PlainLinesAreTakenUpToTheFirstThatNeedsCare) {
    struct Case {
        const char* name;
        std::string stop;  // the line after 60 plain ones, and what next() makes of it
        std::string want;
    };
    const Case cases[] = {
        {"Continued", "9) A, \\\n  B\n", "9) A,  B"},
        {"ContinuedWithCrLf", "9) A \\\r\n B\r\n", "9) A  B"},
        {"InnerCarriageReturn", "9) A\rB\n", "!9) A\rB"},
        {"NulByte", std::string("9) A\0B\n", 7), std::string("!9) A\0B", 7)},
        {"CarriageReturnKept", "9) A\r\r\n", "9) A\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "first\n";
        for (int i = 0; i < 60; ++i) bytes += i % 2 == 0 ? "1) A, B\n" : " # c\r\n";
        bytes += c.stop + std::string(200, '#') + "\n";
        ReadFixture f(bytes);
        LineReader reader = f.open();
        ASSERT_EQ(reader.next(), LineReader::kLine);
        EXPECT_EQ(reader.line(), "first");
        std::vector<LineReader::PlainLine> plain(7);
        std::size_t taken = 0;
        while (std::size_t n = reader.takePlainLines(plain.data(), plain.size())) {
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_EQ(plain[i].text, (taken + i) % 2 == 0 ? "1) A, B" : " # c");
            taken += n;
        }
        EXPECT_EQ(taken, 60u);
        ASSERT_EQ(reader.next(), LineReader::kLine);
        EXPECT_EQ((reader.damaged() ? "!" : "") + std::string(reader.line()), c.want);
        expectPlainLinesAgree(bytes, 1u << 20);
        expectPlainLinesAgree(bytes, 61);
    }
}

// The digest is that of the file's bytes, whether it is taken as the file is read or on a
// thread of its own (in blocks of a mebibyte, the last one short), with whole and short reads.
TEST(LineReader, TheDigestIsTheSameOnAThreadOfItsOwn) {
    const std::size_t sizes[] = {0, 5, LineReader::kDigestBlockSize - 3,
                                 LineReader::kDigestBlockSize,
                                 2 * LineReader::kDigestBlockSize + 4099};
    for (std::size_t size : sizes) {
        std::string bytes;
        for (std::size_t i = 0; bytes.size() < size; ++i)
            bytes += std::to_string(i * 7919 % 100003) + ") A, B\r\n";
        bytes.resize(size);
        Sha256 direct;
        direct.update(bytes.data(), bytes.size());
        const std::string want = direct.hexDigest();
        ReadFixture f(bytes);
        for (std::size_t limit : {std::size_t{1} << 20, std::size_t{70001}}) {
            for (std::size_t threadedFrom : {std::size_t{0}, LineReader::kThreadedDigestSize}) {
                SCOPED_TRACE(std::to_string(size) + " bytes, reads of " + std::to_string(limit) +
                             (threadedFrom == 0 ? ", on a thread" : ", as read"));
                LineReader reader =
                    f.open(shortReads(limit), LineReader::kMaxLineLength, threadedFrom);
                (void)allLines(reader);
                EXPECT_EQ(reader.digest(), want);
            }
        }
    }
}

// 800,000 physical lines joined into one are joined in one pass.
TEST(LineReader, EightHundredThousandJoinedLines) {
    std::string bytes;
    for (int i = 0; i < 800000; ++i) bytes += "# c\\\n";
    bytes += "end\nnext\n";
    ReadFixture f(bytes);
    LineReader reader = f.open();
    ASSERT_EQ(reader.next(), LineReader::kLine);
    std::string line(reader.line());
    EXPECT_EQ(line.size(), 800000u * 4 + 3);
    EXPECT_EQ(line.substr(0, 8), "# c # c ");
    EXPECT_EQ(line.substr(line.size() - 7), "# c end");
    ASSERT_EQ(reader.next(), LineReader::kLine);
    EXPECT_EQ(reader.line(), "next");
    EXPECT_EQ(reader.next(), LineReader::kEnd);
}

// Reading a folder fails in the system's read: a read error, never an end of file.
TEST(LineReader, AFolderIsAReadError) {
    golden::TempDir dir;
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    LineReader reader(fd, 0, {});
    EXPECT_EQ(reader.next(), LineReader::kReadError);
    EXPECT_EQ(reader.errorNumber(), EISDIR);
}

TEST(LineReader, AReadErrorEndsTheReadingAndStays) {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += std::to_string(i) + ") A\n";
    ReadFixture f(bytes);
    int calls = 0;
    FileSource source;
    source.read = [&calls](int fd, char* buffer, std::size_t size) -> long {
        if (++calls == 3) {
            errno = EIO;
            return -1;
        }
        return static_cast<long>(::read(fd, buffer, std::min<std::size_t>(size, 4096)));
    };
    LineReader reader = f.open(source);
    LineReader::Result last;
    std::vector<std::string> lines = allLines(reader, &last);
    EXPECT_EQ(last, LineReader::kReadError);
    EXPECT_EQ(reader.errorNumber(), EIO);
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), 3000u);
    EXPECT_EQ(lines.front(), "0) A");
    EXPECT_EQ(reader.next(), LineReader::kReadError);  // never taken for the end later
}

TEST(LineReader, AnInterruptedReadIsRepeated) {
    ReadFixture f("1) A\n2) B\n");
    bool interrupted = false;
    FileSource source;
    source.read = [&interrupted](int fd, char* buffer, std::size_t size) -> long {
        if (!interrupted) {
            interrupted = true;
            errno = EINTR;
            return -1;
        }
        return static_cast<long>(::read(fd, buffer, size));
    };
    LineReader reader = f.open(source);
    EXPECT_EQ(allLines(reader), (std::vector<std::string>{"1) A", "2) B"}));
}

// Memory for a line that does not fit: the reader says so, and nothing is thrown.
TEST(LineReader, MemoryThatRunsOut) {
    const std::string longLine(2 << 20, 'x');
    ReadFixture f("short\n" + longLine + "\nafter\n");
    FileSource source;
    source.reallocate = [](void* block, std::size_t size) {
        return size > (1u << 20) ? nullptr : std::realloc(block, size);
    };
    LineReader reader = f.open(source);
    ASSERT_EQ(reader.next(), LineReader::kLine);
    EXPECT_EQ(reader.line(), "short");
    EXPECT_EQ(reader.next(), LineReader::kNoMemory);
    EXPECT_EQ(reader.next(), LineReader::kNoMemory);
}

TEST(LineReader, ALineLongerThanTheLimitIsRefusedWithItsStart) {
    for (const char* joined : {"", "\\\n"}) {
        SCOPED_TRACE(*joined ? "joined" : "one physical line");
        std::string start = "1) A, B, " + std::string(joined);
        ReadFixture f("ok\n" + start + std::string(3 << 20, 'y') + "\n");
        LineReader reader = f.open({}, 1 << 20);
        ASSERT_EQ(reader.next(), LineReader::kLine);
        EXPECT_EQ(reader.next(), LineReader::kTooLong);
        EXPECT_EQ(std::string(reader.line().substr(0, 8)), "1) A, B,");
        EXPECT_LE(reader.line().size(), std::size_t{1} << 20);
    }
}

// A long line is held in one buffer that grows by half: never more than twice its length.
TEST(LineReader, ALongLineTakesAtMostTwiceItsLength) {
    for (const char* joined : {"", "\\\n"}) {
        SCOPED_TRACE(*joined ? "joined" : "one physical line");
        const std::size_t half = 5 << 20;
        ReadFixture f(std::string(half, 'p') + joined + std::string(half, 'q') + "\n");
        std::size_t largest = 0;
        FileSource source;
        source.reallocate = [&largest](void* block, std::size_t size) {
            largest = std::max(largest, size);
            return std::realloc(block, size);
        };
        LineReader reader = f.open(source);
        ASSERT_EQ(reader.next(), LineReader::kLine);
        const std::size_t length = reader.line().size();
        EXPECT_GE(length, 2 * half);
        EXPECT_LE(largest, 2 * length);
    }
}

}  // namespace
