// LineReader: block reading, physical lines, continuation joining and the line memory bound.
#include "election/LineReader.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/String.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

#if defined(__SSE2__)
constexpr std::size_t kFeedWindow = 64;

// Bit i of feeds is set where bytes[i] is a line feed, of odds where it is a NUL byte or a
// carriage return (what can make a line damaged).
void lookAtWindow(const char* bytes, std::uint64_t& feeds, std::uint64_t& odds) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    feeds = odds = 0;
    for (std::size_t i = 0; i < kFeedWindow; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto f = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto o = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul))));
        feeds |= std::uint64_t{f} << i;
        odds |= std::uint64_t{o} << i;
    }
}
#endif

}  // namespace

LineReader::LineReader(int fd, std::size_t fileSize, FileSource source, std::size_t maxLineLength,
                       std::size_t threadedDigestSize)
    : fd_(fd),
      source_(std::move(source)),
      maxLineLength_(maxLineLength),
      blockSize_(std::clamp(fileSize, kMinBlockSize, kMaxBlockSize)) {
    // The hash of a large file takes about as long as parsing its lines: on a thread of its
    // own it is ready by the time they are read.
    if (fileSize >= threadedDigestSize) digestWorker_ = std::make_unique<DigestWorker>();
    if (!source_.read)
        source_.read = [](int f, char* buffer, std::size_t size) {
            return static_cast<long>(::read(f, buffer, size));
        };
    if (!source_.reallocate)
        source_.reallocate = [](void* block, std::size_t size) {
            return std::realloc(block, size);
        };
    block_ = static_cast<char*>(source_.reallocate(nullptr, blockSize_ + 1));
}

LineReader::~LineReader() {
    std::free(block_);
    std::free(joined_);
    if (fd_ >= 0) ::close(fd_);
}

const char* LineReader::findLineFeed(std::size_t from, bool& odd) {
#if defined(__SSE2__)
    while (from + kFeedWindow <= end_) {
        if (from < feedsAt_ || from >= feedsEnd_) {
            feedsAt_ = from;
            feedsEnd_ = from + kFeedWindow;
            lookAtWindow(block_ + from, feeds_, odds_);
        }
        const std::size_t shift = from - feedsAt_;
        const std::uint64_t odds = odds_ >> shift;
        if (const std::uint64_t feeds = feeds_ >> shift; feeds != 0) {
            const int at = __builtin_ctzll(feeds);
            std::uint64_t before = (std::uint64_t{1} << at) - 1;
            // The carriage return of a CR LF line end is none of the line.
            if (at > 0 && block_[from + at - 1] == '\r') before >>= 1;
            if ((odds & before) != 0) odd = true;
            return block_ + from + at;
        }
        if (odds != 0) odd = true;
        from = feedsEnd_;
    }
#endif
    // The last bytes of the data, where the window would read past them: not looked at.
    odd = true;
    return from < end_ ? static_cast<const char*>(std::memchr(block_ + from, '\n', end_ - from))
                       : nullptr;
}

std::size_t LineReader::takePlainLines(PlainLine* lines, std::size_t most) {
    std::size_t taken = 0;
#if defined(__SSE2__)
    if (failure_ != kLine || !startChecked_ || block_ == nullptr) return 0;
    // Windows of kFeedWindow bytes from begin_ on; start is that of the line being looked
    // at, odd says a NUL byte or a carriage return lies in it before the window.
    std::size_t start = begin_;
    bool odd = false;
    for (std::size_t base = begin_; taken < most && base + kFeedWindow <= end_;
         base += kFeedWindow) {
        std::uint64_t feeds = 0;
        std::uint64_t odds = 0;
        lookAtWindow(block_ + base, feeds, odds);
        while (feeds != 0 && taken < most) {
            const int at = __builtin_ctzll(feeds);
            const std::size_t lf = base + static_cast<std::size_t>(at);
            // The odd bytes of the line in this window, before its line feed.
            const std::size_t from = start > base ? start - base : 0;
            std::uint64_t inLine = (std::uint64_t{1} << at) - 1;
            inLine &= ~std::uint64_t{0} << from;
            std::size_t length = lf - start;
            if (length > 0 && block_[lf - 1] == '\r') {
                // The carriage return of a CR LF is none of the line; one in the window
                // before is left to next().
                if (at == 0)
                    odd = true;
                else
                    inLine &= ~(std::uint64_t{1} << (at - 1));
                --length;
            }
            if (odd || (odds & inLine) != 0) break;
            if (length > 0 && block_[start + length - 1] == '\\') break;
            lines[taken].text = std::string_view(block_ + start, length);
            lines[taken].consumed = bytesRead_ - (end_ - (lf + 1));
            ++taken;
            start = lf + 1;
            begin_ = start;
            feeds &= feeds - 1;
        }
        if (feeds != 0) break;  // a line next() must read, or enough taken
        // What the window holds of the line after its last line feed.
        const std::size_t from = start > base ? start - base : 0;
        if (from < kFeedWindow && (odds & (~std::uint64_t{0} << from)) != 0) odd = true;
    }
#else
    (void)lines;
    (void)most;
#endif
    return taken;
}

void LineReader::putBack(const PlainLine& line) {
    begin_ = static_cast<std::size_t>(line.text.data() - block_);
}

LineReader::Result LineReader::fill() {
    feedsAt_ = feedsEnd_ = 0;  // the data moves, and more comes behind it
    if (begin_ > 0) {          // the unread rest moves to the front, making room behind it
        std::memmove(block_, block_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        const long n = source_.read(fd_, block_ + end_, blockSize_ - end_);
        if (n > 0) {
            hash(block_ + end_, static_cast<std::size_t>(n));
            end_ += static_cast<std::size_t>(n);
            bytesRead_ += static_cast<std::uint64_t>(n);
            return kLine;
        }
        if (n == 0) {
            atEnd_ = true;
            return kLine;
        }
        if (errno == EINTR) continue;
        // Whatever the error, the rest of the file is unknown: taking it for the end would
        // lose the ballots after it without a word.
        error_ = errno;
        return kReadError;
    }
}

void LineReader::hash(const char* bytes, std::size_t size) {
    if (!digestWorker_) {
        digest_.update(bytes, size);
        return;
    }
    // The bytes are copied as read: the block is written to (line ends) before the worker
    // could reach them.
    if (digestBlock_.capacity() < kDigestBlockSize + blockSize_)
        digestBlock_.reserve(kDigestBlockSize + blockSize_);
    digestBlock_.append(bytes, size);
    if (digestBlock_.size() >= kDigestBlockSize)
        digestBlock_ = digestWorker_->add(digest_, std::move(digestBlock_));
}

std::string LineReader::digest() {
    if (digestWorker_) {
        if (!digestBlock_.empty())
            digestBlock_ = digestWorker_->add(digest_, std::move(digestBlock_));
        digestWorker_->wait();
    }
    return digest_.hexDigest();
}

bool LineReader::reserve(std::size_t length) {
    if (length + 1 <= joinedCapacity_) return true;
    // Growing by half keeps a line within about one and a half times its length.
    std::size_t wanted = joinedCapacity_ + joinedCapacity_ / 2;
    if (wanted < length + 1) wanted = length + 1;
    if (wanted < 4096) wanted = 4096;
    if (wanted > maxLineLength_ + 1) wanted = maxLineLength_ + 1;
    if (wanted < length + 1) return false;
    void* grown = source_.reallocate(joined_, wanted);
    if (grown == nullptr) return false;
    joined_ = static_cast<char*>(grown);
    joinedCapacity_ = wanted;
    return true;
}

LineReader::Result LineReader::appendToJoined(std::string_view text) {
    const std::size_t at = joinedLength_ + tail_;
    if (text.size() > maxLineLength_ - at) return kTooLong;
    if (!reserve(at + text.size())) return kNoMemory;
    std::memcpy(joined_ + at, text.data(), text.size());
    tail_ += text.size();
    joined_[at + text.size()] = '\0';
    return kLine;
}

LineReader::Result LineReader::readPhysical() {
    inJoined_ = false;
    tail_ = 0;
    std::size_t scanned = 0;  // bytes after begin_ known to hold no line feed
    bool odd = false;         // a NUL byte or a carriage return may lie in them
    for (;;) {
        const std::size_t from = begin_ + scanned;
        const char* lf = findLineFeed(from, odd);
        if (lf != nullptr || atEnd_) {
            const std::size_t stop = lf != nullptr ? static_cast<std::size_t>(lf - block_) : end_;
            if (lf == nullptr && stop == begin_ && !inJoined_) return kEnd;
            std::string_view piece(block_ + begin_, stop - begin_);
            begin_ = lf != nullptr ? stop + 1 : stop;
            if (!inJoined_) {
                // The whole line lies in the block: it is handed out where it is.
                std::size_t length = piece.size();
                if (length > 0 && piece[length - 1] == '\r') --length;
                block_[(piece.data() - block_) + length] = '\0';
                physical_ = std::string_view(piece.data(), length);
                physicalClean_ = !odd;
                return kLine;
            }
            if (Result r = appendToJoined(piece); r != kLine) return r;
            if (tail_ > 0 && joined_[joinedLength_ + tail_ - 1] == '\r') {
                --tail_;
                joined_[joinedLength_ + tail_] = '\0';
            }
            physical_ = std::string_view(joined_ + joinedLength_, tail_);
            physicalClean_ = false;
            return kLine;
        }
        if (end_ - begin_ == blockSize_) {
            // A line longer than the block: what there is of it moves out of the way.
            if (Result r = appendToJoined(std::string_view(block_ + begin_, end_ - begin_));
                r != kLine)
                return r;
            inJoined_ = true;
            begin_ = end_ = 0;
            scanned = 0;
        } else {
            scanned = end_ - begin_;
        }
        if (Result r = fill(); r != kLine) return r;
    }
}

void LineReader::markDamage(std::string_view physical) {
    if (physical.find('\0') != std::string_view::npos) damaged_ = true;
    const std::size_t cr = physical.find('\r');
    if (cr != std::string_view::npos &&
        physical.find_first_not_of('\r', cr) != std::string_view::npos)
        damaged_ = true;
}

LineReader::Result LineReader::next() {
    line_ = {};
    damaged_ = false;
    if (failure_ != kLine) return failure_;
    auto fail = [this](Result r) {
        failure_ = r;
        // A refused line shows what there is of it.
        if (r == kTooLong && joined_ != nullptr)
            line_ = std::string_view(joined_, std::strlen(joined_));
        return r;
    };
    if (block_ == nullptr) return fail(kNoMemory);
    if (!startChecked_) {
        // A byte-order mark is no part of the first line: an editor may put one in front.
        while (end_ - begin_ < 3 && !atEnd_)
            if (Result r = fill(); r != kLine) return fail(r);
        if (end_ - begin_ >= 3 && std::memcmp(block_ + begin_, kByteOrderMark, 3) == 0) begin_ += 3;
        startChecked_ = true;
    }
    joinedLength_ = 0;
    Result r = readPhysical();
    if (r == kEnd) return kEnd;
    if (r != kLine) return fail(r);
    if (!physicalClean_) markDamage(physical_);
    if (physical_.empty() || physical_.back() != '\\') {
        line_ = physical_;
        return kLine;
    }
    // A continued line is built in the joined buffer, each piece copied once.
    if (!inJoined_) {
        if (Result a = appendToJoined(physical_); a != kLine) return fail(a);
    }
    joinedLength_ += tail_;
    tail_ = 0;
    while (joinedLength_ > 0 && joined_[joinedLength_ - 1] == '\\') {
        joined_[joinedLength_ - 1] = ' ';
        r = readPhysical();
        if (r == kEnd) break;
        if (r != kLine) return fail(r);
        if (!physicalClean_) markDamage(physical_);
        std::size_t blanks = 0;
        while (blanks < physical_.size() && isBlank(physical_[blanks])) ++blanks;
        std::string_view rest = physical_.substr(blanks);
        if (inJoined_) {
            std::memmove(joined_ + joinedLength_, rest.data(), rest.size());
            joinedLength_ += rest.size();
            tail_ = 0;
        } else {
            if (Result a = appendToJoined(rest); a != kLine) return fail(a);
            joinedLength_ += tail_;
            tail_ = 0;
        }
    }
    joined_[joinedLength_] = '\0';
    line_ = std::string_view(joined_, joinedLength_);
    return kLine;
}
