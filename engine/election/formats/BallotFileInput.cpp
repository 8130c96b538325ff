// BallotFileInput: reading a ballot file in pieces while its digest is taken.
#include "election/formats/BallotFileInput.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
constexpr std::size_t kPieceSize = 1 << 20;
}

BallotFileInput::~BallotFileInput() {
    if (file_ != nullptr) std::fclose(file_);
}

bool BallotFileInput::open(const std::string& path) {
    std::error_code ec;
    // A folder holds no ballots, and a pipe or a device could keep the reader waiting.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return false;
    buffer_.resize(kPieceSize);
    return true;
}

void BallotFileInput::openText(std::string_view text) {
    text_ = text;
    textGiven_ = true;
}

// Called when every byte of the piece has been taken: reads the next piece. At the end of
// the file the piece is empty (pos_ == size_ == 0), so peek and take find nothing.
bool BallotFileInput::fill() {
    const bool first = !started_;
    before_ += size_;
    started_ = true;
    if (textGiven_) {
        if (!first) {
            pos_ = size_ = 0;  // the end: nothing is left to take
            return false;
        }
        data_ = text_.data();
        size_ = text_.size();
    } else {
        if (file_ == nullptr) return false;
        pos_ = 0;
        size_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        if (size_ == 0) {
            if (std::ferror(file_)) readFailed_ = true;
            std::fclose(file_);
            file_ = nullptr;
            return false;
        }
        data_ = buffer_.data();
    }
    pos_ = 0;
    digest_.update(data_, size_);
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
    return digest_.hexDigest();
}
