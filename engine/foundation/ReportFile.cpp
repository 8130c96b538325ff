// ReportFile: named report file with reopen-for-append.
#include "foundation/ReportFile.h"

#include <sys/types.h>

#include <cstdlib>

#include "foundation/String.h"

// Writes go to a slot of a ReportSet, reads come from a stdio stream, and open() closes whichever
// was in use. A slot is this file's only while its generation is the one noted at opening; once
// the set has put the report in place or dropped it, the next text reopens the name for appending.
// Failures gather in failed_, which is not reset here, not even by a successful open.
ReportFile::ReportFile() = default;

ReportFile::ReportFile(const char* name) { setName(name ? name : ""); }

ReportFile::ReportFile(const char* name, const char* mode) : ReportFile(name) { (void)open(mode); }

ReportFile::~ReportFile() {
    release();
    std::free(lineBuffer_);
}

void ReportFile::setName(std::string_view name) { name_.assign(name); }

void ReportFile::setReportSet(ReportSet* set) {
    // The open slot belongs to the old set, so it must be released there before the switch.
    close();
    set_ = set;
}

ReportSet& ReportFile::set() {
    if (set_ == nullptr) {
        // Made at the first open for writing, so a file that is only read never has one.
        if (!ownSet_) ownSet_ = std::make_unique<ReportSet>(ReportSet::Commit::kOnClose);
        set_ = ownSet_.get();
    }
    return *set_;
}

namespace {
// A plus counts wherever it stands: "r+" goes through the set and appends, as only a leading w
// starts afresh.
bool isWriteMode(const std::string& mode) {
    return !mode.empty() &&
           (mode[0] == 'w' || mode[0] == 'a' || mode.find('+') != std::string::npos);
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
    if (isWriteMode(m)) {
        report_ = set().open(name_, m[0] != 'w');
        if (report_ == nullptr) {
            failed_ = true;
            return false;
        }
        generation_ = report_->generation;
        return true;
    }
    // A file that cannot be opened for reading is told by the result alone; failed_ is for
    // writing.
    stream_ = std::fopen(name_.c_str(), libraryMode(m).c_str());
    return stream_ != nullptr;
}

void ReportFile::close() {
    if (writing() && !set_->release(*report_)) failed_ = true;
    report_ = nullptr;
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

void ReportFile::release() {
    close();
    name_.clear();
}

void ReportFile::writeText(std::string_view text) {
    if (stream_ != nullptr) {
        failed_ = true;  // open for reading
        return;
    }
    if (!writing()) {
        report_ = nullptr;
        // Appending whatever the first mode was: reopening with "wt" would lose the text already
        // in place.
        mode_ = "at";
        if (!reopen("at")) return;
    }
    if (!text.empty() && !set_->write(*report_, text)) failed_ = true;
}

void ReportFile::handOver(std::string&& text) {
    // A file open for reading fails, and a closed one is opened again, as for written text.
    if (stream_ != nullptr || !writing()) {
        writeText(text);
        return;
    }
    if (!text.empty() && !set_->handOver(*report_, std::move(text))) failed_ = true;
}

std::string& ReportFile::appendBuffer(std::size_t room) {
    if (stream_ == nullptr && !writing()) {
        report_ = nullptr;
        mode_ = "at";
        (void)reopen("at");
    }
    std::string* buffer =
        stream_ == nullptr && writing() ? set_->appendBuffer(*report_, room) : nullptr;
    if (buffer != nullptr) return *buffer;
    failed_ = true;
    // Emptied at each call, so text that cannot be written does not pile up.
    discard_.clear();
    return discard_;
}

// Unlike writeText, this does not reopen a closed file: the line feed is dropped without a
// failure.
void ReportFile::writeNewline() {
    if (writing()) {
        if (!set_->write(*report_, "\n")) failed_ = true;
    } else if (stream_ != nullptr) {
        failed_ = true;
    }
}

void ReportFile::writeRule() {
    // On a closed file this line feed is dropped, but the hyphens reopen it, so the last one is
    // written.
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
    // A last line without a line feed still has n above 0 and is returned; the call after it gives
    // false.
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
    if (stream_ != nullptr) std::fseek(stream_, 0, SEEK_END);
}
