// BallotFileInput: reading a ballot file in pieces while its digest is taken.
#include "election/formats/BallotFileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kPieceSize = 1 << 20;
}

BallotFileInput::~BallotFileInput() {
    if (helper_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        helper_.join();
    }
    if (fd_ >= 0) ::close(fd_);
}

bool BallotFileInput::open(const std::string& path, FileSource source) {
    // A folder holds no ballots, and a pipe or a device could keep the reader waiting: the
    // open file itself is asked what it is.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) return false;
    fd_ = fd;
    source_ = std::move(source);
    for (Piece& p : pieces_) p.bytes.resize(kPieceSize);
    helper_ = std::thread([this] { readAhead(); });
    return true;
}

void BallotFileInput::openText(std::string_view text, std::size_t pieceSize) {
    text_ = text;
    textGiven_ = true;
    textPiece_ = pieceSize;
}

// The helper thread: reads the pieces in turn into whichever of the two the reader does not
// hold, and adds each to the digest, so that the file is hashed in the order of its bytes.
void BallotFileInput::readAhead() {
    for (int w = 0;; w ^= 1) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !pieces_[w].full; });
            if (stop_) return;
        }
        Piece& piece = pieces_[w];
        long got = 0;
        do {
            got = source_.read
                      ? source_.read(fd_, piece.bytes.data(), piece.bytes.size())
                      : static_cast<long>(::read(fd_, piece.bytes.data(), piece.bytes.size()));
        } while (got < 0 && errno == EINTR);
        // A failed read ends the file where it failed, and the readers report it.
        const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (n > 0) digest_.update(piece.bytes.data(), n);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (n == 0) {
                if (got < 0) readFailed_ = true;
                ended_ = true;
            } else {
                piece.size = n;
                piece.full = true;
            }
        }
        changed_.notify_all();
        if (n == 0) return;
    }
}

// Gives the held piece back to the helper and waits for the next; false at the end.
bool BallotFileInput::takePiece() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (held_ >= 0) {
        pieces_[held_].full = false;
        held_ = -1;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return pieces_[nextPiece_].full || ended_; });
    if (!pieces_[nextPiece_].full) return false;
    held_ = nextPiece_;
    nextPiece_ ^= 1;
    data_ = pieces_[held_].bytes.data();
    size_ = pieces_[held_].size;
    return true;
}

// Called when every byte of the piece has been taken: reads the next piece. At the end of
// the file the piece is empty (pos_ == size_ == 0), so peek and take find nothing.
bool BallotFileInput::fill() {
    const bool first = !started_;
    before_ += size_;
    started_ = true;
    if (textGiven_) {
        if (first) digest_.update(text_.data(), text_.size());
        std::size_t n = text_.size() - textTaken_;
        if (textPiece_ > 0)
            n = std::min(n, first ? std::max<std::size_t>(textPiece_, 3) : textPiece_);
        if (n == 0) {
            pos_ = size_ = 0;  // the end: nothing is left to take
            return false;
        }
        data_ = text_.data() + textTaken_;
        size_ = n;
        textTaken_ += n;
    } else {
        if (!helper_.joinable() || !takePiece()) {
            pos_ = size_ = 0;
            return false;
        }
    }
    pos_ = 0;
    if (first && size_ >= 3 && data_[0] == '\xEF' && data_[1] == '\xBB' && data_[2] == '\xBF') {
        pos_ = 3;  // the byte order mark some programs put before UTF-8 text
    }
    return pos_ < size_ || fill();
}

bool BallotFileInput::readLine(std::string& line) {
    line.clear();
    if (atEnd()) return false;
    for (;;) {
        if (pos_ == size_ && !fill()) break;
        const char* start = data_ + pos_;
        const void* nl = std::memchr(start, '\n', size_ - pos_);
        std::size_t n =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : size_ - pos_;
        line.append(start, n);
        pos_ += n;
        if (nl != nullptr) {
            ++pos_;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string BallotFileInput::finishDigest() {
    while (fill()) pos_ = size_;
    if (helper_.joinable()) helper_.join();  // it has fed the last piece to the digest
    return digest_.hexDigest();
}
