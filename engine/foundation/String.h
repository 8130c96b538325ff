// String: the engine's growable text with a read cursor and a token scanner of its own.
//
// Capacity rules: constructing with a size hint n gives a buffer of 2n bytes (at least 10);
// when a text does not fit, the buffer grows to 1.2 times the length needed, rounded down.
// Every assignment, append or growth puts the cursor back at the buffer start; only
// skipBlanks moves it forward, and everything that reads the text reads from the cursor.
//
// Token scanning: setSeparators starts a scan of a copy of the text, nextToken hands out
// tokens one by one in a String owned by this one, changeSeparators switches the separator
// set for the rest of the scan (the empty set makes the next token the whole rest of the
// text, starting right after the separator that ended the previous token). Each String
// keeps its own scan, so scans of different Strings may be interleaved.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class String {
public:
    String();
    String(const char* text, std::size_t sizeHint);
    explicit String(const char* text);
    explicit String(std::size_t sizeHint);
    String(const String& other);
    String& operator=(const String& other);
    ~String();

    void assign(const char* text);  // nullptr empties the text
    void assign(std::string_view text);
    void append(const char* text);
    void append(std::string_view text);
    void grow(std::size_t n);
    void clear();

    const char* text() const { return buffer_.get() + cursor_; }
    std::string_view view() const { return std::string_view(text(), length()); }
    std::size_t length() const;
    std::size_t capacity() const { return capacity_; }
    char at(long i) const;  // 0 when i is negative or not below the length
    char last() const;      // 0 for an empty text
    void replaceLast(char c);
    bool copyOut(char* destination, std::size_t size) const;
    void skipBlanks();

    // Token scanning.
    void setSeparators(const char* separators);
    void changeSeparators(const char* separators);
    String* nextToken();  // nullptr when no token is left
    void endScan();

private:
    void setCapacity(std::size_t capacity);

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t cursor_ = 0;
    std::unique_ptr<String> token_;
    std::unique_ptr<std::string> separators_;
    std::unique_ptr<std::string> work_;
    std::size_t scanPos_ = 0;
};

// Blanks in the sense of the reader: space, tab, line feed, vertical tab, form feed, CR.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
