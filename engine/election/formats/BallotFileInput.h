// BallotFileInput: a ballot file read in large pieces, each piece added to the file's SHA-256
// as it passes, handed out as lines or byte by byte. Nothing of the file is kept beyond the
// piece being read and the one read ahead, so a file of any size is read in a fixed amount of
// memory. A file on disk is read ahead, and its digest taken, by a helper thread of its own
// while the reader works on the piece before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "election/LineReader.h"
#include "foundation/Sha256.h"

class BallotFileInput {
public:
    BallotFileInput() = default;
    ~BallotFileInput();
    BallotFileInput(const BallotFileInput&) = delete;
    BallotFileInput& operator=(const BallotFileInput&) = delete;

    // Opens a regular file for reading; false when it is missing, not a regular file or
    // cannot be opened.
    // Its bytes are taken through source.read (read(2) when empty), as the election file's.
    bool open(const std::string& path, FileSource source = {});
    // Reads from a text held in memory (the fuzz targets and a few tests), in one piece, or
    // in pieces of pieceSize bytes (the first at least 3, for the byte order mark) so that a
    // reader can be tried on every way of cutting a file into pieces.
    void openText(std::string_view text, std::size_t pieceSize = 0);

    // The next byte without taking it; '\0' at the end (a NUL inside the file is also
    // '\0': atEnd tells them apart).
    char peek() {
        if (pos_ == size_ && !fill()) return '\0';
        return data_[pos_];
    }
    char take() {
        if (pos_ == size_ && !fill()) return '\0';
        return data_[pos_++];
    }
    bool atEnd() { return pos_ == size_ && !fill(); }
    // Bytes taken so far (the byte offset of the next byte).
    std::size_t offset() const { return before_ + pos_; }

    // The bytes of the piece not yet taken, reading the next piece when none are left; empty
    // at the end. They stay in place until skip or another read takes bytes past them.
    std::string_view rest() {
        if (pos_ == size_ && !fill()) return {};
        return std::string_view(data_ + pos_, size_ - pos_);
    }
    // Takes n bytes of rest() at once (n at most its size).
    void skip(std::size_t n) { pos_ += n; }

    // The next line without its line feed (and a carriage return before it); false at the
    // end of the file. A UTF-8 byte order mark at the start of the file is skipped.
    bool readLine(std::string& line);

    // Reads whatever is left, so that the digest covers the whole file; then the digest.
    std::string finishDigest();
    // True once a read of the file failed (an I/O error, not the end of the file).
    bool readFailed() const { return readFailed_.load(); }

private:
    bool fill();
    bool takePiece();
    void readAhead();

    int fd_ = -1;
    FileSource source_;
    // The two pieces of a file on disk: the helper fills one while the reader holds the other.
    struct Piece {
        std::vector<char> bytes;
        std::size_t size = 0;
        bool full = false;
    };
    Piece pieces_[2];
    int held_ = -1;       // the piece the reader holds, -1 for none
    int nextPiece_ = 0;   // the piece the reader takes next
    bool ended_ = false;  // the helper has read the whole file, or failed
    bool stop_ = false;   // the reader is done with the file before its end
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread helper_;
    std::string_view text_;  // the in-memory text, when there is no file
    bool textGiven_ = false;
    std::size_t textPiece_ = 0;  // 0: the text in one piece
    std::size_t textTaken_ = 0;  // bytes of the text handed out in pieces so far
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::size_t before_ = 0;  // bytes of the pieces before this one
    bool started_ = false;
    std::atomic<bool> readFailed_{false};
    Sha256 digest_;  // fed by the helper when there is one
};
