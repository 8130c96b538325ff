// ReportFile: named report file with reopen-for-append.
#include "foundation/ReportFile.h"

#include "foundation/String.h"

#include <cstdlib>
#include <sys/types.h>

ReportFile::ReportFile() = default;

ReportFile::ReportFile(const char* name) { setName(name ? name : ""); }

ReportFile::ReportFile(const char* name, const char* mode) : ReportFile(name) { (void)open(mode); }

ReportFile::~ReportFile() {
    release();
    std::free(lineBuffer_);
}

void ReportFile::setName(std::string_view name) { name_.assign(name); }

namespace {
bool isWriteMode(const std::string& mode) {
    return !mode.empty() && (mode[0] == 'w' || mode[0] == 'a' || mode.find('+') != std::string::npos);
}
// The C library takes no "t": text mode is the only mode on this system.
std::string libraryMode(const std::string& mode) {
    std::string out;
    for (char c : mode)
        if (c != 't') out += c;
    return out.empty() ? "r" : out;
}
}  // namespace

bool ReportFile::open(const char* mode) {
    close();
    mode_ = mode ? mode : "rt";
    return reopen(mode_.c_str());
}

bool ReportFile::reopen(const char* mode) {
    std::string m = mode;
    if (name_.empty()) {
        if (isWriteMode(m)) failed_ = true;
        return false;
    }
    stream_ = std::fopen(name_.c_str(), libraryMode(m).c_str());
    if (stream_ == nullptr) {
        if (isWriteMode(m)) failed_ = true;
        return false;
    }
    return true;
}

void ReportFile::close() {
    if (stream_ != nullptr) {
        if (std::fclose(stream_) != 0 && isWriteMode(mode_)) failed_ = true;
        stream_ = nullptr;
    }
}

void ReportFile::release() {
    close();
    name_.clear();
}

void ReportFile::writeText(std::string_view text) {
    if (stream_ == nullptr) {
        mode_ = "at";
        if (!reopen("at")) return;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
        failed_ = true;
}

void ReportFile::writeNewline() {
    if (stream_ != nullptr && std::fputc('\n', stream_) == EOF) failed_ = true;
}

void ReportFile::writeRule() {
    writeNewline();
    writeText(std::string(80, '-'));
    writeNewline();
}

bool ReportFile::readLine(std::string& line) {
    line.clear();
    if (stream_ == nullptr && !reopen(mode_.c_str())) return false;
    // The read buffer is kept from line to line: a ballot file is read without an
    // allocation per line.
    ssize_t n = ::getline(&lineBuffer_, &lineCapacity_, stream_);
    if (n <= 0) return false;
    line.assign(lineBuffer_, static_cast<std::size_t>(n));
    if (line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool ReportFile::readLine(String& line) {
    std::string text;
    bool ok = readLine(text);
    line.assign(std::string_view(text.c_str()));  // a NUL byte ends the text
    return ok;
}

void ReportFile::syncToEnd() {
    if (stream_ == nullptr) return;
    if (std::fflush(stream_) != 0) failed_ = true;
    std::fseek(stream_, 0, SEEK_END);
}
