// ReportFile: a named text file that reopens itself for appending when written after a close.
//
// Every report of the program is written through one. A write to a closed file first reopens
// it with mode "at", so text written after a close is appended, never lost. A file that cannot
// be opened, or a write that fails, is remembered in failed(), so the caller can tell the
// operator which report could not be written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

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
    const std::string& name() const { return name_; }
    bool open(const char* mode);  // true on success
    void close();
    void release();  // close, then forget the name
    bool isClosed() const { return stream_ == nullptr; }

    void writeText(std::string_view text);
    void writeNewline();  // only when a stream is open
    void writeRule();     // line feed, 80 hyphens, line feed

    // Reads one whole line (any length), without its line feed and without a CR before it.
    // False at end of file or on a read error.
    bool readLine(std::string& line);
    bool readLine(String& line);

    // Writes out what is buffered and moves to the end of the file, so that another writer may
    // append to the same file in between (a .TEST election writes into the same load report).
    void syncToEnd();

    // True once an open for writing or a write of this file failed.
    bool failed() const { return failed_; }

private:
    bool reopen(const char* mode);

    std::string name_;
    std::string mode_ = "rwt";
    std::FILE* stream_ = nullptr;
    bool failed_ = false;
    char* lineBuffer_ = nullptr;  // getline's buffer, reused by every readLine
    std::size_t lineCapacity_ = 0;
};
