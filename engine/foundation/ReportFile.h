// ReportFile: a named text file that reopens itself for appending when written after a close.
//
// Every report of the program is written through one. A write to a closed file first reopens
// it with mode "at", so text written after a close is appended, never lost. A file that cannot
// be opened, or a write that fails, is remembered in failed(), so the caller can tell the
// operator which report could not be written.
//
// Writing goes through the ReportSet the file belongs to: the bytes go to a temporary file
// beside the name, which the set renames into place (see ReportSet.h). A file given no set has
// one of its own that puts it in place at every close. Reading ("rt") opens the name directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ReportSet.h"

class String;

class ReportFile {
public:
    ReportFile();
    explicit ReportFile(const char* name);
    ReportFile(const char* name, const char* mode);  // opens at once
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    ~ReportFile();

    void setName(std::string_view name);  // names are kept whole, whatever their length
    // The set the file is written through from its next open on (not owned; must outlive the
    // file's writing). nullptr gives it a set of its own again.
    void setReportSet(ReportSet* set);
    const std::string& name() const { return name_; }
    bool open(const char* mode);  // true on success
    void close();
    void release();  // close, then forget the name
    bool isClosed() const { return !writing() && stream_ == nullptr; }

    void writeText(std::string_view text);
    // The same as writeText(text) for a text the file may keep, so that a large one is written
    // out without a copy. Its bytes are not to be relied on afterwards.
    void handOver(std::string&& text);
    // A buffer to append up to about `room` bytes of text to, straight into the report's own
    // buffer: the same as writeText of those bytes, without a copy. Valid until the next call
    // on this file. When the file cannot be written it is a scratch buffer, and failed() says so.
    std::string& appendBuffer(std::size_t room);
    void writeNewline();  // only when a stream is open
    void writeRule();     // line feed, 80 hyphens, line feed

    // Reads one whole line (any length), without its line feed and without a CR before it.
    // False at end of file or on a read error.
    bool readLine(std::string& line);
    bool readLine(String& line);

    // Lets another writer append to the same file in between (a .TEST election writes into the
    // same load report). Writers of one name in one set share its buffer, so for a report
    // nothing needs doing; a file open for reading moves to its end.
    void syncToEnd();

    // True once an open for writing or a write of this file failed.
    bool failed() const { return failed_; }

private:
    bool reopen(const char* mode);
    bool writing() const { return report_ != nullptr && report_->generation == generation_; }
    ReportSet& set();

    std::string name_;
    std::string mode_ = "rwt";
    ReportSet* set_ = nullptr;
    std::unique_ptr<ReportSet> ownSet_;
    ReportSet::Pending* report_ = nullptr;  // while open for writing
    std::uint32_t generation_ = 0;          // of report_ when it was opened
    std::FILE* stream_ = nullptr;           // while open for reading
    bool failed_ = false;
    char* lineBuffer_ = nullptr;  // getline's buffer, reused by every readLine
    std::size_t lineCapacity_ = 0;
    std::string discard_;  // appendBuffer's text while the file cannot be written
};
