// StringList: a fixed-capacity list of Strings (the election's titles).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"

class ReportFile;

// The internal error reported when a StringList is full.
inline constexpr const char* kListFull = "Can't add string\n";

class StringList {
public:
    explicit StringList(std::int16_t capacity = 20);

    // Adds a copy of text. False when the list is full: nothing is added, and the caller
    // reports kListFull as an internal error.
    [[nodiscard]] bool add(const char* text);
    // Writes each text in order ("%s%s" with "\n" after each when oneLine is set, and one
    // more "\n" after the last).
    void write(ReportFile& file, bool oneLine) const;

    std::int16_t count() const { return count_; }
    std::int16_t capacity() const { return capacity_; }
    const String& at(int i) const { return items_[i]; }

private:
    std::vector<String> items_;
    std::int16_t capacity_;
    std::int16_t count_ = 0;
};
